// The orbit camera: the central drag area, tilt limits, heading smoothing,
// and the zoom animation restarted by each wheel step or pinch.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "camera/JSOrbitCamera.h"
#include "platform/Input.h"
#include "platform/Math.h"
#include "support/EngineFixture.h"
#include "support/Geometry.h"

namespace orbitcameratest {

namespace {

using platform::SceneObject;
using platform::Vec2;
using platform::Vec3;
using testsupport::expectNear;

// 1/32 s frames keep the zoom's times exact: 16 frames are the default 0.5 s.
constexpr float kDt = 1.0f / 32;

// Where the camera sits at heading `yaw` and tilt `pitch` (degrees).
Vec3 orbitPosition(float yaw, float pitch, float distance) {
  const float y = glm::radians(yaw), p = glm::radians(pitch);
  return -distance * Vec3(std::sin(y) * std::cos(p), -std::sin(p), std::cos(y) * std::cos(p));
}

// An engine of its own with a target at the origin and an orbit camera
// `startDistance` m behind it, set up by `configure` before the scene starts:
// for the cases that each need a camera that has never run.
struct FreshOrbit : testsupport::EngineRig {
  FreshOrbit() { frameDt = kDt; }
  JSOrbitCamera* orbit = nullptr;

  template <typename Configure>
  bool build(float startDistance, Configure configure) {
    engine.registerScene("t", [&](platform::Scene& s) {
      SceneObject& target = s.create("Target");
      SceneObject& cam = s.create("Cam");
      cam.setPosition({0, 0, -startDistance});
      orbit = &cam.add<JSOrbitCamera>();
      orbit->target = &target;
      configure(*orbit);
    });
    return engine.loadSceneNow("t");
  }
};

// A 1000 x 1000 screen: the default central area is [350, 650) on both axes.
// The target sits at the origin, the camera 10 m behind it.
class OrbitCameraTest : public testsupport::EngineFixture {
 protected:
  OrbitCameraTest() { frameDt = kDt; }
  SceneObject* target = nullptr;
  SceneObject* cam = nullptr;
  JSOrbitCamera* orbit = nullptr;

  void build(Vec3 cameraStart = {0, 0, -10}, float distance = 0, float zoomSpeed = 10) {
    engine.setScreenSize({1000, 1000});
    engine.registerScene("t", [=, this](platform::Scene& s) {
      target = &s.create("Target");
      cam = &s.create("OrbitCam");
      cam->setPosition(cameraStart);
      orbit = &cam->add<JSOrbitCamera>();
      orbit->target = target;
      orbit->distance = distance;
      orbit->zoomSpeed = zoomSpeed;
    });
    ASSERT_TRUE(engine.loadSceneNow("t"));
    // The first mouse move only places the pointer (no movement yet).
    engine.input().postMouseMove({0, 0});
    frame();
  }
  platform::Input& in() { return engine.input(); }

