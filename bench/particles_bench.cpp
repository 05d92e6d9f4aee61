// The level's rain as a particle effect alone: one engine frame at 1/60 s
// with about 1500 drops alive (1400 a second for 1.1 s, at most 2000), timed
// after two seconds of rain to settle.
//
//   BM_RainParticles/drawn:0  no renderer: counts and ages only
//   BM_RainParticles/drawn:1  a renderer that draws nothing: every drop is
//                             placed and moved as for a window
//
// The live count is reported (`live`) and checked, so an effect that stopped
// raining fails the benchmark instead of reporting a flattering figure.

#include <benchmark/benchmark.h>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/ParticleSystem.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/SettingsStore.h"

namespace {

constexpr float kFrameDt = 1.0f / 60;

// A renderer that draws nothing: the engine places and moves particles only
// while it has one.
struct NoDrawing : platform::FrameRenderer {
  void render() override {}
};

platform::Log& quiet(platform::Log& log) {
  log.setCapture(false);
  return log;
}

void BM_RainParticles(benchmark::State& state) {
  platform::Log log;
  platform::SettingsStore store("", quiet(log));
  platform::Engine engine(log, store);
  NoDrawing renderer;
  if (state.range(0) != 0) engine.setRenderer(&renderer);
  platform::ParticleSystem* rain = nullptr;
  engine.registerScene("Rain", [&](platform::Scene& s) {
    platform::SceneObject& o = s.create("RainStart");
    o.setLocalPosition({0, 12, 8});
    o.setLocalEulerAngles({90, 0, 0});
    rain = &o.add<platform::ParticleSystem>();
    rain->shapeRadius = 22;
    rain->coneAngle = 4;
    rain->startSpeed = 14;
    rain->gravity = {0, -9.8f, 0};
    rain->lifetime = 1.1f;
    rain->startSize = 0.07f;
    rain->emissionRate = 1400;
    rain->maxParticles = 2000;
    rain->playOnAwake = true;
  });
  if (!engine.loadSceneNow("Rain")) return state.SkipWithError("no scene");
  for (int i = 0; i < 120; ++i) engine.frame(kFrameDt);
  for (auto _ : state) {
    engine.frame(kFrameDt);
    benchmark::ClobberMemory();
  }
  const auto live = static_cast<double>(rain->particleCount());
  if (live < 1000) return state.SkipWithError("the rain stopped");
  state.counters["live"] = live;
}
BENCHMARK(BM_RainParticles)->ArgName("drawn")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
