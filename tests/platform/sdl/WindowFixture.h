#pragma once

// Renderer tests run the game in a real window with a real GL context and no
// display at all: SDL's offscreen driver on Mesa's llvmpipe. Where not even
// that can be had, they skip and say why.

#include <gtest/gtest.h>
#include <unistd.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/Game.h"
#include "platform/Engine.h"
#include "platform/Handlers.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/render/Picture.h"
#include "platform/sdl/SdlBackend.h"
#include "platform/sdl/SdlWindow.h"
#include "platform/ui/Ui.h"
#include "support/TestDir.h"

namespace sdltest {

// SDL_VIDEODRIVER=offscreen while it lives, the old value after: the variable
// is read when the window opens, and must not reach programs that tests of
// the headless binary start later.
class ScopedOffscreen {
 public:
  ScopedOffscreen() {
    if (const char* v = std::getenv("SDL_VIDEODRIVER")) old_ = v;
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  }
  ~ScopedOffscreen() {
    if (old_)
      ::setenv("SDL_VIDEODRIVER", old_->c_str(), 1);
    else
      ::unsetenv("SDL_VIDEODRIVER");
  }
  ScopedOffscreen(const ScopedOffscreen&) = delete;
  ScopedOffscreen& operator=(const ScopedOffscreen&) = delete;

 private:
  std::optional<std::string> old_;
};

// Whether an offscreen GL context (ES 3.0 or 3.3 core) can be had at all,
// tried once per process; why not in `why`.
inline bool glAvailable(bool gles, std::string& why) {
  static std::optional<std::string> failure[2];
  static bool tried[2] = {false, false};
  const int i = gles ? 1 : 0;
  if (!tried[i]) {
    tried[i] = true;
    ScopedOffscreen offscreen;
    platform::SdlWindow window;
    platform::WindowOptions options;
    options.gles = gles;
    std::string reason;
    if (!window.open(options, reason))
      failure[i] = reason;
    else if (window.gles() != gles)
      failure[i] = std::string("the driver gives no ") + (gles ? "OpenGL ES 3.0" : "OpenGL 3.3 core") + " context";
  }
  if (failure[i]) why = *failure[i];
  return !failure[i];
}

// Counts the calls of its handlers "Hit" and "HitWith" (the argument kept).
class HitCounter : public platform::Behaviour {
  OFFROAD_CLASS(HitCounter)

 public:
  const platform::HandlerTable* handlerTable() const override {
    static const platform::HandlerTable table =
        platform::HandlerTable().add("Hit", &HitCounter::hit).add("HitWith", &HitCounter::hitWith);
    return &table;
  }
  void hit() { ++hits; }
  void hitWith(int a) {
    ++hits;
    last = a;
  }
  int hits = 0;
  int last = -1;
};

// The game, started in an offscreen window.
class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!glAvailable(gles_, why)) GTEST_SKIP() << "no OpenGL context can be created here: " << why;
    GameOptions options;
    options.headless = false;
    options.dataDir = dir_.path();
    options.logToStdout = false;
    options.vsync = false;
    options.gles = gles_;
    options.screen = screen_;
    ScopedOffscreen offscreen;
    game_ = std::make_unique<Game>(options);
    ASSERT_TRUE(game_->start()) << game_->windowError();
    ASSERT_TRUE(game_->windowed());
  }
  void TearDown() override { game_.reset(); }

  platform::Engine& engine() { return game_->engine(); }
  platform::SdlBackend& window() { return *game_->window(); }
  platform::GlRenderer& renderer() { return *game_->window()->renderer(); }

  // Loads a scene built here, at once.
  void load(const std::string& name, platform::SceneBuilder builder) {
    engine().registerScene(name, std::move(builder));
    ASSERT_TRUE(engine().loadSceneNow(name));
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) game_->frame();
  }
  // One frame, then the picture of it. With OFFROAD_TEST_PICTURES naming a
  // folder, each picture is also saved there to be looked at.
  platform::Picture shot() {
    game_->frame();
    platform::Picture p;
    EXPECT_TRUE(renderer().capture(p));
    if (const char* keep = std::getenv("OFFROAD_TEST_PICTURES")) {
      std::string why;
      const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
      platform::writePng(p,
                         std::filesystem::path(keep) / (std::string(info->test_suite_name()) + "." + info->name() +
                                                        "-" + std::to_string(shots_++) + ".png"),
                         why);
    }
    return p;
  }

  // Window coordinates (y down) of a screen point (y up).
  SDL_Point toWindow(platform::Vec2 screen) const {
    const platform::Vec2 w = game_->window()->window().windowSize();
    const platform::Vec2 d = game_->window()->window().drawableSize();
    return {static_cast<int>(screen.x * w.x / d.x), static_cast<int>((d.y - screen.y) * w.y / d.y)};
  }
  void pushMouse(platform::Vec2 screen, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.which = 0;
    const SDL_Point p = toWindow(screen);
    e.button.x = p.x;
    e.button.y = p.y;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  void pushFinger(SDL_FingerID finger, platform::Vec2 screen, Uint32 type) {
    const platform::Vec2 d = game_->window()->window().drawableSize();
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = finger;
    e.tfinger.x = screen.x / d.x;
    e.tfinger.y = 1.0f - screen.y / d.y;
    e.tfinger.pressure = 1;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }

  bool gles_ = false;
  int shots_ = 0;
  platform::Vec2 screen_{1280, 720};
  testsupport::TestDir dir_{"sdl", false};
  std::unique_ptr<Game> game_;
};

// Channel-wise closeness of a pixel to a colour given 0 ... 1.
inline bool near(glm::u8vec4 px, glm::vec3 want, int tolerance) {
  for (int c = 0; c < 3; ++c)
    if (std::abs(static_cast<int>(px[c]) - static_cast<int>(std::lround(want[c] * 255.0f))) > tolerance) return false;
  return true;
}

inline std::string show(glm::u8vec4 px) {
  return "(" + std::to_string(px.r) + ", " + std::to_string(px.g) + ", " + std::to_string(px.b) + ")";
}

}  // namespace sdltest
