// Input: the state of a frame comes from the events posted before it; keys,
// mouse buttons, touches and the smoothed axes.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/Input.h"

namespace enginetest::inputtest {
namespace {

using platform::Input;
using platform::Key;
using platform::Touch;
using platform::TouchPhase;
using platform::Vec2;

// Feeds hand-made events to a platform::Input and checks what its queries report. Each test
// repeats one cycle: post calls hand in events, beginFrame turns them into the state of the new
// frame, and the queries read that state until the next beginFrame. Because the state carries
// over, a test's steps depend on the ones before them, and two tests are tables of frames run in
// order on one Input. The frame length is fixed at a sixtieth of a second, and the expected values
// of the eased axes are worked out from it.
constexpr float kDt = 1.0f / 60;

TEST(InputTest, KeysReportHeldWentDownAndWentUpPerFrame) {
  struct Frame {
    std::vector<bool> posted;  // down / up events for W posted before the frame
    bool held, down, up;
  };
  // The rows share one Input, so their order matters. The last two post the same events, up then
  // down, but W starts out released in the first and held in the second, so only the second also
  // reports an up.
  const Frame frames[] = {
      {{}, false, false, false},
      {{true}, true, true, false},
      {{}, true, false, false},
      {{true}, true, false, false},  // a repeat while held is no new press
      {{false}, false, false, true},
      {{true, false}, false, true, true},  // pressed and released within one frame: both show
      {{}, false, false, false},
      {{false, true}, true, true, false},
      {{false, true}, true, true, true},  // released and pressed again within one frame
  };
  Input input;
  int n = 0;
  for (const Frame& f : frames) {
    SCOPED_TRACE(n++);
    // Read before posting, so that the checks after the posts can show that the queries still
    // answer for the old frame.
    const bool heldBefore = input.key(Key::W), downBefore = input.keyDown(Key::W);
    for (bool down : f.posted) input.postKey(Key::W, down);
    EXPECT_EQ(input.key(Key::W), heldBefore) << "nothing changes before the frame";
    EXPECT_EQ(input.keyDown(Key::W), downBefore);
    input.beginFrame(kDt);
    EXPECT_EQ(input.key(Key::W), f.held);
    EXPECT_EQ(input.keyDown(Key::W), f.down);
    EXPECT_EQ(input.keyUp(Key::W), f.up);
    // W is the only key this test posts, so any key going down is the same as W going down.
    EXPECT_EQ(input.anyKeyDown(), f.down);
    EXPECT_FALSE(input.key(Key::S));
  }
}

TEST(InputTest, PostedEventsApplyOnlyAtTheNextFrame) {
  Input input;
  input.postKey(Key::Space, true);
  input.postMouseButton(0, true);
  input.postTouch(3, {10, 20}, true);
  EXPECT_FALSE(input.key(Key::Space));
  EXPECT_FALSE(input.mouseButton(0));
  EXPECT_EQ(input.touchCount(), 0);
  input.beginFrame(kDt);
  EXPECT_TRUE(input.key(Key::Space));
  EXPECT_TRUE(input.mouseButtonDown(0));
  EXPECT_EQ(input.touchCount(), 1);

  // Mouse buttons follow the keys' rules.
  input.postMouseButton(0, false);
  // Button 1 goes down and up between two frames and must still report both edges, while button 0,
  // held since the last frame, reports only its release. Button 7 was never posted and simply
  // reads as not held.
  input.postMouseButton(1, true);
  input.postMouseButton(1, false);
  input.beginFrame(kDt);
  EXPECT_TRUE(input.mouseButtonUp(0));
  EXPECT_FALSE(input.mouseButton(0));
  EXPECT_TRUE(input.mouseButtonDown(1));
  EXPECT_TRUE(input.mouseButtonUp(1));
  EXPECT_FALSE(input.mouseButton(7));

  // Losing focus releases what is held.
  input.releaseAll();
  input.beginFrame(kDt);
  EXPECT_TRUE(input.keyUp(Key::Space));
  EXPECT_FALSE(input.key(Key::Space));
  // The released touch stays listed for the frame in which it ends, so a reader gets to see the
  // Ended phase before the touch goes away.
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(input.touches()[0].phase, TouchPhase::Ended);

  // So is a press posted just before the focus went.
  input.postKey(Key::W, true);
  input.postMouseButton(2, true);
  input.postTouch(4, {1, 1}, true);
  input.releaseAll();
  input.beginFrame(kDt);
  EXPECT_TRUE(input.keyDown(Key::W));
  EXPECT_TRUE(input.keyUp(Key::W));
  EXPECT_FALSE(input.key(Key::W));
  EXPECT_FALSE(input.mouseButton(2));
  // Finger 3 has left the list after its Ended frame, so the one touch here is finger 4, which
  // began and ended within the same frame. One more frame empties the list.
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(input.touches()[0].phase, TouchPhase::Ended);
  input.beginFrame(kDt);
  EXPECT_EQ(input.touchCount(), 0);
}

TEST(InputTest, MouseAxesReadTheLastFramesMovement) {
  Input input;
  input.postMouseMove({100, 100});
  input.beginFrame(kDt);
  EXPECT_EQ(input.axis("Mouse X"), 0) << "the first position is no movement";
  // Movement is measured from the last frame's position to the final one of this frame: from (100,
  // 100) to (130, 90) is 30 and -10 pixels, which read as 3 and -1. The wheel amounts are summed,
  // 1 + 0.5 = 1.5, with no such factor.
  input.postMouseMove({110, 95});
  input.postMouseMove({130, 90});
  input.postWheel(1);
  input.postWheel(0.5f);
  input.beginFrame(kDt);
  EXPECT_EQ(input.mousePosition(), Vec2(130, 90));
  EXPECT_FLOAT_EQ(input.axis("Mouse X"), 3.0f);  // 30 pixels times the 0.1 sensitivity
  EXPECT_FLOAT_EQ(input.axis("Mouse Y"), -1.0f);
  EXPECT_FLOAT_EQ(input.axis("Mouse ScrollWheel"), 1.5f);
  input.beginFrame(kDt);
  EXPECT_EQ(input.axis("Mouse X"), 0);
  EXPECT_EQ(input.axis("Mouse ScrollWheel"), 0);
  // An unknown axis name reads as zero and is no error.
  EXPECT_EQ(input.axis("No Such Axis"), 0);
}

// Writes the touch list as text such as "1:Moved 2:Began", in the order touches() gives, so that
// one string comparison checks the fingers, their phases, their number and their order.
std::string phases(const Input& input) {
  std::string out;
  for (const Touch& t : input.touches()) {
    // Indexed by the numeric value of the phase, so the names must stay in the order of the
    // TouchPhase enumerators.
    static const char* names[] = {"Began", "Moved", "Stationary", "Ended", "Canceled"};
    if (!out.empty()) out += " ";
    out += std::to_string(t.fingerId) + ":" + names[static_cast<int>(t.phase)];
  }
  return out;
}

TEST(InputTest, TouchesGoFromBeganThroughStationaryOrMovedToEndedThenAway) {
  struct Event {
    enum { Down, Move, Up } kind;
    int finger;
    Vec2 pos;
  };
  struct Frame {
    std::vector<Event> events;
    std::string phases;
  };
  // The rows continue one another on a single Input, so a finger put down in one row stays down
  // until a later row lifts it. Adding or moving a row changes what the rows below it must expect.
  const Frame frames[] = {
      {{{Event::Down, 1, {10, 10}}}, "1:Began"},
      {{}, "1:Stationary"},
      {{{Event::Move, 1, {15, 10}}, {Event::Down, 2, {50, 50}}}, "1:Moved 2:Began"},
      {{{Event::Up, 1, {16, 10}}}, "1:Ended 2:Stationary"},
      {{}, "2:Stationary"},
      // A tap inside one frame shows for that frame as an ended touch.
      {{{Event::Down, 3, {70, 70}}, {Event::Up, 3, {70, 70}}}, "2:Stationary 3:Ended"},
      {{}, "2:Stationary"},
      // Lifted and put down again inside one frame: that touch ends, a new one begins next frame.
      {{{Event::Up, 2, {50, 50}}, {Event::Down, 2, {60, 60}}}, "2:Ended"},
      {{}, "2:Began"},
      {{}, "2:Stationary"},
  };
  Input input;
  int n = 0;
  for (const Frame& f : frames) {
    SCOPED_TRACE(n++);
    for (const Event& e : f.events) {
      // A move has its own post call; for the other two kinds the flag tells down (true) from up
      // (false).
      if (e.kind == Event::Move)
        input.postTouchMove(e.finger, e.pos);
      else
        input.postTouch(e.finger, e.pos, e.kind == Event::Down);
    }
    input.beginFrame(kDt);
    EXPECT_EQ(phases(input), f.phases);
  }
}

TEST(InputTest, TouchesTrackPositionAndMovementSinceTheLastFrame) {
  Input input;
  input.postTouch(0, {10, 10}, true);
  input.beginFrame(kDt);
  EXPECT_EQ(input.touches()[0].deltaPosition, Vec2(0));
  input.postTouchMove(0, {15, 12});
  input.postTouchMove(0, {20, 14});
  input.beginFrame(kDt);
  EXPECT_EQ(input.touches()[0].position, Vec2(20, 14));
  // The delta covers the whole frame, from (10, 10) to (20, 14), and not just the last of the two
  // moves, which would give (5, 2).
  EXPECT_EQ(input.touches()[0].deltaPosition, Vec2(10, 4));
  input.beginFrame(kDt);
  EXPECT_EQ(input.touches()[0].deltaPosition, Vec2(0));
  input.postTouchMove(7, {1, 1});  // a finger that is not down is ignored
  input.beginFrame(kDt);
  EXPECT_EQ(input.touchCount(), 1);
}

TEST(InputTest, HorizontalAndVerticalEaseTowardsTheHeldDirection) {
  Input input;
  // Runs n frames without posting anything, so keys already held stay held throughout.
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) input.beginFrame(kDt);
  };
  // 3 units a second towards the held direction: 1/20 a frame at 60 frames a second.
  input.postKey(Key::D, true);
  frames(1);
  EXPECT_NEAR(input.axis("Horizontal"), 0.05f, 1e-5);
  EXPECT_EQ(input.axisRaw("Horizontal"), 1);
  // Ten frames in all by now: 10 * 0.05 = 0.5. The next 15 would bring it to 1.25, so the exact 1
  // shows the clamp.
  frames(9);
  EXPECT_NEAR(input.axis("Horizontal"), 0.5f, 1e-5);
  frames(15);
  EXPECT_EQ(input.axis("Horizontal"), 1) << "and no further";

