// The same frame of the game drawn in an OpenGL 3.3 core context and in an
// OpenGL ES 3.0 one (a phone's): the two pictures match within a small
// tolerance, screen by screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "WindowFixture.h"
#include "state/Keys.h"

namespace glesrenderertest {

namespace {

namespace fs = std::filesystem;
using platform::Picture;

// How far two pictures of one size are apart, channel by channel (RGB).
struct PictureDifference {
  int largest = 0;        // of any channel of any pixel, 0 ... 255
  double mean = 0;        // over every channel of every pixel
  double shareOver8 = 0;  // of the pixels with a channel more than 8 apart
};

PictureDifference difference(const Picture& a, const Picture& b) {
  PictureDifference d;
  long long sum = 0, over = 0;
  const long long pixels = static_cast<long long>(a.width) * a.height;
  for (long long i = 0; i < pixels; ++i) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) {
      const int delta = std::abs(static_cast<int>(a.rgba[i * 4 + c]) - static_cast<int>(b.rgba[i * 4 + c]));
      sum += delta;
      worst = std::max(worst, delta);
    }
    d.largest = std::max(d.largest, worst);
    if (worst > 8) ++over;
  }
  d.mean = static_cast<double>(sum) / static_cast<double>(pixels * 3);
  d.shareOver8 = static_cast<double>(over) / static_cast<double>(pixels);
  return d;
}

class GlesRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    for (bool gles : {false, true})
      if (!sdltest::glAvailable(gles, why)) GTEST_SKIP() << "no OpenGL context can be created here: " << why;
  }

  // The picture of `frames` frames of the game started in `scene`, in an
  // offscreen window with a context of the kind asked for; the context's
  // log line in `graphics`. Scripted (no window input, no network), on a
  // fresh store, so both contexts see the same frames.
  Picture frameOn(bool gles, const std::string& scene, int level, int frames, std::string& graphics) {
    GameOptions options;
    options.headless = false;
    options.dataDir = dir_.path() / (scene + (gles ? "-es3" : "-core33"));
    options.logToStdout = false;
    options.vsync = false;
    options.gles = gles;
    options.windowInput = false;
    options.scene = scene;
    options.level = level;
    Picture picture;
    sdltest::ScopedOffscreen offscreen;
    Game game(options);
    if (!game.start()) {
      ADD_FAILURE() << game.windowError();
      return picture;
    }
    EXPECT_EQ(game.window()->window().gles(), gles);
    graphics = game.window()->window().description();
    EXPECT_TRUE(game.log().contains("graphics: " + graphics));
    for (int i = 0; i < frames; ++i) game.frame();
    EXPECT_TRUE(game.window()->captureScreen(picture));
    if (const char* keep = std::getenv("OFFROAD_TEST_PICTURES")) {
      std::string why;
      platform::writePng(
          picture,
          fs::path(keep) / ("GlesRendererTest." + scene + std::to_string(level) + (gles ? "-es3" : "-core33") + ".png"),
          why);
    }
    return picture;
  }

  testsupport::TestDir dir_{"gles", false};
};

TEST_F(GlesRendererTest, EachScreenLooksTheSameOnOpenGlEs3AsOnOpenGl33) {
  struct Case {
    std::string scene;
    int level;
    int frames;  // long enough for the screen to settle: a level's course built, its HUD up
  };
  // The boot screen (UI and glyphs), the menu (the garage's vehicle under its
  // lights, and the pages' panels), a level by day, by night and in rain at
  // night (terrain, sky with clouds or stars, fog, the vehicle's lamps, rain,
  // the HUD) and the result screen.
  for (const Case& c : {Case{scenes::Boot, 0, 20}, Case{scenes::Menu, 1, 30}, Case{scenes::extra, 1, 90},
                        Case{scenes::extra, 4, 90}, Case{scenes::extra, 7, 90}, Case{scenes::Ending, 1, 30}}) {
    std::string core, es;
    const Picture a = frameOn(false, c.scene, c.level, c.frames, core);
    const Picture b = frameOn(true, c.scene, c.level, c.frames, es);
    ASSERT_FALSE(a.empty()) << c.scene;
    ASSERT_EQ(a.width, b.width) << c.scene;
    ASSERT_EQ(a.height, b.height) << c.scene;
    EXPECT_EQ(core.rfind("OpenGL ES", 0), std::string::npos) << core;
    EXPECT_EQ(es.rfind("OpenGL ES 3.", 0), 0u) << es;
    const PictureDifference d = difference(a, b);
    std::cout << "measured: " << c.scene << " level " << c.level << ", OpenGL 3.3 core against ES 3.0: largest "
              << d.largest << "/255, mean " << d.mean << "/255, pixels more than 8 apart " << d.shareOver8 * 100
              << " % (" << core << " | " << es << ")\n";
    // Measured on llvmpipe: at most 5/255 apart, a mean of under 0.005/255.
    EXPECT_LE(d.largest, 32) << c.scene << " level " << c.level;
    EXPECT_LE(d.mean, 0.05) << c.scene << " level " << c.level;
    EXPECT_LE(d.shareOver8, 0.0001) << c.scene << " level " << c.level;
  }
}

}  // namespace

}  // namespace glesrenderertest
