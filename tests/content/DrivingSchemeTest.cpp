// The four control schemes of the level's driving panel: each presses the
// panel's steering buttons from its own device (arrows, tilt, wheel,
// controller), steers the vehicle with them, leaves the keyboard working,
// and follows the stored scheme live.

#include <cmath>
#include <functional>
#include <string>

#include "content/Content.h"
#include "content/DrivingScheme.h"
#include "content/LevelSceneFixture.h"
#include "content/SteeringWheel.h"
#include "platform/Input.h"
#include "platform/SceneObject.h"
#include "platform/physics/RigidBody.h"
#include "platform/ui/Ui.h"
#include "state/Keys.h"
#include "support/UiFixture.h"
#include "vehicle/JSCustomButton.h"
#include "vehicle/JSInputController.h"
#include "vehicle/JSVehicleLightControl.h"

namespace contenttest::drivingschemetest {
using namespace testsupport;
using platform::PadAxis;
using platform::PadButton;
using platform::Vec2;
namespace {

class DrivingSchemeTest : public LevelSceneFixture {
 protected:
  void start(int scheme, int player = 0) {
    settings.setInt(keys::controlN, scheme);
    loadLevel(1, player);
    frames(15);  // past the loading overlay
  }
  DrivingScheme& scheme() { return *object("DrivingPanel").get<DrivingScheme>(); }
  JSInputController& controls() { return *object("DrivingPanel").get<JSInputController>(); }
  bool shown(const std::string& path) { return object(path).activeInHierarchy(); }
  platform::SceneObject& truck() { return object("Truck[0]"); }
  // Heading of the vehicle, degrees (clockwise seen from above, as the yaw).
  float heading() { return truck().eulerAngles().y; }
  // Drives forward with W for `seconds` while `steer` runs each frame; the
  // heading's change, wrapped to -180 ... 180.
  float turnWhileDriving(double seconds, const std::function<void()>& steer = {}) {
    engine.input().postKey(platform::Key::W, true);
    simulate(0.8);  // rolling first: a standing vehicle does not turn
    const float before = heading();
    simulate(seconds, steer);
    engine.input().postKey(platform::Key::W, false);
    frame();
    float turn = heading() - before;
    while (turn > 180) turn -= 360;
    while (turn < -180) turn += 360;
    return turn;
  }
  Vec2 centreOf(const std::string& path) { return object(path).get<platform::UiRect>()->screenRect().center(); }
};

TEST_F(DrivingSchemeTest, EachSchemeShowsItsOwnSteeringAndItsNameOnTheCycleButton) {
  struct Case {
    int scheme;
    const char* name;
    bool arrows, gauge, wheel;
  };
  for (const Case c : {Case{0, "ARROWS", true, false, false}, Case{1, "TILT", false, true, false},
                       Case{2, "WHEEL", false, false, true}, Case{3, "PAD", true, false, false}}) {
    SCOPED_TRACE(c.name);
    if (c.scheme == 1) engine.input().postTilt(0);  // a device with a sensor
    start(c.scheme);
    EXPECT_EQ(scheme().scheme(), c.scheme);
    EXPECT_EQ(shown("DrivingPanel/Arrows"), c.arrows);
    EXPECT_EQ(shown("TiltGauge"), c.gauge);
    EXPECT_EQ(shown("SteeringWheel"), c.wheel);
    EXPECT_EQ(shown("ControllerHint"), c.scheme == 3) << "scheme 3 without a controller asks for one";
    EXPECT_EQ(object("Hud/ControlBtn/SchemeTxt").get<platform::Text>()->text(), c.name);
    EXPECT_TRUE(object("DrivingPanel").get<platform::Canvas>()->enabled());
  }
}

TEST_F(DrivingSchemeTest, TheCycleButtonSwitchesThePanelAtOnce) {
  start(0);
  ASSERT_TRUE(shown("DrivingPanel/Arrows"));
  const Vec2 at = centreOf("Hud/ControlBtn");
  engine.input().postTouch(0, at, true);
  frame();
  engine.input().postTouch(0, at, false);
  frame();
  EXPECT_EQ(settings.getInt(keys::controlN), 1);
  EXPECT_EQ(scheme().scheme(), 1);
  // The desktop has no tilt sensor: the arrows stay, and it says so once.
  EXPECT_TRUE(shown("DrivingPanel/Arrows"));
  EXPECT_TRUE(shown("NoSensorNotice"));
  // A change written by anything else (another cycle call) shows within a poll.
  settings.setInt(keys::controlN, 2);
  frames(12);
  EXPECT_EQ(scheme().scheme(), 2);
  EXPECT_TRUE(shown("SteeringWheel"));
  EXPECT_FALSE(shown("DrivingPanel/Arrows"));
}

TEST_F(DrivingSchemeTest, TiltWithoutASensorSaysSoOnceAndSteersWithTheArrows) {
  start(1);
  EXPECT_TRUE(shown("NoSensorNotice"));
  EXPECT_TRUE(shown("DrivingPanel/Arrows"));
  EXPECT_FALSE(shown("TiltGauge"));
  simulate(5);
  EXPECT_FALSE(shown("NoSensorNotice")) << "the notice goes after a few seconds";
  // Cycling away and back does not say it again.
  settings.setInt(keys::controlN, 0);
  scheme().Refresh();
  settings.setInt(keys::controlN, 1);
  scheme().Refresh();
  frame();
  EXPECT_FALSE(shown("NoSensorNotice"));
  EXPECT_EQ(log.count("no tilt sensor"), 1u);
  // The arrows steer.
  const float turn = turnWhileDriving(1.5, [&] { controls().leftButton->isButtonPressed = true; });
  EXPECT_LT(turn, -5);
}

TEST_F(DrivingSchemeTest, ATiltPastTheDeadZoneSteersThatWayAndOneInsideItDoesNot) {
  engine.input().postTilt(0);
  start(1);
  ASSERT_TRUE(shown("TiltGauge"));
  EXPECT_FALSE(shown("DrivingPanel/Arrows"));
  struct Case {
    float degrees;
    bool left, right;
  };
  for (const Case c : {Case{-20, true, false}, Case{-7, false, false}, Case{7, false, false}, Case{25, false, true},
                       Case{0, false, false}}) {
    SCOPED_TRACE(c.degrees);
    engine.input().postTilt(c.degrees);
    frames(2);
    EXPECT_EQ(controls().leftButton->IsButtonPressed(), c.left);
    EXPECT_EQ(controls().rightButton->IsButtonPressed(), c.right);
  }
  engine.input().postTilt(20);
  EXPECT_GT(turnWhileDriving(1.5), 5) << "tilted right, the vehicle turns right";
}

TEST_F(DrivingSchemeTest, DraggingTheWheelRoundSteersAndLettingGoSpringsItBack) {
  start(2);
  const platform::UiRect& rim = *object("SteeringWheel").get<platform::UiRect>();
  const platform::Rect r = rim.screenRect();
  const Vec2 centre = r.center();
  const float radius = r.size.y * 0.4f;
  auto& in = engine.input();
  // Grab the wheel at its left and drag over the top to its right: clockwise.
  in.postMouseMove(centre + Vec2(-radius, 0));
  frame();
  in.postMouseButton(0, true);
  frame();
  auto& wheel = *object("SteeringWheel").get<SteeringWheel>();
  for (int i = 1; i <= 10; ++i) {
    const float a = glm::radians(-90.0f + 9.0f * static_cast<float>(i));  // bearing from up, clockwise
    in.postMouseMove(centre + radius * Vec2(std::sin(a), std::cos(a)));
    frame();
  }
  EXPECT_NEAR(wheel.angle(), 90, 1);
  EXPECT_TRUE(controls().rightButton->IsButtonPressed());
  EXPECT_FALSE(controls().leftButton->IsButtonPressed());
  // Held there, the vehicle turns right.
  EXPECT_GT(turnWhileDriving(1.5), 5);
  in.postMouseButton(0, false);
  frames(15);  // 0.3 s: 540 degrees a second bring 90 back well within it
  EXPECT_EQ(wheel.angle(), 0) << "sprung back to centre";
  EXPECT_FALSE(controls().rightButton->IsButtonPressed());
  frames(30);
  EXPECT_EQ(controls().GetHorizontalInput(), 0) << "the steering centres with the wheel";
}

TEST_F(DrivingSchemeTest, AControllerHidesThePanelAndDrivesSteersAndSwitchesWithItsButtons) {
  start(3);
  auto& in = engine.input();
  in.postPadConnected(true);
  frame();
  EXPECT_FALSE(object("DrivingPanel").get<platform::Canvas>()->enabled());
  EXPECT_TRUE(shown("ControllerLegend"));
  EXPECT_FALSE(shown("ControllerHint"));
  // The stick steers past its dead zone; the d-pad steers too.
  struct Case {
    float x;
    bool dpLeft;
    bool left, right;
  };
  for (const Case c : {Case{-0.8f, false, true, false}, Case{-0.2f, false, false, false},
                       Case{0.6f, false, false, true}, Case{0, true, true, false}, Case{0, false, false, false}}) {
    in.postPadAxis(PadAxis::LeftX, c.x);
    in.postPadButton(PadButton::DpLeft, c.dpLeft);
    frames(2);
    EXPECT_EQ(controls().leftButton->IsButtonPressed(), c.left) << c.x;
    EXPECT_EQ(controls().rightButton->IsButtonPressed(), c.right) << c.x;
  }
  // The triggers and the face buttons work the pedals.
  in.postPadAxis(PadAxis::RightTrigger, 1);
  frame();
  EXPECT_TRUE(controls().accelerateButton->IsButtonPressed());
  EXPECT_EQ(controls().GetVerticalInput(), 1);
  in.postPadAxis(PadAxis::RightTrigger, 0);
  in.postPadButton(PadButton::B, true);
  frame();
  EXPECT_FALSE(controls().accelerateButton->IsButtonPressed());
  EXPECT_TRUE(controls().brakeButton->IsButtonPressed());
  in.postPadButton(PadButton::B, false);
  in.postPadButton(PadButton::DpDown, true);
  frame();
  EXPECT_EQ(controls().GetVerticalInput(), -1) << "the d-pad's down reverses";
  in.postPadButton(PadButton::DpDown, false);
  // X clicks the headlights; START pauses.
  auto* lights = truck().get<JSVehicleLightControl>();
  ASSERT_NE(lights, nullptr);
  ASSERT_FALSE(lights->headlightElements.empty());
  ASSERT_FALSE(lights->headlightElements[0]->activeSelf());
  in.postPadButton(PadButton::X, true);
  frames(2);
  EXPECT_TRUE(lights->headlightElements[0]->activeSelf()) << "X switched the headlights on";
  in.postPadButton(PadButton::X, false);
  // The stick steers the vehicle on the gas trigger.
  in.postPadAxis(PadAxis::LeftX, 1);
  in.postPadAxis(PadAxis::RightTrigger, 1);
  simulate(0.8);
  const float before = heading();
  simulate(1.5);
  float turn = heading() - before;
  if (turn < -180) turn += 360;
  EXPECT_GT(turn, 5);
  in.postPadAxis(PadAxis::RightTrigger, 0);
  in.postPadAxis(PadAxis::LeftX, 0);
  in.postPadButton(PadButton::Start, true);
  frame();
  EXPECT_TRUE(shown("PauseSetting"));
  EXPECT_LT(engine.time().timeScale, 0.01f);
  // Unplugged, the panel comes back with its arrows and nothing stays held.
  in.postPadButton(PadButton::Start, false);
  in.postPadConnected(false);
  frame();
  EXPECT_TRUE(object("DrivingPanel").get<platform::Canvas>()->enabled());
  EXPECT_TRUE(shown("DrivingPanel/Arrows"));
  EXPECT_FALSE(controls().accelerateButton->IsButtonPressed());
  EXPECT_FALSE(controls().rightButton->IsButtonPressed());
}

TEST_F(DrivingSchemeTest, TheKeyboardSteersInEveryScheme) {
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    engine.input().postTilt(0);
    if (s == 3) engine.input().postPadConnected(true);
    start(s);
    engine.input().postKey(platform::Key::D, true);
    EXPECT_GT(turnWhileDriving(1.5), 5);
    engine.input().postKey(platform::Key::D, false);
    frame();
    engine.input().postPadConnected(false);
  }
}

TEST_F(DrivingSchemeTest, ASchemeLeavesAButtonItDidNotPressAlone) {
  // The bot (or a finger) holds the right arrow; the wheel, untouched, must not let go of it.
  start(2);
  controls().rightButton->isButtonPressed = true;
  frames(10);
  EXPECT_TRUE(controls().rightButton->IsButtonPressed());
}

}  // namespace
}  // namespace contenttest::drivingschemetest
