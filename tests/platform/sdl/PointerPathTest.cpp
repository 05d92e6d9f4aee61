// Buttons pressed through the window: SDL events in the window's queue, the
// backend's event pump, the engine's input and the UI event system.

#include "WindowFixture.h"
#include "content/UiKit.h"

namespace pointerpathtest {

namespace {

using platform::Button;
using platform::SceneObject;
using platform::Vec2;
using sdltest::HitCounter;

class PointerPathTest : public sdltest::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    load("Panel", [this](platform::Scene& s) {
      SceneObject& canvas = content::makeCanvas(s, "Canvas");
      counter = &canvas.add<HitCounter>();
      auto make = [&](const char* name, Vec2 at, int arg) {
        SceneObject& o = content::makeImage(canvas, name, {0.3f, 0.3f, 0.3f, 1});
        content::place(o, {0.5f, 0.5f}, at, {200, 160});
        auto& b = o.add<Button>();
        b.bind(*counter, "HitWith", arg);
        return &b;
      };
      gas = make("Gas", {400, -200}, 1);
      brake = make("Brake", {-400, -200}, 2);
    });
  }
  Vec2 centre(const Button* b) const { return platform::uiScreenRect(b->object()).center(); }

  HitCounter* counter = nullptr;
  Button* gas = nullptr;
  Button* brake = nullptr;
};

TEST_F(PointerPathTest, AMouseClickAndAFingerTapCallTheButtonsHandler) {
  pushMouse(centre(gas), true);
  frames(1);
  EXPECT_TRUE(gas->isPressed());
  EXPECT_EQ(counter->hits, 0);
  pushMouse(centre(gas), false);
  frames(1);
  EXPECT_EQ(counter->hits, 1);
  EXPECT_EQ(counter->last, 1);

  pushFinger(11, centre(brake), SDL_FINGERDOWN);
  frames(1);
  pushFinger(11, centre(brake), SDL_FINGERUP);
  frames(1);
  EXPECT_EQ(counter->hits, 2);
  EXPECT_EQ(counter->last, 2);

  // Down and up within one frame is a tap too.
  pushFinger(12, centre(gas), SDL_FINGERDOWN);
  pushFinger(12, centre(gas), SDL_FINGERUP);
  frames(1);
  EXPECT_EQ(counter->hits, 3);

  // Beside the buttons nothing happens; dragged off before lifting, no click.
  pushMouse({640, 600}, true);
  frames(1);
  pushMouse({640, 600}, false);
  frames(1);
  pushFinger(13, centre(gas), SDL_FINGERDOWN);
  frames(1);
  pushFinger(13, {640, 600}, SDL_FINGERMOTION);
  frames(1);
  pushFinger(13, {640, 600}, SDL_FINGERUP);
  frames(1);
  EXPECT_EQ(counter->hits, 3);
}

TEST_F(PointerPathTest, TwoFingersHoldTwoButtonsAtOnce) {
  pushFinger(21, centre(gas), SDL_FINGERDOWN);
  frames(1);
  pushFinger(22, centre(brake), SDL_FINGERDOWN);
  frames(3);
  EXPECT_TRUE(gas->isPressed());
  EXPECT_TRUE(brake->isPressed());
  EXPECT_EQ(engine().input().touchCount(), 2);
  EXPECT_EQ(counter->hits, 0);

  // The first finger lifts: its button clicks, the other stays held.
  pushFinger(21, centre(gas), SDL_FINGERUP);
  frames(1);
  EXPECT_FALSE(gas->isPressed());
  EXPECT_TRUE(brake->isPressed());
  EXPECT_EQ(counter->hits, 1);
  EXPECT_EQ(counter->last, 1);

  // A finger put down again while the other still holds takes the gas again.
  pushFinger(23, centre(gas), SDL_FINGERDOWN);
  frames(1);
  EXPECT_TRUE(gas->isPressed());
  EXPECT_TRUE(brake->isPressed());

  pushFinger(22, centre(brake), SDL_FINGERUP);
  pushFinger(23, centre(gas), SDL_FINGERUP);
  frames(1);
  EXPECT_FALSE(gas->isPressed());
  EXPECT_FALSE(brake->isPressed());
  EXPECT_EQ(counter->hits, 3);
}

TEST_F(PointerPathTest, AScriptedRunTakesNoInputFromItsWindow) {
  // As main has it for --script: the window's events do nothing, until the
  // window's input is on again.
  const int before = counter->hits;
  game_->setWindowInput(false);
  pushMouse(centre(gas), true);
  frames(1);
  pushMouse(centre(gas), false);
  frames(1);
  EXPECT_EQ(counter->hits, before);
  EXPECT_FALSE(gas->isPressed());
  game_->setWindowInput(true);
  pushMouse(centre(gas), true);
  frames(1);
  pushMouse(centre(gas), false);
  frames(1);
  EXPECT_EQ(counter->hits, before + 1);
}

}  // namespace

}  // namespace pointerpathtest