  // Reversing snaps through zero first.
  input.postKey(Key::D, false);
  input.postKey(Key::Left, true);
  // The axis stood at 1. Without the snap it would only have eased down to 0.95; with it, the
  // first frame starts at zero and ends one step below.
  frames(1);
  EXPECT_NEAR(input.axis("Horizontal"), -0.05f, 1e-5);
  EXPECT_EQ(input.axisRaw("Horizontal"), -1);

  // Both directions held, or none: back to zero at the same rate.
  input.postKey(Key::Right, true);
  // Left is still held, so the two directions cancel out and the raw axis is 0. The eased one
  // takes one step back, from -0.05 to 0.
  frames(1);
  EXPECT_EQ(input.axisRaw("Horizontal"), 0);
  EXPECT_NEAR(input.axis("Horizontal"), 0, 1e-5);

  input.postKey(Key::W, true);
  frames(20);
  EXPECT_EQ(input.axis("Vertical"), 1);
  input.postKey(Key::W, false);
  frames(10);
  EXPECT_NEAR(input.axis("Vertical"), 0.5f, 1e-5);
  frames(10);
  EXPECT_EQ(input.axis("Vertical"), 0);
  // The arrow keys drive the same axes as the letters: four frames of 0.05 down from zero give
  // -0.2.
  input.postKey(Key::Down, true);
  frames(4);
  EXPECT_NEAR(input.axis("Vertical"), -0.2f, 1e-5);
  EXPECT_EQ(input.axisRaw("Vertical"), -1);
}

