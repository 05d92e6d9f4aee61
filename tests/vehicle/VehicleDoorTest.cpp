// Tapped doors: the animator starts disabled, a tap toggles "IsOpen" and
// plays the matching sound only when the main camera's ray through the
// pointer first hits the door's own collider.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "platform/Camera.h"
#include "platform/Input.h"
#include "platform/physics/ColliderPointer.h"
#include "platform/physics/Physics.h"
#include "support/EngineFixture.h"
#include "vehicle/JSVehicleDoor.h"

namespace vehicledoortest {

namespace {

using platform::SceneObject;
using platform::Vec2;
using platform::Vec3;

constexpr float kDt = 1.0f / 50;

// A camera ten metres in front of a door, and a fender box between them that
// covers the middle of the door.
class VehicleDoorTest : public testsupport::EngineFixture {
 protected:
  VehicleDoorTest() { frameDt = kDt; }
  platform::Camera* camera = nullptr;
  SceneObject* doorObj = nullptr;
  SceneObject* fender = nullptr;
  JSVehicleDoor* door = nullptr;
  platform::Animator* animator = nullptr;

  void SetUp() override {
    platform::PhysicsWorld::of(engine);
    engine.setScreenSize({640, 480});
    engine.registerScene("extra", [this](platform::Scene& s) {
      SceneObject& cam = s.create("Cam");
      cam.setTag("MainCamera");
      cam.setLocalPosition({0, 1, -10});
      camera = &cam.add<platform::Camera>();
      s.create("Other camera").add<platform::Camera>();  // untagged, first would win without the tag

      doorObj = &s.create("Door");
      doorObj->setLocalPosition({0, 1, 0});
      doorObj->add<platform::BoxCollider>(Vec3(1, 2, 0.2f));
      animator = &doorObj->add<platform::Animator>();
      animator->addRotation("IsOpen", platform::Quat(1, 0, 0, 0), platform::quatFromEuler({0, 70, 0}), 1);
      door = &doorObj->add<JSVehicleDoor>();
      door->openSound = &doorObj->createChild("OpenSnd").add<platform::AudioSource>();
      door->closeSound = &doorObj->createChild("CloseSnd").add<platform::AudioSource>();
      for (platform::AudioSource* a : {door->openSound, door->closeSound})
        a->clip = std::make_shared<platform::AudioClip>("door", 10, std::vector<float>(10, 0.3f));

      fender = &s.create("Fender");
      fender->setLocalPosition({0, 1, -2});
      fender->add<platform::BoxCollider>(Vec3(0.5f));
    });
    ASSERT_TRUE(engine.loadSceneNow("extra"));
    frame();
    frame();  // the colliders have joined the world
  }
  // The pointer over a world point, then the notification of its press on the door's collider.
  void tapAt(const Vec3& world) {
    const Vec2 point = screenOf(world);
    engine.input().postMouseMove(point);
    frame();
    door->onColliderPointerDown({-1, point, point, doorObj});
  }
  Vec2 screenOf(const Vec3& world) const {
    const Vec3 p = camera->worldToScreen(world);
    return Vec2(p.x, p.y);
  }
};

TEST_F(VehicleDoorTest, TheAnimatorStartsDisabledAndHoldsTheModelledPose) {
  EXPECT_EQ(door->doorAnimator, animator);
  EXPECT_FALSE(animator->enabled());
  doorObj->setLocalRotation(platform::quatFromEuler({0, 5, 0}));
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_EQ(doorObj->localRotation(), platform::quatFromEuler({0, 5, 0}));
}

TEST_F(VehicleDoorTest, OnlyARayWhoseFirstHitIsTheDoorToggles) {
  struct Case {
    const char* what;
    Vec3 target;
    bool onDoor;
  } cases[] = {
      {"the fender in front of the door", {0, 1, 0}, false},
      {"the sky above", {0, 8, 0}, false},
      {"the door beside the fender", {0.4f, 1.6f, -0.1f}, true},
      {"the door again", {-0.4f, 0.3f, -0.1f}, true},
  };
  bool open = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tapAt(c.target);
    if (c.onDoor) open = !open;
    EXPECT_EQ(door->isOpenForTests(), open);
    EXPECT_EQ(animator->getBool("IsOpen"), open);
  }
  // Two confirmed taps: open (enabling the animator for good), then closed.
  EXPECT_TRUE(animator->enabled());
  EXPECT_TRUE(door->openSound->isPlaying());
  EXPECT_TRUE(door->closeSound->isPlaying());

