// Whole-game benchmarks, headless (no window, the null sound output): what a
// scenario run or a test of the real game pays per frame and to start.
//
//   BM_HeadlessStart             from creating the game to the end of its first
//                                frame on the proving ground (store, log, scenes,
//                                sound bank, vehicles, physics world)
//   BM_ProvingGroundDriveFrame   one 1/60 s frame of the Scout on the proving
//                                ground: full throttle from the driving panel for
//                                4 s, then the brake for 1 s; the scene is loaded
//                                again (untimed) after each such drive
//
// After the loop the drive checks that the vehicle drove at least 10 m, so a scene that did
// nothing fails instead of reporting a fast frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "app/Game.h"
#include "app/ScenarioRunner.h"
#include "platform/Engine.h"
#include "platform/SceneObject.h"

namespace {

struct DataDir {
  std::filesystem::path path;
  explicit DataDir(const std::string& name)
      : path(std::filesystem::temp_directory_path() / ("offroad-game-bench-" + name)) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  ~DataDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

std::unique_ptr<Game> startProvingGround(const DataDir& dir) {
  GameOptions o;
  o.headless = true;
  o.dataDir = dir.path;
  o.logToStdout = false;
  o.scene = "proving";
  auto game = std::make_unique<Game>(o);
  if (!game->start()) return nullptr;
  return game;
}

void BM_HeadlessStart(benchmark::State& state) {
  const DataDir dir("start");
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    auto game = startProvingGround(dir);
    if (!game) return state.SkipWithError("the game did not start");
    game->frame();
    const auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    game.reset();
  }
}
BENCHMARK(BM_HeadlessStart)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_ProvingGroundDriveFrame(benchmark::State& state) {
  const DataDir dir("drive");
  auto game = startProvingGround(dir);
  if (!game) return state.SkipWithError("the game did not start");
  constexpr int kThrottleFrames = 240, kBrakeFrames = 60;
  // One runner for the whole drive: it holds the pointers it pressed.
  std::ostringstream out;
  ScenarioRunner runner(*game, out);
  auto script = [&](const std::string& text) { return runner.runText(text) == 0; };
  int frame = 0;
  double travelled = 0;
  platform::Vec3 from{0};
  auto truck = [&]() -> platform::SceneObject* {
    auto found = game->engine().findObjects("Truck[0]");
    return found.empty() ? nullptr : found.front();
  };
  auto begin = [&] {
    if (!script("expect scene proving\nrun 0.5\npress accelerateButton\n"))
      state.SkipWithError("the drive could not start");
    if (auto* t = truck()) from = t->position();
    frame = 0;
  };
  begin();
  for (auto _ : state) {
    game->frame();
    if (++frame == kThrottleFrames && !script("release accelerateButton\npress brakeButton\n"))
      state.SkipWithError("the brake could not be pressed");
    if (frame == kThrottleFrames + kBrakeFrames) {
      state.PauseTiming();
      if (auto* t = truck()) travelled += glm::length(t->position() - from);
      script("release brakeButton\n");
      game->engine().loadSceneNow("proving");
      begin();
      state.ResumeTiming();
    }
  }
  // A short run (the first estimate) finishes its drive untimed, so the check
  // below always sees a whole throttle stretch.
  if (frame > 0) {
    while (frame < kThrottleFrames) {
      game->frame();
      ++frame;
    }
    if (auto* t = truck()) travelled += glm::length(t->position() - from);
  }
  if (!(travelled > 10)) state.SkipWithError("the vehicle did not drive");
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ProvingGroundDriveFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
