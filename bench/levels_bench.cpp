// The driving bot on every level, headless, vehicle 0, 0.02 s frames: the
// game seconds to the level's decision, the obstacle hits, and how many game
// seconds a wall second runs (scene load with its course included).
//
//   BM_LevelBotRun/n     level n alone (one run: the run is deterministic)
//   BM_AllLevelsBotRun   levels 1 ... 35 one after the other, on one game
//   BM_LevelSceneLoad/n  loading the level scene on level n, to its first frame
//   BM_LevelHeadlessStep/n  one headless frame of the bot's run on level n:
//                        at 0.02 s frames, one fixed step of the physics
//                        world with everything else the frame does (compare
//                        with BM_WheelColliderVehicle, the vehicle alone)
//
// A level that is not won fails the benchmark instead of reporting a time.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "BotGame.h"
#include "app/Game.h"
#include "bot/Autopilot.h"
#include "course/CourseParams.h"
#include "level/Player.h"
#include "platform/Engine.h"
#include "platform/SceneObject.h"
#include "platform/SettingsStore.h"
#include "state/Keys.h"

namespace {

using benchbot::BotGame;
using benchbot::LevelResult;

double secondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_LevelBotRun(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  BotGame game;
  if (!game.started()) return state.SkipWithError("the game did not start");
  LevelResult r;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    r = game.drive(level);
    state.SetIterationTime(secondsSince(t0));
    if (!r.won) return state.SkipWithError("the bot did not win the level");
  }
  state.counters["game_s"] = r.gameSeconds;
  state.counters["hits"] = r.hits;
  state.counters["game_s_per_s"] =
      benchmark::Counter(r.gameSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LevelBotRun)
    ->DenseRange(1, course::kLevelCount)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_AllLevelsBotRun(benchmark::State& state) {
  BotGame game;
  if (!game.started()) return state.SkipWithError("the game did not start");
  double gameSeconds = 0;
  int hits = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int level = 1; level <= course::kLevelCount; ++level) {
      const LevelResult r = game.drive(level);
      if (!r.won) return state.SkipWithError("the bot did not win a level");
      gameSeconds += r.gameSeconds;
      hits += r.hits;
    }
    state.SetIterationTime(secondsSince(t0));
  }
  state.counters["game_s"] = gameSeconds / static_cast<double>(state.iterations());
  state.counters["hits"] = hits / static_cast<double>(state.iterations());
  state.counters["game_s_per_s"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AllLevelsBotRun)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Loading the level scene: its 35 level roots, the stored level's course
// generated and built as its root activates, the five vehicles, the HUD, the
// cameras, to the end of the first frame.
void BM_LevelSceneLoad(benchmark::State& state) {
  BotGame game;
  if (!game.started()) return state.SkipWithError("the game did not start");
  platform::Engine& engine = game.game().engine();
  engine.settings().setInt(keys::LevelNumber, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    if (!engine.loadSceneNow("extra")) return state.SkipWithError("no level scene");
    game.game().frame();
  }
}
BENCHMARK(BM_LevelSceneLoad)->ArgName("level")->Arg(1)->Arg(18)->Arg(35)->Unit(benchmark::kMillisecond);

// Headless frames of the bot's run at 0.02 s: one fixed step each. The
// first 3 s (the vehicle setting off) are not timed, then the same 1500
// frames on every build. The vehicle must have driven at least 50 m by then,
// and the level must still be undecided, or the benchmark fails.
void BM_LevelHeadlessStep(benchmark::State& state) {
  BotGame game;
  if (!game.started()) return state.SkipWithError("the game did not start");
  Player* player = game.load(static_cast<int>(state.range(0)));
  if (!player) return state.SkipWithError("no level scene");
  const platform::SceneObject& vehicle = player->object();
  for (int i = 0; i < 150; ++i) game.game().frame();
  const platform::Vec3 start = vehicle.position();
  for (auto _ : state) game.game().frame();
  if (game.game().engine().sceneName() != "extra" || player->decided())
    return state.SkipWithError("the level ended while timed");
  const float driven = glm::length(vehicle.position() - start);
  if (!(driven >= 50)) return state.SkipWithError("the vehicle did not drive");
  state.counters["driven_m"] = driven;
}
BENCHMARK(BM_LevelHeadlessStep)->ArgName("level")->Arg(1)->Arg(32)->Iterations(1500)->Unit(benchmark::kMicrosecond);

}  // namespace
