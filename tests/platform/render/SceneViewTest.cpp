// The renderer's view of the scene, gathered from the lists of live
// components, against a walk of the whole hierarchy (how it is defined):
// the same camera, sun, lights, meshes and particles, the same matrices to
// the bit, in a scene whose components became live out of hierarchy order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/Camera.h"
#include "platform/Light.h"
#include "platform/ParticleSystem.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/PoseInterpolator.h"
#include "platform/render/SceneView.h"
#include "support/EngineFixture.h"

namespace sceneviewtest {

namespace {

using platform::Camera;
using platform::Light;
using platform::Mat4;
using platform::MeshRenderer;
using platform::SceneObject;
using platform::SceneView;
using platform::Vec3;

// Moves and turns its object in fixed steps only.
class StepTurner : public platform::Behaviour {
  OFFROAD_CLASS(StepTurner)

 public:
  void onFixedStep() override {
    object().translate({3 * time().delta(), 0, 1 * time().delta()}, false);
    object().rotate(platform::kUp, 40 * time().delta());
  }
};

// The view as a depth-first walk of every active object defines it.
class WalkedView {
 public:
  void collect(const platform::Engine& engine, platform::Vec2 screen, SceneView& view) {
    view.clear();
    poses_.beginFrame(engine.time());
    best_ = nullptr;
    const Mat4 identity(1);
    if (const platform::Scene* scene = engine.scene())
      for (const auto& root : scene->roots()) visit(*root, identity, identity, view);
    for (const auto& root : engine.survivors().roots()) visit(*root, identity, identity, view);
    poses_.endFrame();
    if (!best_) return;
    view.camera = best_;
    Mat4 pose(1);
    for (int i = 0; i < 3; ++i) pose[i] = glm::vec4(unit(cameraWorld_, i), 0);
    pose[3] = cameraWorld_[3];
    view.view = glm::inverse(pose);
    view.projection = best_->projectionMatrix(screen);
    view.cameraPosition = Vec3(pose[3]);
    view.cameraForward = Vec3(pose[2]);
  }

 private:
  static Vec3 unit(const Mat4& m, int i) {
    const Vec3 v(m[i]);
    const float len = glm::length(v);
    return len > 0 ? v / len : Vec3(0);
  }
  void visit(const SceneObject& o, const Mat4& parentWorld, const Mat4& parentDrawn, SceneView& view) {
    if (!o.activeSelf()) return;
    const Mat4 local = glm::translate(Mat4(1), o.localPosition()) * glm::mat4_cast(o.localRotation()) *
                       glm::scale(Mat4(1), o.localScale());
    const Mat4 world = parentWorld * local;
    Mat4 drawn = parentDrawn * local;
    for (const auto& c : o.components())
      if (auto* m = dynamic_cast<const platform::InterpolatedMotion*>(c.get()); m && m->enabled()) {
        drawn = poses_.drawn(o, world);
        break;
      }
    for (const auto& c : o.components()) {
      if (auto* r = dynamic_cast<const MeshRenderer*>(c.get())) {
        if (r->enabled()) view.meshes.push_back({r, drawn});
      } else if (auto* cam = dynamic_cast<const Camera*>(c.get())) {
        if (cam->enabled() && (!best_ || cam->depth >= best_->depth)) {
          best_ = cam;
          cameraWorld_ = drawn;
        }
      } else if (auto* l = dynamic_cast<const Light*>(c.get())) {
        if (!l->enabled() || !(l->intensity > 0)) continue;
        if (l->kind == Light::Kind::Directional) {
          if (!view.hasSun) {
            view.hasSun = true;
            view.sunDirection = unit(drawn, 2);
            view.sunColor = l->color * l->intensity;
          }
        } else {
          platform::LightInstance li;
          li.spot = l->kind == Light::Kind::Spot;
          li.position = Vec3(drawn[3]);
          li.direction = unit(drawn, 2);
          li.color = l->color * l->intensity;
          li.range = l->range;
          li.cosHalfAngle = std::cos(glm::radians(std::clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f));
          view.lights.push_back(li);
        }
      } else if (auto* p = dynamic_cast<const platform::ParticleSystem*>(c.get())) {
        if (p->particleCount() > 0) view.particles.push_back(p);
      }
    }
    for (const auto& child : o.children()) visit(*child, world, drawn, view);
  }

