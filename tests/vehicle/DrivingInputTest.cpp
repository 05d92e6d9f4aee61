// Driving input: the panel buttons' pointer flags and the input controller's
// merging of keys and buttons into throttle and smoothed steering.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PanelWiring.h"
#include "platform/Input.h"
#include "platform/ui/Ui.h"
#include "support/UiFixture.h"
#include "vehicle/JSCustomButton.h"
#include "vehicle/JSInputController.h"

namespace drivinginputtest {

namespace {

using platform::Key;
using platform::SceneObject;
using platform::Vec2;

// 1/32 s frames: the default steering rate moves 1/16 per frame, exactly.
constexpr float kDt = 1.0f / 32;

// A canvas with the nine panel buttons (100 x 100 each, side by side along the
// bottom) and the input controller wired to them.
class DrivingInputTest : public testsupport::UiFixture {
 protected:
  // Frames run without an explicit time take 1/32 s. Sixteenths are exact in float, which lets the
  // steering checks below use EXPECT_EQ instead of a tolerance.
  DrivingInputTest() { frameDt = kDt; }

  JSInputController* controller = nullptr;
  // Raw pointers to components on scene objects, filled while the scene is built. The builder only
  // appends, so the scene is loaded once per test; a second load would add nine more entries
  // behind the old ones.
  std::vector<JSCustomButton*> buttons;  // in the controller's field order

  void SetUp() override {
    engine.registerScene("t", [this](platform::Scene& s) {
      SceneObject& canvas = s.create("Canvas");
      canvas.add<platform::Canvas>();
      for (int i = 0; i < 9; ++i) {
        SceneObject& b = canvas.createChild("Btn" + std::to_string(i));
        // Button i spans x from i * 120 to i * 120 + 100, leaving a gap of 20 so that a pointer on
        // one button can't touch its neighbour.
        b.add<platform::UiRect>().place({0, 0}, {i * 120.0f, 0}, {100, 100});
        b.add<platform::Image>();
        buttons.push_back(&b.add<JSCustomButton>());
      }
      controller = &s.create("Input").add<JSInputController>();
      // Wiring pairs by index, so it has to follow the loop that fills the vector.
      vehicletest::wirePanel(*controller, buttons);
    });
    // Fatal on failure, because the test bodies dereference the controller and button pointers
    // that only the scene builder sets.
    ASSERT_TRUE(engine.loadSceneNow("t"));
  }

