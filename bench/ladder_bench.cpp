// The vehicle ladder on the courses: the driving bot on every level with
// every garage vehicle, headless, 0.02 s frames, in the real level scene
// (the way `--headless --autopilot --scene extra` plays it, with the stored
// "player" set to the vehicle).
//
//   BM_VehicleLadderLevels/vehicle:v   levels 1 ... 35 with vehicle v: the
//                                      game seconds to each win, printed as
//                                      one "level n vehicle v: t s, h hits"
//                                      line each, and their mean and worst
//
// Every level is driven; any not won inside the countdown (printed as -1.00 s)
// fails the benchmark once all are done.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Game.h"
#include "bot/Autopilot.h"
#include "course/CourseParams.h"
#include "level/Player.h"
#include "platform/Engine.h"
#include "platform/SceneObject.h"
#include "platform/SettingsStore.h"
#include "state/Catalogue.h"
#include "state/Keys.h"
#include "vehicle/VehicleLadder.h"

namespace {

constexpr float kFrameDt = 0.02f;
constexpr double kCountdown = 160;

// Game seconds from the load to the win of `level` with `vehicle`, or -1;
// `hits` gets the obstacles hit.
double driveLevel(Game& game, int level, int vehicle, int& hits) {
  platform::Engine& engine = game.engine();
  engine.settings().setInt(keys::LevelNumber, level);
  engine.settings().setInt(keys::gameplaystart, 1);
  engine.settings().setInt(keys::player, vehicle);
  hits = 0;
  if (!engine.loadSceneNow("extra")) return -1;
  auto found = engine.findObjects("Autopilot");
  if (found.size() != 1) return -1;
  Player* player = found[0]->get<Autopilot>()->vehicle->get<Player>();
  double clock = 0;
  float health = Player::kStartHealth;
  while (clock < kCountdown + 5 && !player->decided()) {
    game.frame();
    clock += kFrameDt;
    if (engine.sceneName() != "extra") return -1;  // the countdown ran out
    health = player->healthForTests();
  }
  hits = static_cast<int>(std::lround((Player::kStartHealth - health) / Player::kDamagePerHit));
  for (int k = 0; k < 200 && engine.sceneName() != "Ending"; ++k) game.frame();
  return engine.sceneName() == "Ending" && Player::winlose == 1 ? clock : -1;
}

void BM_VehicleLadderLevels(benchmark::State& state) {
  const int vehicle = static_cast<int>(state.range(0));
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("offroad-ladder-bench-" + std::to_string(vehicle));
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  GameOptions o;
  o.headless = true;
  o.dataDir = dir;
  o.logToStdout = false;
  o.frameDt = kFrameDt;
  o.scene = "extra";
  o.play.autopilot = true;
  auto game = std::make_unique<Game>(o);
  if (!game->start()) return state.SkipWithError("the game did not start");
  std::vector<float> times;
  int allHits = 0, lost = 0;
  for (auto _ : state) {
    times.clear();
    for (int level = 1; level <= course::kLevelCount; ++level) {
      int hits = 0;
      const double t = driveLevel(*game, level, vehicle, hits);
      std::printf("level %d vehicle %d: %.2f s, %d hits\n", level, vehicle, t, hits);
      if (t < 0) ++lost;
      times.push_back(static_cast<float>(t));
      allHits += hits;
    }
  }
  game.reset();
  std::filesystem::remove_all(dir, ec);
  if (lost > 0) {
    const std::string why = std::to_string(lost) + " levels not won";
    return state.SkipWithError(why.c_str());
  }
  state.counters["mean_s"] = ladder::meanTime(times);
  state.counters["worst_s"] = ladder::worstTime(times);
  state.counters["hits"] = allHits;
}
BENCHMARK(BM_VehicleLadderLevels)
    ->ArgName("vehicle")
    ->DenseRange(0, catalogue::kVehicleCount - 1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