  // With the fender gone the middle of the door is reachable.
  fender->setActive(false);
  frame();
  tapAt({0, 1, 0});
  EXPECT_TRUE(door->isOpenForTests());
}

TEST_F(VehicleDoorTest, EachTapPlaysTheSoundOfTheNewStateAndRestartsIt) {
  const Vec3 onDoor{0.4f, 1.6f, -0.1f};
  tapAt(onDoor);
  EXPECT_TRUE(door->openSound->isPlaying());
  EXPECT_FALSE(door->closeSound->isPlaying());
  for (int i = 0; i < 20; ++i) frame();  // the door swings on
  EXPECT_GT(animator->motions()[0].progress, 0.3f);
  tapAt(onDoor);
  EXPECT_FALSE(door->isOpenForTests());
  EXPECT_EQ(door->closeSound->playbackPosition(), 0.0);
  const float reached = animator->motions()[0].progress;
  frame();
  // Turning back from where it was, at the same rate.
  EXPECT_NEAR(animator->motions()[0].progress, reached - kDt, 1e-5f);
  // Open again: the open sound starts over.
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_GT(door->openSound->playbackPosition(), 0.0);
  tapAt(onDoor);
  EXPECT_EQ(door->openSound->playbackPosition(), 0.0);
}

TEST_F(VehicleDoorTest, WithoutAMainCameraATapIsIgnored) {
  camera->setEnabled(false);
  engine.findObjects("Other camera").front()->setActive(false);
  tapAt({0.4f, 1.6f, -0.1f});
  EXPECT_FALSE(door->isOpenForTests());
  EXPECT_FALSE(animator->enabled());
}

// Through real input: the dispatcher turns a mouse press or a finger tap on
// the door's collider into the door's handler.
TEST_F(VehicleDoorTest, MousePressesAndTapsOnTheDoorReachItThroughTheDispatcher) {
  platform::ColliderPointerDispatcher dispatcher(engine);
  engine.setInputPhaseHandler(&dispatcher);
  platform::Input& in = engine.input();
  EXPECT_EQ(dispatcher.pick(screenOf({0.4f, 1.6f, -0.1f})), doorObj);
  EXPECT_EQ(dispatcher.pick(screenOf({0, 1, 0})), fender);

  in.postMouseMove(screenOf({0.4f, 1.6f, -0.1f}));
  in.postMouseButton(0, true);
  frame();
  EXPECT_TRUE(door->isOpenForTests());
  frame();  // held: no second press
  in.postMouseButton(0, false);
  frame();
  EXPECT_TRUE(door->isOpenForTests());

  // A finger down and up within one frame is a tap; one on the fender is not on the door.
  in.postTouch(3, screenOf({0, 1, 0}), true);
  in.postTouch(3, screenOf({0, 1, 0}), false);
  frame();
  EXPECT_TRUE(door->isOpenForTests());
  frame();
  in.postTouch(4, screenOf({-0.4f, 0.5f, -0.1f}), true);
  frame();
  EXPECT_FALSE(door->isOpenForTests());
  for (int i = 0; i < 3; ++i) frame();  // still held: delivered once
  in.postTouch(4, screenOf({-0.4f, 0.5f, -0.1f}), false);
  frame();
  frame();
  EXPECT_FALSE(door->isOpenForTests());
  engine.setInputPhaseHandler(nullptr);
}

// Two fingers at once: one holds the brake (off the door, in the corner of the
// screen), the other taps the door. The door's ray goes through the finger
// that went down on it, whichever of the two the touch list holds first.
TEST_F(VehicleDoorTest, ATapOnTheDoorOpensItWhileAnotherFingerHoldsTheBrake) {
  platform::ColliderPointerDispatcher dispatcher(engine);
  engine.setInputPhaseHandler(&dispatcher);
  platform::Input& in = engine.input();
  const Vec2 brake{600, 40};
  const Vec2 onDoor = screenOf({0.4f, 1.6f, -0.1f});
  ASSERT_EQ(dispatcher.pick(brake), nullptr);
  ASSERT_EQ(dispatcher.pick(onDoor), doorObj);
  constexpr int kBrakeFinger = 1, kDoorFinger = 2;
  struct Case {
    const char* what;
    bool brakeFirst;  // the brake finger went down frames before the door finger
    bool doorHeld;    // the door finger stays down for a while (else a one-frame tap)
  } cases[] = {
      {"brake held, then a tap on the door", true, false},
      {"brake held, then a finger held on the door", true, true},
      {"a finger held on the door, then the brake", false, true},
  };
  bool open = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int first = c.brakeFirst ? kBrakeFinger : kDoorFinger;
    const int second = c.brakeFirst ? kDoorFinger : kBrakeFinger;
    auto at = [&](int finger) { return finger == kBrakeFinger ? brake : onDoor; };
    in.postTouch(first, at(first), true);
    frame();
    frame();
    in.postTouch(second, at(second), true);
    if (!c.doorHeld) in.postTouch(second, at(second), false);
    frame();
    open = !open;
    EXPECT_EQ(door->isOpenForTests(), open);
    EXPECT_EQ(animator->getBool("IsOpen"), open);
    for (int i = 0; i < 3; ++i) frame();  // both held: each press counted once
    EXPECT_EQ(door->isOpenForTests(), open);
    in.postTouch(kBrakeFinger, brake, false);
    if (c.doorHeld) in.postTouch(kDoorFinger, onDoor, false);
    frame();
    frame();
    EXPECT_EQ(door->isOpenForTests(), open);
  }
  engine.setInputPhaseHandler(nullptr);
}

}  // namespace

}  // namespace vehicledoortest
