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

#include <cstdio>
#include <string>
#include <vector>

#include "BotGame.h"
#include "course/CourseParams.h"
#include "state/Catalogue.h"
#include "vehicle/VehicleLadder.h"

namespace {

void BM_VehicleLadderLevels(benchmark::State& state) {
  const int vehicle = static_cast<int>(state.range(0));
  benchbot::BotGame game("offroad-ladder-bench-" + std::to_string(vehicle));
  if (!game.started()) return state.SkipWithError("the game did not start");
  std::vector<float> times;
  int allHits = 0, lost = 0;
  for (auto _ : state) {
    times.clear();
    for (int level = 1; level <= course::kLevelCount; ++level) {
      const benchbot::LevelResult r = game.drive(level, vehicle);
      const double t = r.won ? r.gameSeconds : -1;
      std::printf("level %d vehicle %d: %.2f s, %d hits\n", level, vehicle, t, r.hits);
      if (t < 0) ++lost;
      times.push_back(static_cast<float>(t));
      allHits += r.hits;
    }
  }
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
