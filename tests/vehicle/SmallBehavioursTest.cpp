// The small object behaviours: key-selected behaviours, the follower locked
// ahead of its wheel, and the steady rotator.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/Input.h"
#include "platform/Math.h"
#include "support/EngineFixture.h"
#include "support/Geometry.h"
#include "vehicle/JSLockRotation.h"
#include "vehicle/JSObjectRotator.h"
#include "vehicle/JSToggleScripts.h"

namespace smallbehaviourstest {

namespace {

using platform::Key;
using platform::Quat;
using platform::SceneObject;
using platform::Vec3;
using testsupport::expectNear;

constexpr float kDt = 1.0f / 32;

// Has no behaviour of its own: the tests only look at whether it is enabled.
class Switchable : public platform::Behaviour {
  OFFROAD_CLASS(Switchable)
};

class SmallBehavioursTest : public testsupport::EngineFixture {
 protected:
  SmallBehavioursTest() { frameDt = kDt; }
  // All keys go down before one frame, so they count as pressed together. The second frame takes
  // in the releases, so that the same key can be pressed afresh next time, and shows that the
  // result outlasts the press.
  void press(const std::vector<Key>& keys) {
    for (Key k : keys) engine.input().postKey(k, true);
    frame();
    for (Key k : keys) engine.input().postKey(k, false);
    frame();
  }
};

// ---------------------------------------------------------------- JSToggleScripts

TEST_F(SmallBehavioursTest, ToggleKeysSelectOneEntry) {
  // Four behaviours A..D; the list holds A on 1, B on 2, C on 3, D on 1 again,
  // and A once more on 4. The scene starts with A and C enabled.
  struct Case {
    const char* name;
    std::vector<Key> keys;      // pressed in one frame
    std::vector<bool> enabled;  // A, B, C, D afterwards
  };
  // The cases run in order on one scene, each starting from the state the last one left. The first
  // two must therefore come before any selecting key, as they expect the starting state.
  const std::vector<Case> cases = {
      {"no key: as the scene set them", {}, {true, false, true, false}},
      {"a key of no entry changes nothing", {Key::Q}, {true, false, true, false}},
      {"key 2 selects B", {Key::Num2}, {false, true, false, false}},
      {"keys 2 and 3 in one frame: the later entry wins", {Key::Num3, Key::Num2}, {false, false, true, false}},
      {"two entries on key 1: the later one (D) ends selected", {Key::Num1}, {false, false, false, true}},
      {"A's second entry selects A", {Key::Num4}, {true, false, false, false}},
      {"entries, not behaviours: B's key disables A through both of A's entries",
       {Key::Num2},
       {false, true, false, false}},
  };
  std::vector<Switchable*> s;
  JSToggleScripts* toggles = nullptr;
  loadNow("t", [&](platform::Scene& scene) {
    SceneObject& o = scene.create("Vehicle");
    for (int i = 0; i < 4; ++i) s.push_back(&o.add<Switchable>());
    // A and C both stay enabled, which shows that the toggles do not force a single selection when
    // the scene starts.
    s[1]->setEnabled(false);
    s[3]->setEnabled(false);
    toggles = &o.add<JSToggleScripts>();
    // List order matters. On key 1 the first entry selects A, then the fourth selects D and
    // disables A again, leaving D alone.
    toggles->scriptToggles = {
        {s[0], Key::Num1}, {s[1], Key::Num2}, {s[2], Key::Num3}, {s[3], Key::Num1}, {s[0], Key::Num4}};
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    press(c.keys);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s[i]->enabled(), c.enabled[i]) << "behaviour " << char('A' + i);
  }
}

TEST_F(SmallBehavioursTest, ToggleEntryOfTheSameBehaviourTwiceEndsDisabledWhenTheFirstIsSelected) {
  // A on key 1 and again on key 3: key 1 enables A through its first entry and
  // its other entry, not selected, disables it again.
  Switchable* a = nullptr;
  Switchable* b = nullptr;
  loadNow("t", [&](platform::Scene& scene) {
    SceneObject& o = scene.create("Vehicle");
    a = &o.add<Switchable>();
    b = &o.add<Switchable>();
    // The order A, B, A is the point: key 1 enables A at the first entry and the third disables
    // it, leaving nothing enabled. With key 3 the enabling entry comes last, so A stays on.
    o.add<JSToggleScripts>().scriptToggles = {{a, Key::Num1}, {b, Key::Num2}, {a, Key::Num3}};
  });
  press({Key::Num1});
  EXPECT_FALSE(a->enabled());
  EXPECT_FALSE(b->enabled());
  press({Key::Num3});
  EXPECT_TRUE(a->enabled());
  EXPECT_FALSE(b->enabled());
}

TEST_F(SmallBehavioursTest, EmptyToggleListDoesNothing) {
  Switchable* other = nullptr;
  loadNow("t", [&](platform::Scene& scene) {
    SceneObject& o = scene.create("Vehicle");
    // Shares the object with the toggles but is in no entry, so no key may touch it.
    other = &o.add<Switchable>();
    o.add<JSToggleScripts>();
  });
  press({Key::Num1, Key::Space, Key::A});
  EXPECT_TRUE(other->enabled());
  EXPECT_TRUE(errors().empty());
}

// ---------------------------------------------------------------- JSLockRotation

TEST_F(SmallBehavioursTest, LockedFollowerStaysItsStartingLocalZAheadOfTheWheel) {
  SceneObject* wheel = nullptr;
  SceneObject* follower = nullptr;
  // Turned about all three axes, so that a follower copying the wheel's rotation or resetting its
  // own would be noticed.
  const Quat ownTurn = platform::quatFromEuler({10, 20, 30});
  loadNow("t", [&](platform::Scene& scene) {
    wheel = &scene.create("Wheel");
    wheel->setPosition({10, 1, 0});
    wheel->setEulerAngles({0, 90, 0});  // forward is +x
    // The parent shifts the world position: only the local z (3) counts.
    SceneObject& parent = scene.create("Body");
    // With this shift the follower starts at world z 103. Using that as the offset would put it at
    // x = 113 instead of 10 + 3 = 13.
    parent.setPosition({0, 0, 100});
    follower = &parent.createChild("Caliper");
    follower->setLocalPosition({2, 5, 3});
    follower->setRotation(ownTurn);
    follower->add<JSLockRotation>().wheel = wheel;
  });
  frames(1);
  expectNear(follower->position(), {13, 1, 0}, 1e-4f, "3 along the wheel's forward, x and y play no part");
  // The wheel moves and turns: the follower keeps 3 units ahead of it.
  wheel->setPosition({-4, 2, 7});
  wheel->setEulerAngles({0, 180, 0});  // forward is -z
  frames(1);
  expectNear(follower->position(), {-4, 2, 4}, 1e-4f, "after the wheel moved");
  wheel->setEulerAngles({-90, 0, 0});  // forward is up
  frames(1);
  expectNear(follower->position(), {-4, 5, 7}, 1e-4f, "wheel pointing up");
  // A quaternion and its negative describe the same rotation, so the absolute value of the dot
  // product is compared with 1.
  EXPECT_NEAR(std::abs(glm::dot(follower->rotation(), ownTurn)), 1, 1e-5f) << "its rotation is left alone";
}

TEST_F(SmallBehavioursTest, LockedFollowerFixesItsOffsetOnceAtStart) {
  SceneObject* follower = nullptr;
  SceneObject* wheel = nullptr;
  loadNow("t", [&](platform::Scene& scene) {
    wheel = &scene.create("Wheel");
    follower = &scene.create("Caliper");
    // A negative offset must keep its sign: the wheel is at the origin facing +z, so the follower
    // belongs at z = -2. Taking a plain distance would put it in front.
    follower->setLocalPosition({0, 0, -2});
    follower->add<JSLockRotation>().wheel = wheel;
  });
  frames(3);
  expectNear(follower->position(), {0, 0, -2}, 1e-5f, "behind the wheel");
  // Its own (now overwritten) position does not become a new offset.
  follower->setLocalPosition({0, 0, 50});
  frames(1);
  expectNear(follower->position(), {0, 0, -2}, 1e-5f, "the offset from the start");
}

// ---------------------------------------------------------------- JSObjectRotator

TEST_F(SmallBehavioursTest, RotatorTurnsOnceEvery36SecondsAtTheDefaults) {
  SceneObject* spinner = nullptr;
  loadNow("t", [&](platform::Scene& scene) {
    spinner = &scene.create("Beacon");
    spinner->add<JSObjectRotator>();
  });
  // 9 * 32 frames of 1/32 s make 9 s, which at 10 degrees a second is 90 degrees. The turn builds
  // up in 288 small steps, so the tolerance leaves room for rounding.
  frames(9 * 32);
  expectNear(spinner->forward(), {1, 0, 0}, 1e-3f, "a quarter turn, positive sense about up, after 9 s");
  expectNear(spinner->up(), {0, 1, 0}, 1e-4f, "about the up axis");
  // The frame counts add up: this check falls at 18 s and the next at 36 s.
  frames(9 * 32);
  expectNear(spinner->forward(), {0, 0, -1}, 1e-3f, "half a turn after 18 s");
  frames(18 * 32);
  expectNear(spinner->forward(), {0, 0, 1}, 1e-3f, "a whole turn after 36 s");
  expectNear(spinner->right(), {1, 0, 0}, 1e-3f, "a whole turn after 36 s");
}

TEST_F(SmallBehavioursTest, RotatorAxisIsInTheObjectsOwnFrame) {
  SceneObject* spinner = nullptr;
  JSObjectRotator* rotator = nullptr;
  loadNow("t", [&](platform::Scene& scene) {
    spinner = &scene.create("Wheel");
    spinner->setEulerAngles({0, 0, 90});  // lying on its side: local up points along world -x
    rotator = &spinner->add<JSObjectRotator>();
    rotator->rotationSpeed = 90;
  });
  // Taken before any turning. A spin about the world's up would swing this axis away from -x,
  // while a spin about the object's own up leaves it in place.
  const Vec3 axis = spinner->up();
  // One second at 90 degrees a second gives the quarter turn expected below.
  frames(32);
  expectNear(spinner->up(), axis, 1e-4f, "the local up axis stays put");
  expectNear(spinner->forward(), glm::angleAxis(glm::radians(90.0f), axis) * platform::kForward, 1e-3f,
             "forward turned 90 degrees about the local up");
  engine.setTimeScale(0.001f);
  const Vec3 before = spinner->forward();
  // One unscaled second is 0.001 s of scaled time, a turn of 0.09 degrees that moves the tip of
  // forward by about 0.0016. At full speed it would move by about 1.4.
  frames(32);
  EXPECT_LT(glm::length(spinner->forward() - before), 0.01f) << "paused: it almost stops";
}

}  // namespace

}  // namespace smallbehaviourstest
