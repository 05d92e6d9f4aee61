// Camera: projection, screen rays and their inverse, the main-camera and
// listener lookups.

#include <glm/gtc/quaternion.hpp>

#include <cmath>

#include "platform/Camera.h"
#include "support/EngineFixture.h"

namespace enginetest::cameratest {
using namespace testsupport;
namespace {

using platform::Camera;
using platform::Scene;
using platform::SceneObject;
using platform::Vec2;
using platform::Vec3;

::testing::AssertionResult near(const Vec3& actual, const Vec3& expected, float eps = 1e-3f) {
  // The distance is absolute, the length of the difference, so the default of 1e-3 suits unit
  // directions and positions of a few units. A NaN component makes the comparison false and fails
  // the check, and the message then prints both vectors.
  if (glm::length(actual - expected) <= eps) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                       << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// Twice as wide as high: at any depth the view reaches twice as far sideways as upwards.
constexpr Vec2 kScreen{800, 400};

// One camera under a turned and moved parent, so every world conversion has
// to compose the hierarchy.
class CameraTest : public EngineFixture {
 protected:
  // The rig's 90 degree yaw leaves the camera's (0, 1, 0) offset as it is, since that lies on the
  // turning axis, but swings the camera's heading. The 20 degree pitch then comes on top, so an
  // order mixed up in composing the two shows in the results.
  CameraTest() {
    engine.setScreenSize(kScreen);
    loadNow("Level", [&](Scene& s) {
      SceneObject& rig = s.create("Rig");
      rig.setLocalPosition({5, 2, -3});
      rig.setLocalEulerAngles({0, 90, 0});
      SceneObject& camObj = rig.createChild("Cam");
      camObj.setLocalPosition({0, 1, 0});
      camObj.setLocalEulerAngles({20, 0, 0});
      cam = &camObj.add<Camera>();
      cam->fieldOfView = 50;
      cam->nearClip = 0.5f;
      cam->farClip = 200;
      plain = &s.create("Plain").add<Camera>();  // at the origin, looking along +z
      plain->fieldOfView = 90;
    });
  }
  // Nested under the rig, for the round trips through the hierarchy.
  Camera* cam = nullptr;
  // A root object with no turn or offset, so expected rays can be written down directly in world
  // axes.
  Camera* plain = nullptr;
};

TEST_F(CameraTest, ScreenRaysLeaveTheNearPlaneAndSpreadByTheFieldOfView) {
  // With a 90 degree view on an 800 x 400 screen the top edge is 45 degrees
  // up and the right edge atan(2) to the right; the screen origin is the
  // bottom-left corner, so y grows upwards.
  const float side = std::atan(2.0f);
  // Directions follow from the offsets at depth 1: half the height is tan(45) = 1 and half the
  // width 2. The corner (0, 0) is therefore (-2, -1, 1) before normalizing.
  struct Case {
    Vec2 point;
    Vec3 direction;
  } cases[] = {
      {{400, 200}, {0, 0, 1}},
      {{400, 400}, glm::normalize(Vec3(0, 1, 1))},
      {{400, 0}, glm::normalize(Vec3(0, -1, 1))},
      {{800, 200}, {std::sin(side), 0, std::cos(side)}},
      {{0, 0}, glm::normalize(Vec3(-2, -1, 1))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "point " << c.point.x << ", " << c.point.y);
    const platform::Ray ray = plain->screenPointToRay(c.point);
    EXPECT_TRUE(near(ray.direction, c.direction));
    EXPECT_NEAR(ray.origin.z, plain->nearClip, 1e-5f);  // on the near plane
    // With the camera at the origin, a ray's start must be its own direction stretched until z
    // equals nearClip. This ties x and y of the origin to the direction, which the z check alone
    // leaves open.
    EXPECT_TRUE(near(ray.origin, ray.direction * (plain->nearClip / ray.direction.z)));
  }
}

TEST_F(CameraTest, WorldToScreenUndoesScreenPointToRayThroughTheHierarchy) {
  const Vec3 camPos = cam->object().position();
  // Rig (5, 2, -3) plus the offset (0, 1, 0), unchanged by the yaw. The depths below are measured
  // from this point, so it is checked first.
  EXPECT_TRUE(near(camPos, {5, 3, -3}));
  EXPECT_TRUE(near(cam->screenPointToRay(kScreen * 0.5f).direction, cam->object().forward()));
  // The centre, two points near opposite corners and one in between, so a swapped or mirrored axis
  // cannot cancel out.
  for (Vec2 p : {Vec2(400, 200), Vec2(10, 390), Vec2(790, 5), Vec2(123, 321)}) {
    for (float distance : {1.0f, 7.5f, 150.0f}) {
      const platform::Ray ray = cam->screenPointToRay(p);
      // The distance runs along the ray from its start on the near plane, not from the camera's
      // position. Even the longest, 150, stays short of the far plane at 200.
      const Vec3 world = ray.pointAt(distance);
      const Vec3 screen = cam->worldToScreen(world);
      EXPECT_NEAR(screen.x, p.x, 0.05f);
      EXPECT_NEAR(screen.y, p.y, 0.05f);
      // The z of worldToScreen is the depth along the forward axis, not the length of the line to
      // the point. Off the centre the two differ, hence the dot product.
      EXPECT_NEAR(screen.z, glm::dot(world - camPos, cam->object().forward()), 1e-3f);
    }
  }
  // Behind the camera: a negative depth.
  EXPECT_LT(cam->worldToScreen(camPos - cam->object().forward() * 3.0f).z, 0.0f);
}

TEST_F(CameraTest, ProjectionAndViewAgreeWithWorldToScreen) {
  const Vec3 world = cam->screenPointToRay({600, 100}).pointAt(20);
  // Matrices apply right to left: world to view, then view to clip space. The result has to be
  // divided by w before it can be compared with screen positions.
  const glm::vec4 clip = cam->projectionMatrix() * cam->viewMatrix() * glm::vec4(world, 1);
  const Vec3 ndc = Vec3(clip) / clip.w;
  // Maps -1..1 onto the screen's pixels. Here x = 600 corresponds to 0.5, as (0.5 + 1) * 0.5 * 800
  // = 600, and y = 100 to -0.5. No flip of y is needed, as both grow upwards.
  EXPECT_NEAR((ndc.x + 1) * 0.5f * kScreen.x, 600, 0.05f);
  EXPECT_NEAR((ndc.y + 1) * 0.5f * kScreen.y, 100, 0.05f);
  // The near plane maps to depth -1, the far plane to +1.
  const Vec3 fwd = cam->object().forward();
  const Vec3 camPos = cam->object().position();
  // These distances count from the camera's position along its forward axis, which is how the clip
  // distances are meant.
  for (auto [distance, depth] : {std::pair{cam->nearClip, -1.0f}, std::pair{cam->farClip, 1.0f}}) {
    const glm::vec4 c = cam->projectionMatrix() * cam->viewMatrix() * glm::vec4(camPos + fwd * distance, 1);
    EXPECT_NEAR(c.z / c.w, depth, 1e-3f);
  }
}

// Which camera is the main one, by tags, enabled flags and activity.
class CameraLookupTest : public EngineFixture {};

// Each step takes away the current winner, so the next rule in line has to decide. The untagged
// camera comes first in the hierarchy, which shows that the tag outranks the order.
TEST_F(CameraLookupTest, MainCameraIsTheFirstEnabledTaggedOneElseTheFirstEnabledOne) {
  Camera *first = nullptr, *tagged = nullptr, *taggedLater = nullptr;
  loadNow("Level", [&](Scene& s) {
    first = &s.create("First").add<Camera>();
    SceneObject& t = s.create("Tagged");
    t.setTag("MainCamera");
    tagged = &t.add<Camera>();
    SceneObject& t2 = s.create("TaggedLater");
    t2.setTag("MainCamera");
    taggedLater = &t2.add<Camera>();
  });
  EXPECT_EQ(Camera::main(engine), tagged);
  tagged->setEnabled(false);
  EXPECT_EQ(Camera::main(engine), taggedLater);
  // Deactivating the object rules its camera out just as disabling the camera does, although the
  // component's own flag is untouched.
  taggedLater->object().setActive(false);
  EXPECT_EQ(Camera::main(engine), first);
  first->setEnabled(false);
  // With no usable camera left the lookup gives null, so callers must be ready for that.
  EXPECT_EQ(Camera::main(engine), nullptr);
  tagged->setEnabled(true);
  // The lookup follows the present flags: a camera switched back on wins again without a reload.
  EXPECT_EQ(Camera::main(engine), tagged);
}

TEST_F(CameraLookupTest, CamerasDrawByDepthAndTheFirstEnabledListenerHears) {
  Camera *a = nullptr, *b = nullptr, *c = nullptr;
  platform::AudioListener *la = nullptr, *lb = nullptr;
  loadNow("Level", [&](Scene& s) {
    a = &s.create("A").add<Camera>();
    a->depth = 2;
    la = &a->object().add<platform::AudioListener>();
    b = &s.create("B").add<Camera>();
    b->depth = -1;
    lb = &b->object().add<platform::AudioListener>();
    c = &s.create("C").add<Camera>();
    c->depth = 2;
  });
  // Lower depth draws first, so -1 precedes both 2s. The tie between the equal depths falls to
  // hierarchy order.
  EXPECT_EQ(Camera::drawOrder(engine), (std::vector<Camera*>{b, a, c}));
  // The listener goes by hierarchy order alone; the camera that draws first sits on the other
  // object.
  EXPECT_EQ(platform::activeListener(engine), la);
  la->setEnabled(false);
  EXPECT_EQ(platform::activeListener(engine), lb);
  b->object().setActive(false);
  // The first listener is still disabled and the second went inactive with its object, so none is
  // left.
  EXPECT_EQ(platform::activeListener(engine), nullptr);
  // Disabling the listener did not touch the camera on the same object, which is still drawn.
  EXPECT_EQ(Camera::drawOrder(engine), (std::vector<Camera*>{a, c}));
}

TEST_F(CameraLookupTest, LookupsKeepHierarchyOrderWhenCamerasComeOnOutOfIt) {
  Camera *first = nullptr, *second = nullptr;
  platform::AudioListener *earFirst = nullptr, *earSecond = nullptr;
  loadNow("Level", [&](Scene& s) {
    SceneObject& a = s.create("First");
    a.setTag("MainCamera");
    first = &a.add<Camera>();
    // Switched off while the scene is built, so the second object's components come on before
    // these. A lookup that merely listed components in the order of enabling would later put this
    // one last.
    first->setEnabled(false);
    earFirst = &a.add<platform::AudioListener>();
    earFirst->setEnabled(false);
    SceneObject& b = s.create("Second");
    b.setTag("MainCamera");
    second = &b.add<Camera>();
    earSecond = &b.add<platform::AudioListener>();
  });
  EXPECT_EQ(Camera::main(engine), second);
  EXPECT_EQ(platform::activeListener(engine), earSecond);
  // On last, first in the hierarchy: first in every lookup.
  first->setEnabled(true);
  earFirst->setEnabled(true);
  EXPECT_EQ(Camera::main(engine), first);
  // Both cameras have the same depth, so only the hierarchy can order them here.
  EXPECT_EQ(Camera::drawOrder(engine), (std::vector<Camera*>{first, second}));
  EXPECT_EQ(platform::activeListener(engine), earFirst);
}

}  // namespace
}  // namespace enginetest::cameratest