TEST(InputTest, KeyNamesReadBothWays) {
  struct Case {
    const char* name;
    Key key;
  };
  // Names are read in either case, and a digit key goes by the digit alone.
  const Case cases[] = {{"W", Key::W},         {"w", Key::W},           {"Space", Key::Space},
                        {"space", Key::Space}, {"PageUp", Key::PageUp}, {"7", Key::Num7},
                        {"0", Key::Num0},      {"Escape", Key::Escape}, {"Right", Key::Right}};
  for (const Case& c : cases) {
    EXPECT_EQ(platform::keyFromName(c.name), c.key) << c.name;
    // What keyName writes must be readable by keyFromName, whatever spelling the case started
    // from.
    EXPECT_EQ(platform::keyFromName(platform::keyName(c.key)), c.key) << c.name;
  }
  // The whole name has to match: "Spacebar" fails although it starts with a valid name.
  for (const char* bad : {"", "None", "F13", "Spacebar"}) EXPECT_FALSE(platform::keyFromName(bad)) << bad;
}

TEST(InputTest, WheelNotchesAddUpWithinAFrameInEitherDirection) {
  Input input;
  input.postWheelNotches(1);
  input.postWheelNotches(2);
  input.beginFrame(kDt);
  EXPECT_FLOAT_EQ(input.axis("Mouse ScrollWheel"), 3 * Input::kWheelPerNotch);
  // Notches are summed with their sign, -1 + 0.5 = -0.5, so opposite turns within a frame partly
  // cancel.
  input.postWheelNotches(-1);
  input.postWheelNotches(0.5f);  // a wheel with finer steps
  input.beginFrame(kDt);
  EXPECT_FLOAT_EQ(input.axis("Mouse ScrollWheel"), -0.5f * Input::kWheelPerNotch);
  input.beginFrame(kDt);
  EXPECT_EQ(input.axis("Mouse ScrollWheel"), 0) << "a notch counts in one frame only";
}

