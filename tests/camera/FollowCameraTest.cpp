// The chase camera's horizontal spring, height snap and look-at, and the
// camera switcher's cycle.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "camera/JSCameraSwitcher.h"
#include "camera/JSFollowCamera.h"
#include "platform/Camera.h"
#include "platform/Math.h"
#include "state/Keys.h"
#include "support/EngineFixture.h"
#include "support/Geometry.h"
#include "vehicle/JSInputController.h"

namespace followcameratest {

namespace {

using platform::SceneObject;
using platform::Vec3;
using testsupport::expectNear;

// The same spring, worked out independently: semi-implicit steps of dt
// towards a fixed horizontal goal.
struct ReferenceSpring {
  // The constants equal the component's defaults checked in the first test. With unit mass they
  // give a natural frequency of sqrt(0.5) = 0.71 rad/s and a damping ratio of 0.3 / (2 * 0.71) =
  // 0.21.
  float k = 0.5f, d = 0.3f;
  Vec3 p{0}, v{0};
  void step(const Vec3& goal, float dt) {
    // The velocity is updated first and the position then moves with the new value. The tests
    // compare step by step to 1e-3, so swapping the two halves would make the reference drift away
    // from the camera.
    v.x += (k * (goal.x - p.x) - d * v.x) * dt;
    v.z += (k * (goal.z - p.z) - d * v.z) * dt;
    p.x += v.x * dt;
    p.z += v.z * dt;
  }
};

// A level with three vehicles and the chase camera. Every frame lasts one
// fixed step, so each frame is exactly one spring step.
class FollowCameraTest : public testsupport::EngineFixture {
 protected:
  // Filled when the scene loads; the index is the number stored under keys::player.
  std::vector<SceneObject*> trucks;
  SceneObject* cam = nullptr;
  JSFollowCamera* follow = nullptr;

  float dt() const { return engine.time().fixedDeltaTime; }
  void step() { engine.frame(engine.time().fixedDeltaTime); }

