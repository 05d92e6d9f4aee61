// The blob shadow: on the ground under its vehicle (not on the vehicle's own
// colliders), along the slope, fading as the vehicle rises, shown only while
// the vehicle is; no rays while nothing draws it, placed in the first frame
// a renderer draws.

#include "platform/physics/Physics.h"
#include "platform/render/MeshRenderer.h"
#include "support/EngineFixture.h"
#include "vehicle/BlobShadow.h"

namespace vehicletest::blobshadowtest {
using namespace testsupport;
namespace {

using platform::Vec3;

// Counts the frames drawn: the shadow is placed only while there is a renderer.
struct CountingRenderer : platform::FrameRenderer {
  void render() override { ++frames; }
  int frames = 0;
};

class BlobShadowTest : public EngineFixture {
 protected:
  BlobShadowTest() {
    frameDt = 0.02f;
    engine.setRenderer(&renderer);
    loadNow("Ground", [this](platform::Scene& s) {
      platform::SceneObject& ground = s.create("Ground");
      ground.setPosition({0, -0.5f, 0});
      ground.setEulerAngles({0, 0, 10});  // a 10 degree side slope
      ground.add<platform::BoxCollider>(Vec3(100, 1, 100));
      blob = &s.create("Shadow");
      blob->setActive(false);
      vehicle = &s.create("Vehicle");
      vehicle->setPosition({0, 1, 0});
      auto& body = vehicle->add<platform::RigidBody>(100.0f);
      body.setKinematic(true);
      vehicle->add<platform::BoxCollider>(Vec3(2, 1, 4));
      shadow = &vehicle->add<BlobShadow>();
      shadow->blob = blob;
      shadow->discs.push_back(&blob->createChild("Disc").add<platform::MeshRenderer>().cylinder(2, 0.004f));
      shadow->alphas.push_back(0.4f);
    });
  }
  float alpha() const { return shadow->discs[0]->material.color.a; }

  CountingRenderer renderer;
  platform::SceneObject* blob = nullptr;
  platform::SceneObject* vehicle = nullptr;
  BlobShadow* shadow = nullptr;
};

TEST_F(BlobShadowTest, LiesOnTheSlopeUnderTheVehicleAndFadesWithHeight) {
  frames(2);
  ASSERT_TRUE(blob->activeSelf());
  // The slope's surface under x = 0 is at y = 0; the blob sits just above it, tilted with it.
  EXPECT_NEAR(blob->position().x, 0, 0.01f);
  EXPECT_NEAR(blob->position().y, 0.04f / std::cos(10 * 0.0174533f), 0.01f) << "on the ground, not on the body";
  EXPECT_NEAR(glm::dot(blob->up(), Vec3(0, 1, 0)), std::cos(10 * 0.0174533f), 1e-3f);
  const float low = alpha();
  EXPECT_NEAR(low, 0.4f * (1 - 1.0f / 4), 0.01f);
  vehicle->setPosition({0, 3, 0});
  frames(2);
  EXPECT_LT(alpha(), low);
  vehicle->setPosition({0, 9, 0});
  frames(2);
  EXPECT_EQ(alpha(), 0) << "too high: no shadow";
}

TEST_F(BlobShadowTest, WithoutARendererItCastsNoRayAndLiesRightInTheFirstDrawnFrame) {
  engine.setRenderer(nullptr);
  shadow->discs[0]->material.color.a = 0.9f;  // a mark no cast leaves
  frames(3);
  EXPECT_TRUE(blob->activeSelf());
  EXPECT_EQ(blob->position(), Vec3(0)) << "not placed";
  EXPECT_EQ(alpha(), 0.9f);
  engine.setRenderer(&renderer);
  frame();
  EXPECT_EQ(renderer.frames, 1);
  EXPECT_NEAR(blob->position().y, 0.04f / std::cos(10 * 0.0174533f), 0.01f);
  EXPECT_NEAR(alpha(), 0.4f * (1 - 1.0f / 4), 0.01f);
}

TEST_F(BlobShadowTest, ShownOnlyWhileTheVehicleIs) {
  frames(1);
  EXPECT_TRUE(blob->activeSelf());
  vehicle->setActive(false);
  EXPECT_FALSE(blob->activeSelf());
  vehicle->setActive(true);
  EXPECT_TRUE(blob->activeSelf());
}

TEST_F(BlobShadowTest, AShadowGoneBeforeItsVehicleIsLetAlone) {
  frames(1);
  engine.destroy(*blob);  // as a scene's end may take the shadow's root first
  frames(2);
  vehicle->setActive(false);
  vehicle->setActive(true);
  EXPECT_TRUE(errors().empty());
}

}  // namespace
}  // namespace vehicletest::blobshadowtest
