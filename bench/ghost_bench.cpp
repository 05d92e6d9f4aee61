// The size of a level's ghost: 160 s of the driving bot's poses at the
// physics rate (8000 steps of 0.02 s: the bot's runs of levels 35, 34, ...
// with vehicle 0, each from its start to its finish, joined until the
// steps are there), encoded as the game keeps it, against the same poses
// as raw floats (body position and rotation, per wheel its position, steer
// and spin: 27 floats a step).
//
//   BM_GhostSize160s   bytes of the stored text; its ratio to the raw floats;
//                      the time to encode and to decode it
//
// A level the bot does not finish fails the benchmark.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "BotGame.h"
#include "level/GhostRecord.h"
#include "level/GhostRecorder.h"
#include "level/Player.h"

namespace {

constexpr std::size_t kSteps = 8000;  // 160 s at 0.02 s

void BM_GhostSize160s(benchmark::State& state) {
  ghost::Record record;
  {
    benchbot::BotGame bot("offroad-ghost-bench");
    if (!bot.started()) {
      state.SkipWithError("the game did not start");
      return;
    }
    for (int level = 35; level >= 1 && record.frames.size() < kSteps; --level) {
      Player* player = bot.load(level, 0);
      if (!player || !player->recorder) {
        state.SkipWithError("no level scene with a recorder");
        return;
      }
      double clock = 0;
      while (clock < benchbot::kGiveUp && !player->decided()) {
        bot.game().frame();
        clock += benchbot::kFrameDt;
      }
      if (!player->recorder->stopped()) {
        state.SkipWithError(("level " + std::to_string(level) + " not finished").c_str());
        return;
      }
      const auto& frames = player->recorder->record().frames;
      record.frames.insert(record.frames.end(), frames.begin(), frames.end());
    }
  }
  record.frames.resize(kSteps);
  std::string text;
  double encodeSeconds = 0, decodeSeconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    text = ghost::encode(record);
    const auto t1 = std::chrono::steady_clock::now();
    const ghost::ReadResult read = ghost::decode(text);
    const auto t2 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(read.record.frames.data());
    if (read.status != ghost::ReadResult::Status::Ok) state.SkipWithError("the record does not read back");
    encodeSeconds += std::chrono::duration<double>(t1 - t0).count();
    decodeSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  const double raw = static_cast<double>(kSteps) * 27 * sizeof(float);
  state.counters["steps"] = static_cast<double>(kSteps);
  state.counters["stored_bytes"] = static_cast<double>(text.size());
  state.counters["bytes_per_step"] = static_cast<double>(text.size()) / kSteps;
  state.counters["raw_float_bytes"] = raw;
  state.counters["stored_over_raw"] = static_cast<double>(text.size()) / raw;
  state.counters["encode_ms"] = 1000 * encodeSeconds / static_cast<double>(state.iterations());
  state.counters["decode_ms"] = 1000 * decodeSeconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GhostSize160s)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