  platform::PoseInterpolator poses_;
  const Camera* best_ = nullptr;
  Mat4 cameraWorld_{1};
};

// Bit for bit: -0 and +0 differ, as they may in what is drawn.
template <class T>
bool sameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

void expectSameView(const SceneView& got, const SceneView& want) {
  EXPECT_EQ(got.camera, want.camera);
  EXPECT_TRUE(sameBits(got.view, want.view));
  EXPECT_TRUE(sameBits(got.projection, want.projection));
  EXPECT_TRUE(sameBits(got.cameraPosition, want.cameraPosition));
  EXPECT_TRUE(sameBits(got.cameraForward, want.cameraForward));
  EXPECT_EQ(got.hasSun, want.hasSun);
  EXPECT_TRUE(sameBits(got.sunDirection, want.sunDirection));
  EXPECT_TRUE(sameBits(got.sunColor, want.sunColor));
  ASSERT_EQ(got.meshes.size(), want.meshes.size());
  for (std::size_t i = 0; i < got.meshes.size(); ++i) {
    SCOPED_TRACE(want.meshes[i].renderer->object().path());
    EXPECT_EQ(got.meshes[i].renderer, want.meshes[i].renderer);
    EXPECT_TRUE(sameBits(got.meshes[i].model, want.meshes[i].model));
  }
  ASSERT_EQ(got.lights.size(), want.lights.size());
  for (std::size_t i = 0; i < got.lights.size(); ++i) {
    const auto &g = got.lights[i], &w = want.lights[i];
    EXPECT_EQ(g.spot, w.spot);
    EXPECT_TRUE(sameBits(g.position, w.position) && sameBits(g.direction, w.direction) && sameBits(g.color, w.color));
    EXPECT_EQ(g.range, w.range);
    EXPECT_EQ(g.cosHalfAngle, w.cosHalfAngle);
  }
  EXPECT_EQ(got.particles, want.particles);
}

class SceneViewTest : public testsupport::EngineFixture {
 protected:
  void SetUp() override {
    loadNow("Course", [this](platform::Scene& s) {
      // A turned, scaled rig; under it a body moved in fixed steps and drawn
      // between its steps, carrying a scaled wheel, a lamp and a camera.
      SceneObject& rig = s.create("Rig");
      rig.setLocalPosition({4, 0, -2});
      rig.setLocalEulerAngles({0, 30, 0});
      rig.setLocalScale({2, 1, 1.5f});
      rig.add<MeshRenderer>().box(Vec3(1));
      SceneObject& body = rig.createChild("Body");
      body.setLocalPosition({0, 1, 0});
      body.add<StepTurner>();
      body.add<platform::InterpolatedMotion>();
      body.add<MeshRenderer>().box({1.8f, 0.6f, 4});
      SceneObject& wheel = body.createChild("Wheel");
      wheel.setLocalPosition({0.9f, -0.4f, 1.3f});
      wheel.setLocalScale({1, 0.5f, 0.5f});
      wheel.add<MeshRenderer>().wheel(0.4f, 0.3f);
      SceneObject& lamp = wheel.createChild("Lamp");
      lamp.setLocalPosition({0, 0.2f, 0.5f});
      Light& head = lamp.add<Light>();
      head.kind = Light::Kind::Spot;
      head.spotAngle = 50;
      lamp.add<MeshRenderer>().sphere(0.1f).withMaterial(platform::Material::lamp({1, 0.9f, 0.6f}));
      SceneObject& chase = body.createChild("ChaseCam");
      chase.setLocalPosition({0, 2, -6});
      chaseCam = &chase.add<Camera>();
      chaseCam->depth = 1;
      chaseCam->setEnabled(false);  // becomes live after the others
      SceneObject& dust = body.createChild("Dust");
      auto& ps = dust.add<platform::ParticleSystem>();
      ps.playOnAwake = true;
      ps.emissionRate = 200;

      // A camera of the same depth later in the hierarchy: it wins the tie.
      SceneObject& fixed = s.create("FixedCam");
      fixed.setLocalPosition({0, 10, -20});
      fixed.setLocalEulerAngles({20, 0, 0});
      laterCam = &fixed.add<Camera>();
      laterCam->depth = 1;

      // Two suns: the first in hierarchy order shines, though it comes on last.
      SceneObject& sunA = s.create("SunA");
      sunA.setLocalEulerAngles({50, -30, 0});
      firstSun = &sunA.add<Light>();
      firstSun->kind = Light::Kind::Directional;
      firstSun->color = {1, 0.9f, 0.8f};
      firstSun->setEnabled(false);
      SceneObject& sunB = s.create("SunB");
      sunB.setLocalEulerAngles({80, 10, 0});
      Light& other = sunB.add<Light>();
      other.kind = Light::Kind::Directional;
      other.intensity = 0.5f;
      s.create("Post").add<Light>().range = 6;

      // Nothing of these is drawn.
      SceneObject& hidden = s.create("Hidden");
      hidden.add<MeshRenderer>();
      hidden.add<Light>();
      hidden.setActive(false);
      s.create("Off").add<MeshRenderer>().setEnabled(false);
    });
    engine.frame(1.0f / 144);
    // Drawn once before the rest comes on, so the lists exist already.
    collector.collect(engine, {1280, 720}, got);
    walked.collect(engine, {1280, 720}, want);
    firstSun->setEnabled(true);
    chaseCam->setEnabled(true);
    // A survivor's mesh, and one more mesh that moves to the front of the hierarchy.
    SceneObject& kept = engine.scene()->create("Kept");
    kept.add<MeshRenderer>().capsule(0.3f, 1.8f);
    engine.keepAcrossLoads(kept);
    SceneObject& sign = engine.scene()->create("Sign");
    sign.add<MeshRenderer>().cylinder(0.1f, 2);
    sign.setParent(engine.scene()->find("Rig"), false);
  }

  platform::SceneCollector collector;
  WalkedView walked;
  SceneView got, want;
  Camera* chaseCam = nullptr;
  Camera* laterCam = nullptr;
  Light* firstSun = nullptr;
};

TEST_F(SceneViewTest, TheListsGiveTheSameViewAsAWalkOfTheHierarchy) {
  // 144 Hz over 50 Hz steps, so most frames draw the body between two steps.
  for (int frame = 0; frame < 40; ++frame) {
    SCOPED_TRACE(::testing::Message() << "frame " << frame);
    engine.frame(1.0f / 144);
    collector.collect(engine, {1280, 720}, got);
    walked.collect(engine, {1280, 720}, want);
    expectSameView(got, want);
    if (frame == 20) firstSun->object().setActive(false);  // the other sun takes over
  }
  // The scene is what the test means it to be.
  EXPECT_EQ(got.camera, laterCam);
  EXPECT_EQ(got.meshes.size(), 6u);
  EXPECT_EQ(got.lights.size(), 2u);
  EXPECT_EQ(got.particles.size(), 1u);
  EXPECT_TRUE(got.hasSun);
  EXPECT_EQ(collector.poses().tracked(), 1u);
  EXPECT_GT(collector.poses().blend(), 0.0f);
}

}  // namespace

}  // namespace sceneviewtest