  // Presses mouse button 0 at `from` and drags to `to` (one frame each).
  void drag(Vec2 from, Vec2 to) {
    in().postMouseButton(0, false);
    in().postMouseMove(from);
    frame();
    in().postMouseButton(0, true);
    frame();
    in().postMouseMove(to);
    frame();
    in().postMouseButton(0, false);
    frame();
  }
  void wheel(float amount) {
    in().postWheel(amount);
    frame();
  }
};

TEST_F(OrbitCameraTest, Defaults) {
  const JSOrbitCamera c;
  EXPECT_EQ(c.rotationSpeed, 5);
  EXPECT_EQ(c.rotationSmoothTime, 0.1f);
  EXPECT_EQ(c.zoomSpeed, 10);
  EXPECT_EQ(c.minZoom, 5);
  EXPECT_EQ(c.maxZoom, 15);
  EXPECT_EQ(c.zoomTime, 0.5f);
  EXPECT_EQ(c.distance, 0);
  EXPECT_EQ(c.middleAreaPercentage, 0.3f);
  EXPECT_EQ(c.yawForTests(), 0);
  EXPECT_EQ(c.pitchForTests(), 45);
  EXPECT_FALSE(c.zoomRoutineForTests());
}

TEST_F(OrbitCameraTest, StartUpMeasuresTheDistanceUnclampedAndSwingsToTheGoals) {
  build({0, 0, -30});
  EXPECT_EQ(orbit->distance, 30) << "not clamped to 15";
  EXPECT_LT(cam->eulerAngles().x, 45) << "swinging from the scene's orientation";
  float lastTilt = 0;
  for (int i = 0; i < 64; ++i) {
    frame();
    const float tilt = cam->eulerAngles().x;
    ASSERT_GE(tilt, lastTilt - 1e-3f) << "frame " << i;
    ASSERT_LE(tilt, 45 + 1e-3f) << "critically damped: no overshoot, frame " << i;
    lastTilt = tilt;
    expectNear(cam->forward(), glm::normalize(target->position() - cam->position()), 1e-4f, "looks at the target");
  }
  expectNear(cam->position(), orbitPosition(0, 45, 30), 0.01f, "heading 0, tilt 45, 30 m");

  // A distance set in the scene is kept.
  FreshOrbit f;
  ASSERT_TRUE(f.build(30, [](JSOrbitCamera& o) { o.distance = 7; }));
  f.frames(64);
  EXPECT_EQ(f.orbit->distance, 7);
  expectNear(f.orbit->object().position(), orbitPosition(0, 45, 7), 0.01f, "scene distance");
}

TEST_F(OrbitCameraTest, PointerTurnsTheCameraOnlyInsideTheCentralArea) {
  // 20 px of pointer movement is 2 units of "Mouse X", 10 degrees of heading.
  struct Case {
    const char* name;
    float percentage;
    Vec2 from, to;
    float yawChange;
  };
  const std::vector<Case> cases = {
      {"inside", 0.3f, {480, 500}, {500, 500}, 10},
      {"onto the left edge: inside", 0.3f, {330, 500}, {350, 500}, 10},
      {"onto the right edge: outside", 0.3f, {630, 500}, {650, 500}, 0},
      {"along the bottom edge: inside", 0.3f, {480, 350}, {500, 350}, 10},
      {"along the top edge: outside", 0.3f, {480, 650}, {500, 650}, 0},
      {"leaving the area", 0.3f, {640, 500}, {660, 500}, 0},
      {"leftwards, inside", 0.3f, {500, 500}, {480, 500}, -10},
      {"half the screen", 0.5f, {230, 500}, {250, 500}, 10},
      {"half the screen, outside", 0.5f, {730, 500}, {750, 500}, 0},
  };
  build();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    orbit->middleAreaPercentage = c.percentage;
    const float yaw = orbit->yawForTests();
    drag(c.from, c.to);
    EXPECT_FLOAT_EQ(orbit->yawForTests() - yaw, c.yawChange);
    EXPECT_EQ(orbit->pitchForTests(), 45) << "no vertical movement";
  }
  // Moving without the button does nothing.
  in().postMouseMove({450, 450});
  frame();
  const float yaw = orbit->yawForTests();
  in().postMouseMove({550, 450});
  frame();
  EXPECT_EQ(orbit->yawForTests(), yaw);
}

TEST_F(OrbitCameraTest, TiltStaysWithin5And90) {
  build();
  drag({500, 360}, {500, 640});  // up by 28 units of "Mouse Y": 45 - 140
  EXPECT_EQ(orbit->pitchForTests(), 5);
  frames(64);
  expectNear(cam->position(), orbitPosition(0, 5, 10), 0.01f, "just above the target's level");
  EXPECT_GT(cam->position().y, 0);
  drag({500, 640}, {500, 360});
  EXPECT_EQ(orbit->pitchForTests(), 90);
  drag({500, 640}, {500, 360});
  EXPECT_EQ(orbit->pitchForTests(), 90);
  frames(64);
  expectNear(cam->position(), {0, 10, 0}, 0.01f, "straight above the target");
  drag({500, 500}, {500, 510});
  EXPECT_EQ(orbit->pitchForTests(), 85);
}

// Looking straight down the view axis lines up with world up; the camera must
// keep its heading there (no spin at the top) and coming back down must not
// swing round.
TEST_F(OrbitCameraTest, TopDownKeepsTheHeadingAndComingBackDoesNotSwing) {
  build();
  drag({470, 500}, {530, 500});  // heading 30
  frames(64);
  const Vec3 right = cam->right();
  expectNear(right, {std::cos(glm::radians(30.0f)), 0, -std::sin(glm::radians(30.0f))}, 1e-4f, "heading 30");

  // Raises the tilt goal from 45 by `up` degrees (negative: lowers it) with a
  // 10 px vertical drag.
  auto tiltBy = [&](float up) {
    orbit->rotationSpeed = std::abs(up);
    drag({500, 505}, {500, up > 0 ? 495.0f : 515.0f});
    orbit->rotationSpeed = 5;
  };
  for (const float top : {90.0f, 89.99f}) {
    SCOPED_TRACE(testing::Message() << "tilt " << top);
    tiltBy(top - 45);
    ASSERT_FLOAT_EQ(orbit->pitchForTests(), top);
    for (int i = 0; i < 128; ++i) {
      frame();
      SCOPED_TRACE(testing::Message() << "frame " << i << " up, tilt " << cam->eulerAngles().x);
      expectNear(cam->right(), right, 1e-3f, "the right axis stays");
      expectNear(cam->forward(), glm::normalize(target->position() - cam->position()), 1e-4f, "looks at the target");
    }
    expectNear(cam->position(), orbitPosition(30, top, 10), 1e-3f, "above the target");
    EXPECT_NEAR(cam->eulerAngles().x, top, 1e-3f);

    tiltBy(45 - top);
    ASSERT_FLOAT_EQ(orbit->pitchForTests(), 45);
    for (int i = 0; i < 64; ++i) {
      frame();
      SCOPED_TRACE(testing::Message() << "frame " << i << " down");
      expectNear(cam->right(), right, 1e-3f, "no swing");
    }
    expectNear(cam->position(), orbitPosition(30, 45, 10), 1e-3f, "heading 30 at 45 again");
    EXPECT_NEAR(cam->eulerAngles().y, 30, 1e-2f);
  }
}

TEST_F(OrbitCameraTest, HeadingAccumulatesAndTurnsTheShortWay) {
  build();
  frames(64);
  // Four drags of 100 degrees: the goal passes 360 without wrapping.
  for (int i = 0; i < 4; ++i) drag({400, 500}, {600, 500});
  EXPECT_FLOAT_EQ(orbit->yawForTests(), 400);
  frames(64);
  expectNear(cam->position(), orbitPosition(40, 45, 10), 0.01f, "heading 40");

  // 40 -> -10 (goal 350): down through 0, not up the long way round by 180.
  drag({600, 500}, {500, 500});
  EXPECT_FLOAT_EQ(orbit->yawForTests(), 350);
  for (int i = 0; i < 64; ++i) {
    frame();
    const float heading = cam->eulerAngles().y;
    ASSERT_TRUE(heading < 41 || heading > 349) << "frame " << i << ": " << heading;
  }
  expectNear(cam->position(), orbitPosition(-10, 45, 10), 0.01f, "heading -10");

  // Below 0 too.
  for (int i = 0; i < 8; ++i) drag({600, 500}, {400, 500});
  EXPECT_FLOAT_EQ(orbit->yawForTests(), -450);
  frames(64);
  expectNear(cam->position(), orbitPosition(-90, 45, 10), 0.01f, "heading -450");
}

TEST_F(OrbitCameraTest, WheelZoomAnimatesAndEachStepRestartsFromTheCurrentDistance) {
  build({0, 0, -10}, 0, 1);
  wheel(2);  // goal 8
  const platform::RoutineHandle first = orbit->zoomRoutineForTests();
  ASSERT_TRUE(first);
  EXPECT_EQ(orbit->distance, 10) << "the first step leaves the distance alone";
  frames(8);
  EXPECT_FLOAT_EQ(orbit->distance, 9) << "half way after 0.25 s";
  wheel(2);  // goal 9 - 2 = 7, from 9
  const platform::RoutineHandle second = orbit->zoomRoutineForTests();
  EXPECT_NE(second, first);
  EXPECT_FALSE(engine.routineRunning(first)) << "the old run is stopped";
  EXPECT_FLOAT_EQ(orbit->distance, 9);
  frames(8);
  EXPECT_FLOAT_EQ(orbit->distance, 8);
  frames(7);
  EXPECT_GT(orbit->distance, 7);
  frame();
  EXPECT_EQ(orbit->distance, 7) << "the goal exactly, at 0.5 s";
  EXPECT_FALSE(engine.routineRunning(second));
  frames(10);
  EXPECT_EQ(orbit->distance, 7) << "no stale run lands on 8 later";
  EXPECT_EQ(orbit->zoomRoutineForTests(), second) << "frames without wheel start nothing";
}

TEST_F(OrbitCameraTest, ZoomLimitsAndZeroTime) {
  struct Case {
    const char* name;
    float startDistance;  // camera placed this far
    float zoomTime;
    float wheel;
    float goal;
  };
  const std::vector<Case> cases = {
      {"nearer than the limit ends at minZoom", 10, 0.5f, 10, 5},
      {"farther than the limit ends at maxZoom", 10, 0.5f, -10, 15},
      {"a start-up distance beyond the limits is clamped at the first zoom", 30, 0.5f, 0.1f, 15},
      {"zoomTime 0: the goal in the first step", 10, 0, 0.5f, 5},
      {"zoomTime below 0", 10, -1, -0.5f, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshOrbit f;
    ASSERT_TRUE(f.build(c.startDistance, [&](JSOrbitCamera& o) { o.zoomTime = c.zoomTime; }));
    f.frame();
    EXPECT_EQ(f.orbit->distance, c.startDistance);
    f.engine.input().postWheel(c.wheel);
    f.frame();
    if (c.zoomTime > 0) {
      EXPECT_EQ(f.orbit->distance, c.startDistance);
      f.frames(16);
    }
    EXPECT_EQ(f.orbit->distance, c.goal);
  }
}

TEST_F(OrbitCameraTest, PinchZoomsAndTwoFingersTurn) {
  build({0, 0, -10}, 0, 1);
  in().postTouch(0, {450, 500}, true);
  in().postTouch(1, {550, 500}, true);
  frame();
  EXPECT_FALSE(orbit->zoomRoutineForTests()) << "touches that only began do nothing";
  // Finger 0 moves by (-10, 4), finger 1 by (14, 8): spacing 100 -> |(124, 4)|.
  in().postTouchMove(0, {440, 504});
  in().postTouchMove(1, {564, 508});
  frame();
  const float change = (std::hypot(124.0f, 4.0f) - 100) * 1 * kDt;
  EXPECT_FLOAT_EQ(orbit->yawForTests(), 5 * (-10 + 14) * 0.5f);
  EXPECT_FLOAT_EQ(orbit->pitchForTests(), 45 - 5 * (4 + 8) * 0.5f);
  const platform::RoutineHandle zoom = orbit->zoomRoutineForTests();
  ASSERT_TRUE(zoom);
  // Both fingers move in parallel: same spacing, no new zoom, the running one goes on.
  in().postTouchMove(0, {450, 504});
  in().postTouchMove(1, {574, 508});
  frame();
  EXPECT_EQ(orbit->zoomRoutineForTests(), zoom);
  EXPECT_FLOAT_EQ(orbit->yawForTests(), 10 + 5 * 10);
  frames(15);
  EXPECT_FLOAT_EQ(orbit->distance, 10 + change) << "apart: the camera backs away";

  // Fingers together bring it nearer.
  in().postTouchMove(0, {480, 504});
  in().postTouchMove(1, {544, 508});
  frame();
  frames(16);
  EXPECT_FLOAT_EQ(orbit->distance, 10 + change + (std::hypot(64.0f, 4.0f) - std::hypot(124.0f, 4.0f)) * kDt);
}

TEST_F(OrbitCameraTest, TwoFingerGesturesNeedBothInsideAndMovingWhileOtherCountsUseTheWheel) {
  struct Touch {
    Vec2 from, to;  // to == from: the finger stays put
  };
  struct Case {
    const char* name;
    std::vector<Touch> touches;
    bool turns;  // yaw and pitch change
    bool zooms;  // a zoom starts
  };
  const std::vector<Case> cases = {
      {"both moving inside", {{{450, 500}, {440, 500}}, {{550, 500}, {570, 500}}}, true, true},
      {"one finger outside", {{{450, 500}, {440, 500}}, {{660, 500}, {680, 500}}}, false, false},
      {"one finger stationary", {{{450, 500}, {440, 500}}, {{550, 500}, {550, 500}}}, false, false},
      {"one finger: the wheel applies", {{{450, 500}, {440, 500}}}, false, true},
      {"three fingers: the wheel applies",
       {{{450, 500}, {440, 500}}, {{550, 500}, {570, 500}}, {{500, 450}, {500, 440}}},
       false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshOrbit f;
    platform::Engine& e = f.engine;
    e.setScreenSize({1000, 1000});
    ASSERT_TRUE(f.build(10, [](JSOrbitCamera&) {}));
    JSOrbitCamera* o = f.orbit;
    for (std::size_t i = 0; i < c.touches.size(); ++i) e.input().postTouch(int(i), c.touches[i].from, true);
    e.frame(kDt);
    for (std::size_t i = 0; i < c.touches.size(); ++i)
      if (c.touches[i].to != c.touches[i].from) e.input().postTouchMove(int(i), c.touches[i].to);
    // A wheel step in the same frame: only counts without exactly two touches.
    e.input().postWheel(0.25f);
    e.frame(kDt);
    EXPECT_EQ(o->yawForTests() != 0 || o->pitchForTests() != 45, c.turns);
    EXPECT_EQ(static_cast<bool>(o->zoomRoutineForTests()), c.zooms);
  }
}

}  // namespace

}  // namespace orbitcameratest
