// The quit and fullscreen keys: Escape quits at once; Page Up enters
// fullscreen at the display's resolution, remembering the window's size at
// that moment, and the next press goes back to it.

#include <vector>

#include "platform/Input.h"
#include "platform/render/GraphicsBackend.h"
#include "promo/JSExitApplication.h"
#include "support/EngineFixture.h"

namespace promotest::jsexitapplicationtest {
using namespace testsupport;
namespace {

// Records what is asked of the display and carries none of it out: setResolution leaves isFull as
// it was. The tests set the screen size and isFull by hand where they matter.
struct FakeDisplay : platform::GraphicsBackend {
  struct Call {
    int width, height;
    bool fullscreen;
    bool operator==(const Call&) const = default;
  };
  bool captureScreen(platform::Picture&) override { return false; }
  platform::Vec2 displayResolution() const override { return {1920, 1080}; }
  void setResolution(int width, int height, bool full) override { calls.push_back({width, height, full}); }
  bool fullscreen() const override { return isFull; }
  std::vector<Call> calls;
  bool isFull = false;
};
using Calls = std::vector<FakeDisplay::Call>;

class JSExitApplicationTest : public EngineFixture {
 protected:
  JSExitApplicationTest() {
    engine.setGraphics(&display);
    engine.setScreenSize({1280, 720});
    loadNow("Boot", [this](platform::Scene& s) { keys = &s.create("Keys").add<JSExitApplication>(); });
    frame();
  }
  // The display is destroyed before the engine in the base class, so the engine must let go of it
  // first.
  ~JSExitApplicationTest() override { engine.setGraphics(nullptr); }
  // Press and release get a frame each. The frame after the release lets the engine see the key
  // up, so a second tap counts as a new press.
  void tap(platform::Key k) {
    engine.input().postKey(k, true);
    frame();
    engine.input().postKey(k, false);
    frame();
  }
  FakeDisplay display;
  JSExitApplication* keys = nullptr;
};

TEST_F(JSExitApplicationTest, PageUpEntersFullscreenAndReturnsToTheSizeOfThatMoment) {
  display.isFull = true;              // already fullscreen: the first press still enters it
  engine.setScreenSize({1024, 600});  // the window changed size after the start
  tap(platform::Key::PageUp);
  EXPECT_TRUE(keys->isFullscreenForTests());
  // What a real switch to fullscreen would do to the screen size. The way back must therefore use
  // the remembered 1024 by 600, neither this size nor the 1280 by 720 of the start.
  engine.setScreenSize({1920, 1080});
  tap(platform::Key::PageUp);
  EXPECT_FALSE(keys->isFullscreenForTests());
  EXPECT_EQ(display.calls, (Calls{{1920, 1080, true}, {1024, 600, false}}));
  EXPECT_FALSE(engine.quitRequested());
}

TEST_F(JSExitApplicationTest, EscapeQuitsAndAPageUpInTheSameFrameStillToggles) {
  engine.input().postKey(platform::Key::Escape, true);
  engine.input().postKey(platform::Key::PageUp, true);
  frame();
  EXPECT_TRUE(engine.quitRequested());
  EXPECT_EQ(display.calls, (Calls{{1920, 1080, true}}));
}

TEST_F(JSExitApplicationTest, HeldKeysActOnceAndHeadlessTheToggleOnlyCounts) {
  engine.input().postKey(platform::Key::PageUp, true);
  frames(5);
  EXPECT_EQ(display.calls.size(), 1u) << "a key held down is one press";
  engine.setGraphics(nullptr);
  keys->ToggleFullscreen();
  // The first press had set the state to fullscreen. With no display the toggle still flips it
  // back, but no further resolution call is made.
  EXPECT_FALSE(keys->isFullscreenForTests());
  EXPECT_EQ(display.calls.size(), 1u);
}

}  // namespace
}  // namespace promotest::jsexitapplicationtest