TEST(InputTest, AControllerReadsIdleUntilConnectedAndGoesIdleWhenUnplugged) {
  using platform::PadAxis;
  using platform::PadButton;
  Input input;
  // Posted before any controller is connected: the queries read idle for now, but the values are
  // kept and show up once it connects below.
  input.postPadButton(PadButton::Y, true);
  input.postPadAxis(PadAxis::LeftX, 0.5f);
  input.beginFrame(kDt);
  EXPECT_FALSE(input.padConnected());
  EXPECT_FALSE(input.padButton(PadButton::Y)) << "no controller, nothing held";
  EXPECT_EQ(input.padAxis(PadAxis::LeftX), 0);
  input.postPadConnected(true);
  input.postPadAxis(PadAxis::LeftY, 7);          // clamped
  input.postPadAxis(PadAxis::RightTrigger, -1);  // a trigger never goes below 0
  input.beginFrame(kDt);
  EXPECT_TRUE(input.padButton(PadButton::Y));
  EXPECT_FALSE(input.padButtonDown(PadButton::Y)) << "it went down in an earlier frame";
  EXPECT_EQ(input.padAxis(PadAxis::LeftX), 0.5f);
  EXPECT_EQ(input.padAxis(PadAxis::LeftY), 1);
  EXPECT_EQ(input.padAxis(PadAxis::RightTrigger), 0);
  // Focus lost: the buttons and sticks let go, the controller stays.
  input.releaseAll();
  input.beginFrame(kDt);
  EXPECT_TRUE(input.padConnected());
  EXPECT_FALSE(input.padButton(PadButton::Y));
  EXPECT_EQ(input.padAxis(PadAxis::LeftX), 0);
  // The order of these three posts is the point: the disconnect comes after the press and drops
  // it, so the reconnect in the same frame finds Start released.
  input.postPadButton(PadButton::Start, true);
  input.postPadConnected(false);
  input.postPadConnected(true);
  input.beginFrame(kDt);
  EXPECT_FALSE(input.padButton(PadButton::Start)) << "unplugging lets go of what was posted before it";
}

TEST(InputTest, TiltIsThereFromItsFirstReadingAndIgnoresNonsense) {
  Input input;
  EXPECT_FALSE(input.hasTilt());
  // A reading that is not a number is dropped and does not count as the first one.
  input.postTilt(std::nanf(""));
  input.beginFrame(kDt);
  EXPECT_FALSE(input.hasTilt());
  input.postTilt(-30);
  input.postTilt(12);
  input.beginFrame(kDt);
  EXPECT_TRUE(input.hasTilt());
  EXPECT_EQ(input.tilt(), 12) << "the last reading of the frame";
}

TEST(InputTest, ControllerNamesAreTheScriptsOwn) {
  using platform::PadAxis;
  using platform::PadButton;
  EXPECT_EQ(platform::padButtonFromName("dpleft"), PadButton::DpLeft);
  EXPECT_EQ(platform::padButtonFromName("Start"), PadButton::Start);
  // Buttons and axes are looked up separately, so an axis name finds no button.
  EXPECT_EQ(platform::padButtonFromName("leftx"), std::nullopt);
  EXPECT_EQ(platform::padAxisFromName("righttrigger"), PadAxis::RightTrigger);
  EXPECT_EQ(platform::padAxisFromName("a"), std::nullopt);
}

}  // namespace
}  // namespace enginetest::inputtest