  // A test that wants a vehicle other than 0 stores keys::player before calling this.
  void build(Vec3 cameraStart, Vec3 offset = {0, 2, -5}) {
    engine.registerScene("extra", [=, this](platform::Scene& s) {
      for (int k = 0; k < 3; ++k) {
        trucks.push_back(&s.create("Truck" + std::to_string(k)));
        // Vehicles stand 100 m apart, so a camera following the wrong one ends up far from the
        // expected position.
        trucks.back()->setPosition({k * 100.0f, 0, 0});
      }
      cam = &s.create("ChaseCam");
      cam->setPosition(cameraStart);
      follow = &cam->add<JSFollowCamera>();
      follow->offset = offset;
      follow->Truck = trucks;
    });
    ASSERT_TRUE(engine.loadSceneNow("extra"));
  }
  // The camera looks at the vehicle's origin.
  void expectLooksAt(const SceneObject& vehicle, const std::string& what) {
    // The direction is undefined if the camera sits on the vehicle's origin; the 2 m height offset
    // keeps the two apart.
    expectNear(cam->forward(), glm::normalize(vehicle.position() - cam->position()), 1e-4f, what);
  }
};

TEST_F(FollowCameraTest, DefaultsAndTargetFromTheStoredChoice) {
  const JSFollowCamera fresh;
  EXPECT_EQ(fresh.offset, Vec3(0));
  EXPECT_EQ(fresh.horizontalSpringConstant, 0.5f);
  EXPECT_EQ(fresh.horizontalDampingConstant, 0.3f);
  EXPECT_EQ(fresh.velocityForTests(), Vec3(0));

  // -1 stands for no stored choice: nothing is written, and vehicle 0 is expected. A fresh rig in
  // each pass keeps one pass's setting out of the next.
  for (int player : {-1, 0, 2}) {
    SCOPED_TRACE(player);
    testsupport::EngineRig rig;
    platform::Engine& e = rig.engine;
    if (player >= 0) rig.settings.setInt(keys::player, player);
    std::vector<SceneObject*> list;
    JSFollowCamera* f = nullptr;
    e.registerScene("extra", [&](platform::Scene& s) {
      for (int k = 0; k < 3; ++k) list.push_back(&s.create("Truck" + std::to_string(k)));
      f = &s.create("Cam").add<JSFollowCamera>();
      // Vehicle 1 is never the expected answer here, so a target left untouched fails in every
      // pass.
      f->target = list[1];  // whatever the scene says is overwritten
      f->Truck = list;
    });
    ASSERT_TRUE(e.loadSceneNow("extra"));
    e.frame(1.0f / 50);
    EXPECT_EQ(f->target, list[std::max(player, 0)]);
  }
}

TEST_F(FollowCameraTest, UnderDampedSpringOvershootsAndSettles) {
  // Vehicle 0 at the origin facing +z: the goal is (0, 2, -5); the camera starts
  // 10 m in front of it and 3 m to the side, high up.
  build({3, 10, 5});
  ReferenceSpring ref;
  // Only x and z take part in the reference; the height has no spring and is checked on its own.
  ref.p = {3, 0, 5};
  const Vec3 goal{0, 0, -5};
  float minZ = 1e9f, maxZAfterMin = -1e9f;
  for (int i = 0; i < 60 * 50; ++i) {
    step();
    ref.step(goal, dt());
    const Vec3 p = cam->position();
    ASSERT_NEAR(p.x, ref.p.x, 1e-3f) << "step " << i;
    ASSERT_NEAR(p.z, ref.p.z, 1e-3f) << "step " << i;
    ASSERT_EQ(p.y, 2) << "the height snaps at once, step " << i;
    ASSERT_EQ(follow->velocityForTests().y, 0);
    // Each new lowest z discards the highest z seen so far, so at the end maxZAfterMin holds only
    // the swing back after the deepest point.
    if (p.z < minZ)
      minZ = p.z, maxZAfterMin = -1e9f;
    else
      maxZAfterMin = std::max(maxZAfterMin, p.z);
    if (i == 0) expectLooksAt(*trucks[0], "first step");
  }
  // The start is 10 m from the goal in z. At this damping ratio the first overshoot is about half
  // of that, 5.06 m, so z reaches about -10 and the bound of -9 leaves a margin.
  EXPECT_LT(minZ, -5 - 4) << "swings about 5 m past the goal (damping ratio 0.21)";
  EXPECT_GT(maxZAfterMin, -5) << "and back again";
  // The swing shrinks as exp(-0.15 t). After 60 s that is about 0.0001 of the first 10 m, well
  // inside the tolerance.
  expectNear(cam->position(), {0, 2, -5}, 0.05f, "settled after a minute");
  expectLooksAt(*trucks[0], "settled");
}

TEST_F(FollowCameraTest, GoalUsesTheVehiclesPositionRotationAndScaleButHeightIgnoresThem) {
  settings.setInt(keys::player, 1);
  build({100, 0, -20});
  SceneObject& truck = *trucks[1];   // at (100, 0, 0)
  truck.setEulerAngles({0, 90, 0});  // facing +x
  truck.setLocalScale(Vec3(2));
  // Goal: offset (0, 2, -5) scaled to (0, 4, -10), turned to (-10, 4, 0): (90, 4, 0).
  ReferenceSpring ref;
  ref.p = {100, 0, -20};
  for (int i = 0; i < 100; ++i) {
    step();
    // The reference has no height, so the goal's y of 4 is dropped.
    ref.step({90, 0, 0}, dt());
  }
  EXPECT_NEAR(cam->position().x, ref.p.x, 1e-3f);
  EXPECT_NEAR(cam->position().z, ref.p.z, 1e-3f);
  // A height taken from the scaled goal would be 4 instead.
  EXPECT_EQ(cam->position().y, 2) << "vehicle y + offset.y, unscaled";
}

TEST_F(FollowCameraTest, HeightFollowsTheVehicleUpASlopeInTheSameStep) {
  build({0, 2, -5});
  SceneObject& truck = *trucks[0];
  truck.setEulerAngles({-20, 0, 0});  // nose up
  for (int i = 1; i <= 200; ++i) {
    // The vehicle rises 0.05 m per step, so a camera height taken from the previous step would
    // miss by that much.
    truck.setPosition({0, i * 0.05f, i * 0.15f});
    step();
    ASSERT_FLOAT_EQ(cam->position().y, truck.position().y + 2) << "step " << i;
  }
  // The spring's goal comes from the fully tilted transform; y is zeroed on both sides below to
  // measure the horizontal lag alone.
  const Vec3 goal = truck.transformPoint({0, 2, -5});
  EXPECT_GT(glm::length(Vec3(goal.x, 0, goal.z) - Vec3(cam->position().x, 0, cam->position().z)), 1)
      << "only the horizontal position lags";
  expectLooksAt(truck, "climbing");
}

TEST_F(FollowCameraTest, VehicleTurningOnTheSpotIsFollowedAroundWhileTheCameraLooksAtIt) {
  build({0, 2, -5});
  SceneObject& truck = *trucks[0];
  float heading = 0;
  float farthestFromGoal = 0;
  for (int i = 0; i < 100; ++i) {  // 180 degrees in 2 s
    heading += 1.8f;
    truck.setEulerAngles({0, heading, 0});
    step();
    const Vec3 goal = truck.transformPoint({0, 2, -5});
    farthestFromGoal = std::max(farthestFromGoal, glm::length(goal - cam->position()));
    expectLooksAt(truck, "turning, step " + std::to_string(i));
    // The look-at helper does not end the test when it fails, so this stops the loop from
    // repeating the same failure for each later step.
    if (HasFailure()) return;
  }
  EXPECT_GT(farthestFromGoal, 2) << "the camera lags behind the swinging goal";
  for (int i = 0; i < 60 * 50; ++i) step();
  expectNear(cam->position(), {0, 2, 5}, 0.05f, "behind the turned vehicle in the end");
}

TEST_F(FollowCameraTest, FarStartIsPulledInByTheSpringWithoutATeleport) {
  build({1000, 0, 1000});
  ReferenceSpring ref;
  ref.p = {1000, 0, 1000};
  step();
  ref.step({0, 0, -5}, dt());
  EXPECT_NEAR(cam->position().x, ref.p.x, 1e-3f);
  EXPECT_NEAR(cam->position().z, ref.p.z, 1e-3f);
  // The first step gives 0.5 * 1000 * 0.02 = 10 m/s, which moves the camera 0.2 m, to about 999.8.
  EXPECT_GT(cam->position().x, 999) << "one step moves it only a little";
  float fastest = 0;
  Vec3 last = cam->position();
  for (int i = 0; i < 60 * 50; ++i) {
    step();
    fastest = std::max(fastest, glm::length(cam->position() - last) / dt());
    last = cam->position();
  }
  EXPECT_GT(fastest, 100) << "no speed limit";
  // The tolerance is wider than in the other settling checks because the start is some 1400 m out:
  // after a minute roughly 0.2 m of swing can remain.
  EXPECT_LT(glm::length(cam->position() - Vec3(0, 2, -5)), 1);
}

TEST_F(FollowCameraTest, DisabledCameraKeepsItsPose) {
  build({0, 2, -5});
  SceneObject& truck = *trucks[0];
  // Following a vehicle at 10 m/s gives the camera a velocity of its own, so the later check that
  // it is kept does not just compare zeros.
  for (int i = 0; i < 50; ++i) {
    truck.setPosition({0, 0, i * 0.2f});
    step();
  }
  follow->setEnabled(false);
  const Vec3 pos = cam->position();
  const platform::Quat rot = cam->rotation();
  const Vec3 velocity = follow->velocityForTests();
  for (int i = 0; i < 100; ++i) {
    // The vehicle jumps aside and drives on, so any update of the disabled camera would show in
    // its pose.
    truck.setPosition({5, 1, 10 + i * 0.2f});
    step();
  }
  EXPECT_EQ(cam->position(), pos);
  EXPECT_EQ(cam->rotation(), rot);
  EXPECT_EQ(follow->velocityForTests(), velocity) << "the velocity keeps its last value";
}

// ---------------------------------------------------------------- JSCameraSwitcher

class CameraSwitcherTest : public testsupport::EngineFixture {
 protected:
  // Runs parallel to listeners: the same index means the same scene object.
  std::vector<platform::Camera*> cameras;
  std::vector<platform::AudioListener*> listeners;
  JSCameraSwitcher* switcher = nullptr;
  JSInputController* input = nullptr;

