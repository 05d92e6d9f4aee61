// Key-driven doors: the swing's timing, reversing mid-swing from where the
// door is, a speed of 0, the world/local angle mix under a turned parent,
// and the open and close sounds.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/AudioSource.h"
#include "platform/Input.h"
#include "platform/Math.h"
#include "support/EngineFixture.h"
#include "support/Geometry.h"
#include "vehicle/JSDoorMechanic.h"

namespace doormechanictest {

namespace {

using platform::Key;
using platform::Quat;
using platform::SceneObject;
using platform::Vec3;
using testsupport::headingOf;

constexpr float kDt = 1.0f / 64;

::testing::AssertionResult sameTurn(const Quat& a, const Quat& b, float eps = 1e-4f) {
  for (const Vec3& axis : {platform::kRight, platform::kUp, platform::kForward})
    if (glm::length(a * axis - b * axis) > eps)
      return ::testing::AssertionFailure() << "rotations differ on axis " << axis.x << axis.y << axis.z;
  return ::testing::AssertionSuccess();
}

// A car body turned by `parentEuler`, with a door hinged on it.
class DoorMechanicTest : public testsupport::EngineFixture {
 protected:
  DoorMechanicTest() { frameDt = kDt; }
  SceneObject* body = nullptr;
  JSDoorMechanic* door = nullptr;

  void build(Vec3 parentEuler = Vec3(0), Vec3 doorEuler = Vec3(0), bool withSounds = false) {
    engine.registerScene("extra", [=, this](platform::Scene& s) {
      body = &s.create("Body");
      body->setLocalEulerAngles(parentEuler);
      SceneObject& d = body->createChild("Door");
      d.setLocalEulerAngles(doorEuler);
      door = &d.add<JSDoorMechanic>();
      if (withSounds) {
        door->openSound = &d.add<platform::AudioSource>();
        door->openSound->clip = std::make_shared<platform::AudioClip>("open", 10, std::vector<float>(10, 0.2f));
        door->closeSound = &d.createChild("Close").add<platform::AudioSource>();
        door->closeSound->clip = std::make_shared<platform::AudioClip>("close", 10, std::vector<float>(10, 0.2f));
      }
    });
    ASSERT_TRUE(engine.loadSceneNow("extra"));
    frame();  // onStart reads the poses
  }
  void press(Key k = Key::Space, float dt = kDt) {
    engine.input().postKey(k, true);
    frame(dt);
    engine.input().postKey(k, false);
  }
  float heading() const { return headingOf(door->object().localRotation()); }
};

TEST_F(DoorMechanicTest, ASwingLastsOneOverSpeedAndLandsOnTheTarget) {
  build();
  door->speed = 1;  // a one-second swing
  press();
  const float first = heading();
  EXPECT_GT(first, 0.5f);  // the first step runs in the key's frame
  EXPECT_LT(first, 3.0f);
  for (int i = 1; i < 63; ++i) frame();
  EXPECT_LT(heading(), 90);
  frame();  // 64 frames of 1/64 s
  EXPECT_TRUE(sameTurn(door->object().localRotation(), platform::quatFromEuler({0, 90, 0})));
  EXPECT_EQ(engine.routineCount(), 1u);  // it waits one more frame, then ends
  frame();
  EXPECT_EQ(engine.routineCount(), 0u);
  EXPECT_TRUE(door->isOpenForTests());

  // The default speed finishes within the key's frame at 60 frames a second.
  door->speed = 90;
  press(Key::Space, 1.0f / 60);
  EXPECT_TRUE(sameTurn(door->object().localRotation(), Quat(1, 0, 0, 0)));
  EXPECT_FALSE(door->isOpenForTests());
  // Another key does nothing.
  press(Key::D);
  EXPECT_FALSE(door->isOpenForTests());
}

TEST_F(DoorMechanicTest, PressingMidSwingReversesFromWhereTheDoorIs) {
  build();
  door->speed = 1;
  press();
  for (int i = 1; i < 32; ++i) frame();
  const float mid = heading();
  EXPECT_GT(mid, 30);
  EXPECT_LT(mid, 60);
  press();  // close again, from mid-swing
  EXPECT_FALSE(door->isOpenForTests());
  EXPECT_EQ(engine.routineCount(), 1u);
  float last = mid;
  bool first = true;
  for (int i = 1; i <= 64; ++i) {
    const float now = heading();
    // Never back to where the swing began: each frame moves a little way only.
    EXPECT_LE(now, last + 1e-4f) << "frame " << i;
    EXPECT_LT(last - now, 2.0f) << "frame " << i;
    EXPECT_GT(now, first ? 40.0f : -1.0f);
    first = false;
    last = now;
    if (i < 64) frame();
  }
  // The return takes the full second again and ends closed.
  EXPECT_NEAR(heading(), 0, 1e-3f);
}

TEST_F(DoorMechanicTest, SpeedZeroNeverEndsAndTheDoorStaysUntilTheNextPress) {
  build();
  door->speed = 0;
  press();
  for (int i = 0; i < 320; ++i) frame();
  EXPECT_NEAR(heading(), 0, 1e-4f);
  EXPECT_EQ(engine.routineCount(), 1u);
  press();  // stops the endless swing and starts another
  EXPECT_EQ(engine.routineCount(), 1u);
  door->speed = 64;
  frame();
  frame();
  frame();
  EXPECT_EQ(engine.routineCount(), 0u);
}

// The open rotation is built from the world angles read at start and applied
// as a local rotation, so a turned parent adds its heading twice.
TEST_F(DoorMechanicTest, UnderATurnedParentTheOpenPoseMixesWorldAndLocalAngles) {
  struct Case {
    Vec3 parent, door;
    float openLocalHeading, openWorldHeading;
  } cases[] = {
      {{0, 0, 0}, {0, 10, 0}, 100, 100},
      {{0, 30, 0}, {0, 0, 0}, 120, 150},
      {{0, 30, 0}, {0, 10, 0}, 130, 160},
      {{0, -45, 0}, {0, 0, 0}, 45, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "parent " << c.parent.y << ", door " << c.door.y);
    build(c.parent, c.door);
    press();  // default speed: open within the frame
    EXPECT_NEAR(heading(), c.openLocalHeading, 1e-3f);
    EXPECT_NEAR(headingOf(door->object().rotation()), c.openWorldHeading, 1e-3f);
    press();  // closing returns to the local rotation read at start
    EXPECT_NEAR(heading(), c.door.y, 1e-3f);
  }
}

TEST_F(DoorMechanicTest, OpeningAndClosingPlayTheirOwnSoundsAsOneShots) {
  build({}, {}, true);
  door->closeSound->play();  // something already playing on the close source
  press();
  EXPECT_EQ(door->openSound->oneShotCount(), 1u);
  EXPECT_EQ(door->openSound->voices()[0]->clip->name, "open");
  EXPECT_EQ(door->closeSound->oneShotCount(), 0u);
  press();
  EXPECT_EQ(door->closeSound->oneShotCount(), 1u);
  EXPECT_TRUE(door->closeSound->isPlaying());  // overlapped, not restarted
  // Without sounds the swing runs silently.
  door->openSound = nullptr;
  door->closeSound = nullptr;
  press();
  EXPECT_TRUE(door->isOpenForTests());
}

}  // namespace

}  // namespace doormechanictest
