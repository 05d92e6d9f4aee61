// The mouse commands on the proving ground: a drag in the middle of the
// screen turns the orbit camera, wheel steps bring it closer, and a pointer
// moved with no button held leaves it be.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "app/Game.h"
#include "app/ScenarioRunner.h"
#include "camera/JSOrbitCamera.h"
#include "platform/Engine.h"

namespace scenarioorbittest {

namespace {

struct ProvingOrbit : ::testing::Test {
  std::filesystem::path dir;
  std::unique_ptr<Game> game;
  std::ostringstream out;
  std::unique_ptr<ScenarioRunner> runner;

  ProvingOrbit() {
    dir = std::filesystem::temp_directory_path() / ("offroad-orbit-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    GameOptions o;
    o.headless = true;
    o.dataDir = dir;
    o.logToStdout = false;
    o.scene = "proving";
    game = std::make_unique<Game>(o);
    EXPECT_TRUE(game->start());
    runner = std::make_unique<ScenarioRunner>(*game, out);
  }
  ~ProvingOrbit() override {
    runner.reset();
    game.reset();
    std::filesystem::remove_all(dir);
  }
  int run(const std::string& script) { return runner->runText(script); }
};

TEST_F(ProvingOrbit, DragTurnsWheelZoomsPointerAloneDoesNot) {
  ASSERT_EQ(run("run 1\ntap CameraButton\nframes 2\n"), 0) << out.str();
  auto* orbit = dynamic_cast<JSOrbitCamera*>(game->engine().findFirstByClass("JSOrbitCamera"));
  ASSERT_NE(orbit, nullptr);
  const float yaw = orbit->yawForTests(), pitch = orbit->pitchForTests();

  // The 1280 x 720 screen's middle area is x 448 ... 832, y 252 ... 468.
  ASSERT_EQ(run("pointer 500 300\nframes 2\npointer 700 400\nframes 2\n"), 0) << out.str();
  EXPECT_EQ(orbit->yawForTests(), yaw) << "no button held";

  // 100 pixels to the right over 0.25 s: 10 "Mouse X" units at 0.1 a pixel,
  // 5 degrees each.
  ASSERT_EQ(run("drag 640 360 740 360 0.25\n"), 0) << out.str();
  EXPECT_NEAR(orbit->yawForTests(), yaw + 50, 1e-3);
  EXPECT_NEAR(orbit->pitchForTests(), pitch, 1e-3);
  // Downwards tilts it up.
  ASSERT_EQ(run("drag 640 400 640 380 0.1\n"), 0) << out.str();
  EXPECT_NEAR(orbit->pitchForTests(), pitch + 10, 1e-3);

  // Two notches forwards: 0.2 wheel units, 10 m each, closer after the zoom's 0.5 s.
  const float distance = orbit->distance;
  ASSERT_EQ(run("wheel 2\nrun 1\n"), 0) << out.str();
  EXPECT_NEAR(orbit->distance, distance - 2, 1e-4);
  ASSERT_EQ(run("wheel -1\nrun 1\n"), 0) << out.str();
  EXPECT_NEAR(orbit->distance, distance - 1, 1e-4);
}

}  // namespace

}  // namespace scenarioorbittest