  // `count` cameras, each with a listener; the scene enables the first camera
  // and listener only (unless `firstEnabled` is false).
  void build(int count, bool firstEnabled = true) {
    engine.registerScene("extra", [=, this](platform::Scene& s) {
      for (int i = 0; i < count; ++i) {
        SceneObject& o = s.create("Cam" + std::to_string(i));
        cameras.push_back(&o.add<platform::Camera>());
        listeners.push_back(&o.add<platform::AudioListener>());
        const bool on = i == 0 && firstEnabled;
        cameras.back()->setEnabled(on);
        // The first listener is on even when firstEnabled is false, so a test can tell whether
        // start-up touches cameras only.
        listeners.back()->setEnabled(i == 0);
      }
      input = &s.create("Input").add<JSInputController>();
      input->cameras = cameras;
      switcher = &s.create("Switcher").add<JSCameraSwitcher>();
      switcher->inputController = input;
    });
    ASSERT_TRUE(engine.loadSceneNow("extra"));
    // The first frame lets the switcher's start-up run before a test looks at the cameras.
    frame();
  }
  // Which cameras and listeners are enabled, as "c1 l1".
  std::string enabled() const {
    // Cameras come first, then listeners, each in index order. Two cameras on with the first
    // listener give "c0 c1 l0"; nothing on gives an empty string.
    std::string out;
    for (std::size_t i = 0; i < cameras.size(); ++i)
      if (cameras[i]->enabled()) out += (out.empty() ? "c" : " c") + std::to_string(i);
    for (std::size_t i = 0; i < listeners.size(); ++i)
      if (listeners[i]->enabled()) out += " l" + std::to_string(i);
    return out;
  }
};

TEST_F(CameraSwitcherTest, CyclesWithExactlyOneCameraAndListenerEnabled) {
  build(3);
  EXPECT_EQ(enabled(), "c0 l0");
  // The third switch wraps round to the first camera, and the fourth shows that the cycle goes on
  // from there.
  const std::vector<std::string> want = {"c1 l1", "c2 l2", "c0 l0", "c1 l1"};
  for (const std::string& w : want) {
    // Called by handler name here, where the other tests call the method directly; both ways must
    // reach the same code.
    ASSERT_TRUE(switcher->callHandler("SwitchCamera"));
    EXPECT_EQ(enabled(), w);
  }
  EXPECT_EQ(switcher->currentIndexForTests(), 1);
  for (const auto& line : log.lines()) EXPECT_NE(line.level, platform::LogLevel::Error) << line.text;
}

TEST_F(CameraSwitcherTest, StartEnablesTheFirstCameraOnlyAndLeavesListenersAlone) {
  build(2, false);
  EXPECT_EQ(enabled(), "c0 l0");
  cameras[1]->setEnabled(true);  // a scene that broke the rule: start-up does not fix it
  EXPECT_EQ(enabled(), "c0 c1 l0");
}

TEST_F(CameraSwitcherTest, SingleCameraIsSwitchedOffAndOnAgain) {
  build(1);
  for (int i = 0; i < 3; ++i) {
    switcher->SwitchCamera();
    // The old and the new camera are the same object, so this holds only if switching off comes
    // before switching on.
    EXPECT_EQ(enabled(), "c0 l0");
    EXPECT_EQ(switcher->currentIndexForTests(), 0);
  }
}

TEST_F(CameraSwitcherTest, ListIsReadAfreshOnEveryCall) {
  build(2);
  switcher->SwitchCamera();
  EXPECT_EQ(enabled(), "c1 l1");
  // A third camera joins the list in the scene.
  SceneObject& o = engine.scene()->create("Cam2");
  cameras.push_back(&o.add<platform::Camera>());
  listeners.push_back(&o.add<platform::AudioListener>());
  cameras.back()->setEnabled(false);
  listeners.back()->setEnabled(false);
  // The index is 1 at this point. A remembered count of two would wrap to camera 0, while the
  // fresh list of three leads to camera 2.
  input->cameras = cameras;
  switcher->SwitchCamera();
  EXPECT_EQ(enabled(), "c2 l2");
  switcher->SwitchCamera();
  EXPECT_EQ(enabled(), "c0 l0");
}

TEST_F(CameraSwitcherTest, EmptyListIsLoggedAndSwitchingDoesNothing) {
  build(0);
  EXPECT_TRUE(log.contains("JSCameraSwitcher: no cameras to switch"));
  switcher->SwitchCamera();
  EXPECT_EQ(enabled(), "");
}

}  // namespace

}  // namespace followcameratest