  // Button 5, for example, spans x 600 to 700, so its centre is {650, 50}.
  static Vec2 centreOf(int button) { return {button * 120.0f + 50, 50}; }
};

TEST_F(DrivingInputTest, ButtonsStartIdle) {
  for (JSCustomButton* b : buttons) {
    EXPECT_FALSE(b->IsButtonPressed());
    // Released is the plain opposite of pressed here, not an event: it already holds for a button
    // that was never touched.
    EXPECT_TRUE(b->IsButtonReleased());
    EXPECT_FALSE(b->IsButtonClicked());
  }
  frame();
  EXPECT_EQ(controller->GetVerticalInput(), 0);
  EXPECT_EQ(controller->GetHorizontalInput(), 0);
}

TEST_F(DrivingInputTest, PointerHoldsAButtonUntilItGoesUp) {
  JSCustomButton& accel = *buttons[0];
  // The move is posted ahead of the press so that the press lands on button 0; one frame then
  // takes in both.
  engine.input().postMouseMove(centreOf(0));
  engine.input().postMouseButton(0, true);
  frame();
  EXPECT_TRUE(accel.IsButtonPressed());
  EXPECT_FALSE(accel.IsButtonReleased());
  EXPECT_EQ(controller->GetVerticalInput(), 1) << "the event system runs before the frame's updates";
  frames(5);
  EXPECT_TRUE(accel.IsButtonPressed());
  engine.input().postMouseButton(0, false);
  frame();
  EXPECT_FALSE(accel.IsButtonPressed());
  EXPECT_TRUE(accel.IsButtonReleased());
  EXPECT_EQ(controller->GetVerticalInput(), 0);
}

TEST_F(DrivingInputTest, ClickStaysPendingUntilOneReaderConsumesIt) {
  JSCustomButton& lights = *buttons[5];
  engine.input().postMouseMove(centreOf(5));
  engine.input().postMouseButton(0, true);
  frame();
  // Reads the field, not IsButtonClicked(), because the method clears the pending click and would
  // disturb what is being checked.
  EXPECT_FALSE(lights.isButtonClicked) << "a press alone is no click";
  engine.input().postMouseButton(0, false);
  frame();
  // 300 frames of 1/32 s are a little over nine seconds.
  frames(300);  // nobody asks for a long time
  EXPECT_TRUE(lights.isButtonClicked);
  EXPECT_TRUE(lights.IsButtonClicked());
  EXPECT_FALSE(lights.IsButtonClicked()) << "asking consumed the click";
  EXPECT_FALSE(buttons[6]->IsButtonClicked()) << "only the clicked button has one";
}

TEST_F(DrivingInputTest, OnePressedFlagPerButtonWhateverTheNumberOfPointers) {
  JSCustomButton& left = *buttons[2];
  engine.input().postTouch(0, centreOf(2), true);
  frame();
  // The second finger lands at x 310, still inside button 2, which spans 240 to 340.
  engine.input().postTouch(1, centreOf(2) + Vec2(20, 0), true);
  frame();
  EXPECT_TRUE(left.IsButtonPressed());
  engine.input().postTouch(0, centreOf(2), false);
  frame();
  EXPECT_FALSE(left.IsButtonPressed()) << "the first pointer up clears the flag; finger 1 still holds the button";
  EXPECT_EQ(events.heldReceiver(1), &left.object()) << "finger 1 still holds the button";
  // Two held frames took the steering to -2/16 and the frame of the release brought it back to
  // -1/16, so one more frame must raise it to 0.
  const float steer = controller->GetHorizontalInput();
  frame();
  EXPECT_GT(controller->GetHorizontalInput(), steer) << "steering returns to centre";
}

TEST_F(DrivingInputTest, KeysAndButtonsMerge) {
  // Steering after one frame is a sixteenth of the way to its target.
  struct Case {
    const char* name;
    std::vector<Key> keys;
    // The expected values below are those after a single frame.
    std::vector<int> pressed;  // button indices in field order
    float vertical;
    float horizontal;
  };
  const std::vector<Case> cases = {
      {"nothing", {}, {}, 0, 0},
      {"W", {Key::W}, {}, 1, 0},
      {"accelerate button", {}, {0}, 1, 0},
      {"S", {Key::S}, {}, -1, 0},
      {"reverse button", {}, {1}, -1, 0},
      {"W and S: forward wins", {Key::W, Key::S}, {}, 1, 0},
      {"both buttons: forward wins", {}, {0, 1}, 1, 0},
      {"S key and accelerate button: forward wins", {Key::S}, {0}, 1, 0},
      {"A", {Key::A}, {}, 0, -1.0f / 16},
      {"left button", {}, {2}, 0, -1.0f / 16},
      {"D", {Key::D}, {}, 0, 1.0f / 16},
      {"right button", {}, {3}, 0, 1.0f / 16},
      {"A and D: left wins", {Key::A, Key::D}, {}, 0, -1.0f / 16},
      {"D key and left button: left wins", {Key::D}, {2}, 0, -1.0f / 16},
      {"brake and light buttons drive nothing", {Key::Space, Key::H}, {4, 5, 6, 7, 8}, 0, 0},
      {"W and D together", {Key::W, Key::D}, {}, 1, 1.0f / 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Steering carries over from frame to frame, so reusing one controller would start a case from
    // the previous case's angle. The new one shares the same buttons with the fixture's own
    // controller, whose output is not read here.
    JSInputController& in = engine.scene()->roots()[1]->add<JSInputController>();  // fresh: steering at 0
    vehicletest::wirePanel(in, buttons);
    for (Key k : c.keys) engine.input().postKey(k, true);
    // Sets the flag directly, which allows several buttons at once without pointers. No pointer-up
    // will clear it, so the loop after the checks has to.
    for (int b : c.pressed) buttons[b]->isButtonPressed = true;
    frame();
    EXPECT_EQ(in.GetVerticalInput(), c.vertical);
    EXPECT_EQ(in.GetHorizontalInput(), c.horizontal);
    for (Key k : c.keys) engine.input().postKey(k, false);
    for (int b : c.pressed) buttons[b]->isButtonPressed = false;
    // The controller stays on its object, so it is switched off before the next case adds another.
    in.setEnabled(false);
    // Lets the posted key releases take effect before the next case presses its own keys.
    frame();
  }
}

TEST_F(DrivingInputTest, ThrottleJumpsWithoutSmoothing) {
  engine.input().postKey(Key::W, true);
  frame();
  EXPECT_EQ(controller->GetVerticalInput(), 1);
  engine.input().postKey(Key::W, false);
  // Both key changes fall in the same frame, so the throttle goes from 1 to -1 with no frame at 0.
  // Were W still held, forward would win and the value would stay 1.
  engine.input().postKey(Key::S, true);
  frame();
  EXPECT_EQ(controller->GetVerticalInput(), -1);
  engine.input().postKey(Key::S, false);
  frame();
  EXPECT_EQ(controller->GetVerticalInput(), 0);
}

TEST_F(DrivingInputTest, SteeringReachesFullLockInHalfASecondAndReturnsExactlyToCentre) {
  engine.input().postKey(Key::A, true);
  frames(15);
  EXPECT_EQ(controller->GetHorizontalInput(), -15.0f / 16) << "not yet at full lock after 15/32 s";
  frame();
  EXPECT_EQ(controller->GetHorizontalInput(), -1) << "full lock at 0.5 s";
  frames(10);
  EXPECT_EQ(controller->GetHorizontalInput(), -1) << "held at full lock";

  // Full left to full right takes a second.
  engine.input().postKey(Key::A, false);
  // The distance from -1 to 1 is 2, or 32 steps of 1/16: after 31 frames the steering is at 15/16,
  // and the next one completes it.
  engine.input().postKey(Key::D, true);
  frames(31);
  EXPECT_LT(controller->GetHorizontalInput(), 1);
  frame();
  EXPECT_EQ(controller->GetHorizontalInput(), 1);

  // Let go: back to exactly 0 after 0.5 s, never past it. At 1/60 s the last
  // step is shorter than the rate allows and must land on 0 exactly.
  engine.input().postKey(Key::D, false);
  float last = 1;
  // Each step is now about 1/30, so centre is due after some 30 frames; the other ten show that it
  // stays there.
  for (int i = 0; i < 40; ++i) {
    frame(1.0f / 60);
    const float now = controller->GetHorizontalInput();
    EXPECT_GE(now, 0) << "frame " << i;
    EXPECT_LE(now, last) << "frame " << i;
    last = now;
  }
  EXPECT_EQ(controller->GetHorizontalInput(), 0);
}

TEST_F(DrivingInputTest, SteeringRateFollowsSteerSpeedAndScaledTime) {
  // 4 per second over 1/32 s gives 1/8 per frame, twice the default step.
  controller->steerSpeed = 4;
  engine.input().postKey(Key::D, true);
  frame();
  EXPECT_EQ(controller->GetHorizontalInput(), 1.0f / 8);
  engine.setTimeScale(0.001f);
  // 32 frames make one unscaled second but only 0.001 s of scaled time, so at rate 4 the steering
  // gains 0.004. That is not exact in binary, hence the tolerance.
  frames(32);
  EXPECT_NEAR(controller->GetHorizontalInput(), 1.0f / 8 + 4 * 0.001f, 1e-5f) << "paused: barely moves";
}

}  // namespace

}  // namespace drivinginputtest
