// Drawing between physics steps: smooth at any frame rate, never where the
// object has not been.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/render/MeshRenderer.h"
#include "platform/render/PoseInterpolator.h"
#include "platform/render/SceneView.h"
#include "support/EngineFixture.h"

namespace poseinterpolatortest {

namespace {

using platform::SceneObject;
using platform::Vec3;

// Moves its object 10 m/s along x, in fixed steps only.
class StepMover : public platform::Behaviour {
  OFFROAD_CLASS(StepMover)

 public:
  void onFixedStep() override { object().translate({10 * time().delta(), 0, 0}, false); }
};

class PoseInterpolatorTest : public testsupport::EngineFixture {
 protected:
  // The drawn x of the body after each frame of `dt`.
  std::vector<float> drawnXs(float dt, int frames) {
    std::vector<float> xs;
    for (int i = 0; i < frames; ++i) {
      engine.frame(dt);
      collector.collect(engine, {1280, 720}, view);
      xs.push_back(view.meshes.at(0).model[3].x);
    }
    return xs;
  }
  void SetUp() override {
    loadNow("Moving", [this](platform::Scene& s) {
      body = &s.create("Body");
      body->add<StepMover>();
      body->add<platform::InterpolatedMotion>();
      body->add<platform::MeshRenderer>().box(Vec3(1));
      SceneObject& wheel = body->createChild("Wheel");
      wheel.setLocalPosition({0, -1, 0});
      wheel.add<platform::MeshRenderer>().wheel(0.4f, 0.3f);
    });
  }

  SceneObject* body = nullptr;
  platform::SceneCollector collector;
  platform::SceneView view;
};

TEST_F(PoseInterpolatorTest, MotionIsEvenAtAFrameRateThatIsNoMultipleOfTheStep) {
  // 144 Hz over 50 Hz steps: the raw pose stands still in most frames and
  // jumps 0.2 m in the others; the drawn one moves about 10/144 m each frame.
  const float dt = 1.0f / 144;
  drawnXs(dt, 10);  // settle
  const std::vector<float> xs = drawnXs(dt, 144);
  std::vector<float> steps;
  for (std::size_t i = 1; i < xs.size(); ++i) steps.push_back(xs[i] - xs[i - 1]);
  const auto [lo, hi] = std::minmax_element(steps.begin(), steps.end());
  EXPECT_NEAR(*lo, 10 * dt, 10 * dt * 0.05f);
  EXPECT_NEAR(*hi, 10 * dt, 10 * dt * 0.05f);
  // It trails the simulated pose by at most one step, never runs ahead.
  const float raw = body->position().x;
  EXPECT_LE(xs.back(), raw + 1e-4f);
  EXPECT_GE(xs.back(), raw - 10 * 0.02f - 1e-4f);
}

TEST_F(PoseInterpolatorTest, ChildrenMoveWithTheDrawnPose) {
  drawnXs(1.0f / 144, 30);
  const auto& body = view.meshes.at(0);
  const auto& wheel = view.meshes.at(1);
  EXPECT_NEAR(wheel.model[3].x, body.model[3].x, 1e-5);
  EXPECT_NEAR(wheel.model[3].y, body.model[3].y - 1, 1e-5);
}

TEST_F(PoseInterpolatorTest, AnObjectPlacedBetweenStepsIsDrawnWhereItIs) {
  drawnXs(1.0f / 144, 30);
  // A teleport in a frame with no step: no sweep from the old place.
  body->setPosition({100, 5, 0});
  collector.collect(engine, {1280, 720}, view);
  EXPECT_EQ(Vec3(view.meshes.at(0).model[3]), Vec3(100, 5, 0));
  // Without the mark it is always drawn where it is.
  body->get<platform::InterpolatedMotion>()->setEnabled(false);
  engine.frame(1.0f / 144);
  collector.collect(engine, {1280, 720}, view);
  EXPECT_EQ(Vec3(view.meshes.at(0).model[3]), body->position());
}

TEST_F(PoseInterpolatorTest, SeveralStepsInOneFrameBlendFromOneStepBack) {
  drawnXs(0.02f, 5);
  // A 0.1 s frame holds five steps: the drawn pose is between the last two,
  // not swept over all five.
  engine.frame(0.1f);
  collector.collect(engine, {1280, 720}, view);
  const float raw = body->position().x;
  EXPECT_GE(view.meshes.at(0).model[3].x, raw - 10 * 0.02f - 1e-4f);
  EXPECT_LE(view.meshes.at(0).model[3].x, raw + 1e-4f);
}

TEST(PoseInterpolator, ForgetsObjectsThatAreNoLongerDrawn) {
  testsupport::EngineRig rig;
  platform::Engine& engine = rig.engine;
  engine.registerScene("A", [](platform::Scene& s) { s.create("X").add<platform::InterpolatedMotion>(); });
  ASSERT_TRUE(engine.loadSceneNow("A"));
  platform::SceneCollector collector;
  platform::SceneView view;
  collector.collect(engine, {100, 100}, view);
  EXPECT_EQ(collector.poses().tracked(), 1u);
  engine.findObjects("X").front()->setActive(false);
  collector.collect(engine, {100, 100}, view);
  EXPECT_EQ(collector.poses().tracked(), 0u);
}

}  // namespace

}  // namespace poseinterpolatortest
