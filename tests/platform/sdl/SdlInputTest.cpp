// SDL's events as the engine's input: built by hand, no window needed.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "platform/Input.h"
#include "platform/sdl/FrameClock.h"
#include "platform/sdl/SdlInput.h"

namespace sdlinputtest {

namespace {

using platform::Input;
using platform::Key;
using platform::SdlInput;
using platform::TouchPhase;
using platform::Vec2;

// The key is given by scancode, its place on the keyboard, and no key symbol is filled in, so a
// translation that went by the symbol would not find W here. A repeat is an ordinary SDL_KEYDOWN
// with the repeat field set.
SDL_Event keyEvent(SDL_Scancode code, bool down, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = code;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

// x and y are fractions of the window, 0 to 1 from the top left, as SDL reports touches. The touch
// device is the same for every finger, so only fingerId tells two of them apart.
SDL_Event fingerEvent(Uint32 type, SDL_FingerID finger, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 7;
  e.tfinger.fingerId = finger;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

// x and y are in window units from the top left, not in pixels. Only the test of made-up mouse
// events passes which; the others leave it at 0.
SDL_Event mouseButton(Uint8 button, bool down, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  e.button.which = which;
  return e;
}

// GoogleTest builds a new fixture for each test, so no key, finger or outcome carries over. Within
// a test, events go in through apply, and input.beginFrame must follow before the keys, axes and
// touches are read. What concerns the window itself lands in outcome, which apply never clears: a
// flag set by one event is still there after the next.
struct SdlInputTest : ::testing::Test {
  SdlInput sdl;
  Input input;
  SdlInput::Outcome outcome;
  // The sizes must be known before any event, since pointer positions are scaled by them and y is
  // turned over with the pixel height, 720.
  SdlInputTest() { sdl.setSizes({640, 360}, {1280, 720}); }  // a high-density screen: two pixels a unit
  // take = false stands for a run that does not listen to the window's input.
  void apply(const SDL_Event& e, bool take = true) { sdl.apply(e, input, take, outcome); }
};

TEST_F(SdlInputTest, KeysByPlaceDrivingTheVirtualAxes) {
  apply(keyEvent(SDL_SCANCODE_W, true));
  apply(keyEvent(SDL_SCANCODE_LEFT, true));
  input.beginFrame(0.1f);
  EXPECT_TRUE(input.key(Key::W));
  EXPECT_TRUE(input.keyDown(Key::W));
  // axisRaw gives the full value at once; axis is only checked for its sign, so the speed of its
  // ramp is left open.
  EXPECT_FLOAT_EQ(input.axisRaw("Vertical"), 1);
  EXPECT_FLOAT_EQ(input.axisRaw("Horizontal"), -1);
  EXPECT_GT(input.axis("Vertical"), 0);
  // Auto-repeat is not a new press.
  apply(keyEvent(SDL_SCANCODE_W, true, true));
  // W has been held since the frame before, so keyDown would be true again here only if the repeat
  // counted as a press.
  input.beginFrame(0.1f);
  EXPECT_TRUE(input.key(Key::W));
  EXPECT_FALSE(input.keyDown(Key::W));
  apply(keyEvent(SDL_SCANCODE_W, false));
  input.beginFrame(0.1f);
  EXPECT_TRUE(input.keyUp(Key::W));
  EXPECT_FALSE(input.key(Key::W));
}

TEST(SdlInputKeys, EveryKeyOfTheGameHasItsScancode) {
  struct Case {
    SDL_Scancode code;
    Key key;
  };
  // Two scancodes lead to Escape: the Escape key and the back button.
  for (const Case& c : {Case{SDL_SCANCODE_A, Key::A},
                        {SDL_SCANCODE_D, Key::D},
                        {SDL_SCANCODE_S, Key::S},
                        {SDL_SCANCODE_Z, Key::Z},
                        {SDL_SCANCODE_0, Key::Num0},
                        {SDL_SCANCODE_1, Key::Num1},
                        {SDL_SCANCODE_9, Key::Num9},
                        {SDL_SCANCODE_SPACE, Key::Space},
                        {SDL_SCANCODE_ESCAPE, Key::Escape},
                        {SDL_SCANCODE_AC_BACK, Key::Escape},
                        {SDL_SCANCODE_RETURN, Key::Return},
                        {SDL_SCANCODE_PAGEUP, Key::PageUp},
                        {SDL_SCANCODE_PAGEDOWN, Key::PageDown},
                        {SDL_SCANCODE_UP, Key::Up},
                        {SDL_SCANCODE_DOWN, Key::Down},
                        {SDL_SCANCODE_LEFT, Key::Left},
                        {SDL_SCANCODE_RIGHT, Key::Right}}) {
    // The ASSERT has to come before *k, since reading an empty optional is undefined.
    auto k = SdlInput::keyFor(c.code);
    ASSERT_TRUE(k.has_value()) << SDL_GetScancodeName(c.code);
    EXPECT_EQ(*k, c.key) << SDL_GetScancodeName(c.code);
  }
  EXPECT_FALSE(SdlInput::keyFor(SDL_SCANCODE_F5).has_value());
}

TEST_F(SdlInputTest, MousePositionIsInPixelsFromTheBottomLeft) {
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = 100;
  move.motion.y = 60;
  apply(move);
  input.beginFrame(0.016f);
  // Two pixels a unit: x 100 becomes 200, y 60 becomes 120 from the top, and so 600 from the
  // bottom.
  EXPECT_EQ(input.mousePosition(), Vec2(200, 720 - 120));
  move.motion.x = 110;
  move.motion.y = 50;
  apply(move);
  input.beginFrame(0.016f);
  // The pointer went 10 units right and 10 up, which is 20 pixels on each axis. Moving up lowers
  // SDL's y but gives a positive Mouse Y.
  EXPECT_FLOAT_EQ(input.axis("Mouse X"), 20 * input.mouseSensitivity);
  EXPECT_FLOAT_EQ(input.axis("Mouse Y"), 20 * input.mouseSensitivity);

  // Buttons 0 left, 1 right, 2 middle; the press lands where the event says.
  apply(mouseButton(SDL_BUTTON_RIGHT, true, 320, 180));
  input.beginFrame(0.016f);
  EXPECT_TRUE(input.mouseButtonDown(1));
  EXPECT_FALSE(input.mouseButton(0));
  EXPECT_EQ(input.mousePosition(), Vec2(640, 360));
  apply(mouseButton(SDL_BUTTON_MIDDLE, true, 320, 180));
  apply(mouseButton(SDL_BUTTON_LEFT, true, 320, 180));
  input.beginFrame(0.016f);
  EXPECT_TRUE(input.mouseButton(2));
  EXPECT_TRUE(input.mouseButton(0));
}

TEST_F(SdlInputTest, WheelNotchesAreTenthsAndFlippedWheelsAreTurnedBack) {
  SDL_Event w{};
  w.type = SDL_MOUSEWHEEL;
  // Both the whole and the precise amount are set, so the event means two notches whichever is
  // read.
  w.wheel.y = 2;
  w.wheel.preciseY = 2;
  apply(w);
  input.beginFrame(0.016f);
  EXPECT_FLOAT_EQ(input.axis("Mouse ScrollWheel"), 0.2f);
  w.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  apply(w);
  input.beginFrame(0.016f);
  // The result is -0.2 and not 0, so the first frame's scroll was not carried into this one.
  EXPECT_FLOAT_EQ(input.axis("Mouse ScrollWheel"), -0.2f);
}

TEST_F(SdlInputTest, ControllerButtonsAndAxesBecomeThePadsOwn) {
  input.postPadConnected(true);  // as the first controller's arrival does
  SDL_Event b{};
  b.type = SDL_CONTROLLERBUTTONDOWN;
  b.cbutton.button = SDL_CONTROLLER_BUTTON_DPAD_LEFT;
  apply(b);
  b.cbutton.button = SDL_CONTROLLER_BUTTON_LEFTSHOULDER;  // not one the game reads
  apply(b);
  SDL_Event a{};
  a.type = SDL_CONTROLLERAXISMOTION;
  a.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
  a.caxis.value = -32768;
  apply(a);
  a.caxis.axis = SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
  a.caxis.value = 16384;
  apply(a);
  input.beginFrame(0.016f);
  EXPECT_TRUE(input.padButton(platform::PadButton::DpLeft));
  EXPECT_FLOAT_EQ(input.padAxis(platform::PadAxis::LeftX), -1);
  // 16384 / 32767 is about 0.500015, hence the tolerance instead of an exact match.
  EXPECT_NEAR(input.padAxis(platform::PadAxis::RightTrigger), 0.5f, 1e-4);
  b.type = SDL_CONTROLLERBUTTONUP;
  b.cbutton.button = SDL_CONTROLLER_BUTTON_DPAD_LEFT;
  apply(b);
  input.beginFrame(0.016f);
  EXPECT_FALSE(input.padButton(platform::PadButton::DpLeft));
  // A removal of a controller it never opened changes nothing.
  SDL_Event gone{};
  gone.type = SDL_CONTROLLERDEVICEREMOVED;
  gone.cdevice.which = 42;
  apply(gone);
  input.beginFrame(0.016f);
  EXPECT_TRUE(input.padConnected());
}

TEST(SdlInputSensor, RollOfALandscapeDeviceFromItsGravity) {
  struct Case {
    float x, y, roll;
  };
  // The rows fit -atan2(y, |x|) in degrees: gravity along x either way is level, 6.94 on both axes
  // is 45 degrees, and no gravity at all gives 0.
  for (const Case c : {Case{9.81f, 0, 0}, Case{-9.81f, 0, 0}, Case{6.94f, 6.94f, -45}, Case{6.94f, -6.94f, 45},
                       Case{0, 9.81f, -90}, Case{0, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    EXPECT_NEAR(SdlInput::rollFromGravity(c.x, c.y), c.roll, 0.01f);
  }
  EXPECT_FLOAT_EQ(SdlInput::padAxisValue(32767), 1);
  // The negative range is one longer than the positive: -32768 / 32767 would be about -1.00003,
  // which this comparison would reject.
  EXPECT_FLOAT_EQ(SdlInput::padAxisValue(-32768), -1);
  EXPECT_FLOAT_EQ(SdlInput::padAxisValue(0), 0);
}

TEST_F(SdlInputTest, EachFingerIsItsOwnTouchWithPositionDeltaAndPhase) {
  apply(fingerEvent(SDL_FINGERDOWN, 501, 0.25f, 0.5f));
  apply(fingerEvent(SDL_FINGERDOWN, 502, 0.75f, 0.25f));
  input.beginFrame(0.016f);
  ASSERT_EQ(input.touchCount(), 2);
  // Ids count from 0 in order of arrival and are not SDL's 501 and 502.
  EXPECT_EQ(input.touches()[0].fingerId, 0);
  EXPECT_EQ(input.touches()[1].fingerId, 1);
  EXPECT_EQ(input.touches()[0].position, Vec2(320, 360));
  // 0.75 of 1280 is 960; 0.25 of 720 is 180 from the top, so 540 from the bottom.
  EXPECT_EQ(input.touches()[1].position, Vec2(960, 540));
  EXPECT_EQ(input.touches()[0].phase, TouchPhase::Began);

  apply(fingerEvent(SDL_FINGERMOTION, 502, 0.80f, 0.25f));
  apply(fingerEvent(SDL_FINGERUP, 501, 0.25f, 0.5f));
  input.beginFrame(0.016f);
  // A lifted finger stays in the list for one frame as Ended, so its end can be seen.
  EXPECT_EQ(input.touches()[0].phase, TouchPhase::Ended);
  EXPECT_EQ(input.touches()[1].phase, TouchPhase::Moved);
  // From 0.75 to 0.80 of 1280 pixels is 960 to 1024.
  EXPECT_NEAR(input.touches()[1].deltaPosition.x, 64, 1e-3);

  // A new finger takes the smallest free id; the one still down keeps its own.
  apply(fingerEvent(SDL_FINGERDOWN, 503, 0.5f, 0.5f));
  input.beginFrame(0.016f);
  ASSERT_EQ(input.touchCount(), 2);
  // The list keeps the older touch first, so an index is not a finger id.
  EXPECT_EQ(input.touches()[0].fingerId, 1);
  EXPECT_EQ(input.touches()[1].fingerId, 0);
  // Motion of a finger that is not down is dropped.
  apply(fingerEvent(SDL_FINGERMOTION, 999, 0.1f, 0.1f));
  input.beginFrame(0.016f);
  EXPECT_EQ(input.touchCount(), 2);
}

TEST_F(SdlInputTest, MouseEventsMadeUpFromTouchesAreIgnored) {
  // SDL can also send a touch as a mouse event marked SDL_TOUCH_MOUSEID; taking both would make
  // one tap a finger and a click.
  apply(mouseButton(SDL_BUTTON_LEFT, true, 10, 10, SDL_TOUCH_MOUSEID));
  input.beginFrame(0.016f);
  EXPECT_FALSE(input.mouseButton(0));
}

TEST_F(SdlInputTest, WithoutInputTheWindowStillReportsCloseAndResize) {
  apply(keyEvent(SDL_SCANCODE_W, true), false);
  apply(fingerEvent(SDL_FINGERDOWN, 1, 0.5f, 0.5f), false);
  SDL_Event resize{};
  resize.type = SDL_WINDOWEVENT;
  resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  apply(resize, false);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  apply(quit, false);
  input.beginFrame(0.016f);
  EXPECT_FALSE(input.key(Key::W));
  EXPECT_EQ(input.touchCount(), 0);
  EXPECT_TRUE(outcome.resized);
  EXPECT_TRUE(outcome.quit);
}

TEST_F(SdlInputTest, LosingFocusReleasesEverything) {
  apply(keyEvent(SDL_SCANCODE_D, true));
  apply(fingerEvent(SDL_FINGERDOWN, 1, 0.5f, 0.5f));
  // This frame makes the key and the finger established, so that the loss of focus shows as a
  // release in the next one.
  input.beginFrame(0.016f);
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  apply(focus);
  input.beginFrame(0.016f);
  EXPECT_FALSE(input.key(Key::D));
  EXPECT_TRUE(input.keyUp(Key::D));
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(input.touches()[0].phase, TouchPhase::Ended);
  // The adapter's own record of fingers is emptied too, although Input still shows the touch as
  // Ended.
  EXPECT_EQ(sdl.fingersDown(), 0u);
}

TEST_F(SdlInputTest, GoingToTheBackgroundAndBackIsReportedAndLiftsTheFingers) {
  SDL_Event leave{};
  leave.type = SDL_APP_WILLENTERBACKGROUND;
  SDL_Event back{};
  back.type = SDL_APP_DIDENTERFOREGROUND;
  // A scripted run (no window input) ignores what the window's system does.
  apply(leave, false);
  // Three states: empty when nothing was reported, true on leaving, false on coming back.
  EXPECT_FALSE(outcome.background.has_value());

  apply(fingerEvent(SDL_FINGERDOWN, 1, 0.5f, 0.5f));
  apply(keyEvent(SDL_SCANCODE_W, true));
  input.beginFrame(0.016f);
  apply(leave);
  ASSERT_TRUE(outcome.background.has_value());
  EXPECT_TRUE(*outcome.background);
  input.beginFrame(0.016f);
  EXPECT_FALSE(input.key(Key::W));
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(input.touches()[0].phase, TouchPhase::Ended);
  EXPECT_EQ(sdl.fingersDown(), 0u);

  apply(back);
  ASSERT_TRUE(outcome.background.has_value());
  // outcome still held true from the leave, so the return has to overwrite it.
  EXPECT_FALSE(*outcome.background);
}

TEST(FrameClock, RealTimeWithCapsAfterStalls) {
  platform::FrameClock clock;
  clock.maxFrameDelta = 0.25f;
  clock.maxStepsPerFrame = 5;
  struct Case {
    double now;
    float timeScale;
    float want;
    const char* what;
  };
  // One clock runs through the rows in order, so each result depends on the time in the row
  // before. The step limit is in game time: 5 * 0.02 / timeScale gives 0.1 s at full speed and 0.2
  // s at half. At 0.001 it would be 100 s, so for the 1.8 s gap maxFrameDelta decides, 0.25.
  const Case cases[] = {
      {10.0, 1, 0.0f, "the first tick starts the clock"},
      {10.016, 1, 0.016f, "an ordinary frame"},
      {12.0, 1, 0.1f, "a stall: no more than five 0.02 s steps"},
      {12.2, 0.5f, 0.2f, "at half speed 0.2 s is five steps"},
      {14.0, 0.001f, 0.25f, "paused: the stall cap"},
      {13.0, 1, 0.0f, "a clock that went back"},
      {13.0, 1, 0.0f, "a clock that stood still"},
  };
  for (const Case& c : cases) EXPECT_NEAR(clock.tick(c.now, 0.02f, c.timeScale), c.want, 1e-5) << c.what;
}

}  // namespace

}  // namespace sdlinputtest
