// Benchmarks of the bare engine: headless, no renderer, no physics backend.
//
// Each benchmark builds its scene once, runs one frame so every onStart hook
// has run, and then times engine.frame(1/60) per iteration. Every behaviour
// counts what it did into a Tally owned by the benchmark; the counts become
// the reported rates and are checked afterwards, so a scene that silently
// does nothing (a handler not found, a routine that never started) fails the
// benchmark instead of reporting a flattering figure.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/AudioSource.h"
#include "platform/Behaviour.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/SettingsStore.h"

namespace {

using platform::Behaviour;
using platform::Engine;
using platform::Key;
using platform::Quat;
using platform::Routine;
using platform::Scene;
using platform::SceneObject;
using platform::Vec3;

constexpr float kFrameDt = 1.0f / 60;

// What the behaviours of one benchmark did.
struct Tally {
  std::uint64_t updates = 0;
  std::uint64_t fixedSteps = 0;
  std::uint64_t calls = 0;
  std::uint64_t resumes = 0;
  std::uint64_t started = 0;
  std::uint64_t finished = 0;
};

platform::Log& quiet(platform::Log& log) {
  log.setCapture(false);
  return log;
}

// The engine with an in-memory settings store and a log that keeps nothing.
struct World {
  platform::Log log;
  platform::SettingsStore store;
  Engine engine;

  World() : store("", quiet(log)), engine(log, store) {}

  // Builds the scene, then runs one frame so the timed frames are steady ones.
  bool load(platform::SceneBuilder builder) {
    engine.registerScene("Bench", std::move(builder));
    if (!engine.loadSceneNow("Bench")) return false;
    engine.frame(kFrameDt);
    return true;
  }
};

// The timed loop shared by every benchmark.
void runFrames(benchmark::State& state, World& world) {
  for (auto _ : state) {
    world.engine.frame(kFrameDt);
    benchmark::ClobberMemory();
  }
}

double perFrame(std::uint64_t count, const benchmark::State& state) {
  return state.iterations() ? static_cast<double>(count) / static_cast<double>(state.iterations()) : 0.0;
}

void reportFrames(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations());
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// ---------------------------------------------------------------- per-frame work

// A small vehicle-like body: each fixed step integrates a velocity from a
// drive force along its heading, a spring back to where it started and
// damping; each frame moves the object by that velocity in world space
// (which walks the parents both ways) and turns it by the steering axis.
class Mover : public Behaviour {
  OFFROAD_CLASS(Mover)

 public:
  explicit Mover(Tally& tally) : tally_(tally) {}

  void onStart() override { rest_ = object().position(); }

  void onFixedStep() override {
    const float dt = time().delta();
    const float throttle = 0.5f + 0.5f * input().axis("Horizontal");
    const Vec3 drive = object().forward() * (2.0f * throttle);
    const Vec3 offset = object().position() - rest_;
    velocity_ += (drive - 4.0f * offset - 1.5f * velocity_) * dt;
    ++tally_.fixedSteps;
  }

  void onUpdate() override {
    const float dt = time().delta();
    const float steer = input().axis("Horizontal");
    object().translate(velocity_ * dt, false);
    object().rotate(platform::kUp, 30.0f * steer * dt);
    ++tally_.updates;
  }

  const Vec3& velocity() const { return velocity_; }

 private:
  Tally& tally_;
  Vec3 rest_{0};
  Vec3 velocity_{0};
};

// Hooks that only count: what the engine's dispatch costs by itself.
class Idle : public Behaviour {
  OFFROAD_CLASS(Idle)

 public:
  explicit Idle(Tally& tally) : tally_(tally) {}
  void onFixedStep() override { ++tally_.fixedSteps; }
  void onUpdate() override { ++tally_.updates; }

 private:
  Tally& tally_;
};

// Builds `roots` root objects, each with `children` children, each of those
// with `grandchildren` children (0: that level is absent). The leaves carry
// a Mover; the inner objects are placed, turned and scaled so their world
// transforms are not trivial.
void buildMovers(Scene& scene, Tally& tally, int roots, int children, int grandchildren) {
  auto place = [](SceneObject& o, int i) {
    o.setLocalPosition(Vec3(static_cast<float>(i % 7) * 3.0f, 0.5f, static_cast<float>(i % 5) * 2.0f));
    o.setLocalRotation(platform::quatFromEuler(Vec3(5.0f, static_cast<float>(i * 37 % 360), 0.0f)));
    o.setLocalScale(Vec3(1.0f + 0.01f * static_cast<float>(i % 3)));
  };
  for (int r = 0; r < roots; ++r) {
    SceneObject& root = scene.create("Root" + std::to_string(r));
    place(root, r);
    if (children == 0) {
      root.add<Mover>(tally);
      continue;
    }
    for (int c = 0; c < children; ++c) {
      SceneObject& child = root.createChild("Child" + std::to_string(c));
      place(child, c);
      if (grandchildren == 0) {
        child.add<Mover>(tally);
        continue;
      }
      for (int g = 0; g < grandchildren; ++g) {
        SceneObject& leaf = child.createChild("Leaf" + std::to_string(g));
        place(leaf, g);
        leaf.add<Mover>(tally);
      }
    }
  }
}

void checkUpdates(benchmark::State& state, const Tally& tally, std::uint64_t behaviours) {
  const double fixedPerFrame = perFrame(tally.fixedSteps, state) / static_cast<double>(behaviours);
  state.counters["fixed/frame"] = fixedPerFrame;
  if (tally.updates != behaviours * state.iterations())
    state.SkipWithError("not every behaviour updated once per frame");
  // 1/60 s frames over 1/50 s fixed steps: 0.83 steps a frame on average.
  else if (state.iterations() >= 60 && (fixedPerFrame < 0.8 || fixedPerFrame > 0.87))
    state.SkipWithError("fixed steps per frame off the expected 0.83");
}

// 1,000 Movers laid out as roots x children x grandchildren.
void BM_FrameMovers(benchmark::State& state, int roots, int children, int grandchildren) {
  World world;
  Tally tally;
  if (!world.load([&](Scene& s) { buildMovers(s, tally, roots, children, grandchildren); })) {
    state.SkipWithError("scene did not load");
    return;
  }
  world.engine.input().postKey(Key::D, true);  // steering held: the axis reads non-zero
  world.engine.frame(kFrameDt);
  tally = {};
  runFrames(state, world);

  // Keep the moved state observable.
  Vec3 sum{0};
  world.engine.forEachObject([&](SceneObject& o) {
    if (const Mover* m = o.get<Mover>()) sum += o.position() + m->velocity();
  });
  benchmark::DoNotOptimize(sum);
  reportFrames(state);
  std::uint64_t leaves = static_cast<std::uint64_t>(roots);
  if (children) leaves *= static_cast<std::uint64_t>(children);
  if (grandchildren) leaves *= static_cast<std::uint64_t>(grandchildren);
  checkUpdates(state, tally, leaves);
}
BENCHMARK_CAPTURE(BM_FrameMovers, flat_1000, 1000, 0, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FrameMovers, tree_100x10, 100, 10, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FrameMovers, tree_10x10x10, 10, 10, 10)->Unit(benchmark::kMicrosecond);

// 1,000 behaviours whose hooks only count.
void BM_FrameIdle(benchmark::State& state) {
  World world;
  Tally tally;
  const int n = static_cast<int>(state.range(0));
  if (!world.load([&](Scene& s) {
        for (int i = 0; i < n; ++i) s.create("Idle" + std::to_string(i)).add<Idle>(tally);
      })) {
    state.SkipWithError("scene did not load");
    return;
  }
  tally = {};
  runFrames(state, world);
  benchmark::DoNotOptimize(tally);
  reportFrames(state);
  checkUpdates(state, tally, static_cast<std::uint64_t>(n));
}
BENCHMARK(BM_FrameIdle)->Arg(1000)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- delayed calls

// A repeating call every frame (1/60 s of game time), started on onStart.
class Ticker : public Behaviour {
  OFFROAD_BEHAVIOUR(Ticker)

 public:
  explicit Ticker(Tally& tally) : tally_(tally) {}
  void onStart() override { invokeRepeating("Tick", 0.0, 1.0 / 60); }
  void tick() {
    ++tally_.calls;
    charge_ = charge_ * 0.99f + time().delta();
  }
  float charge() const { return charge_; }

 private:
  Tally& tally_;
  float charge_ = 0;
};
OFFROAD_HANDLERS(Ticker, .add("Tick", &Ticker::tick))

void BM_InvokeRepeating(benchmark::State& state) {
  World world;
  Tally tally;
  const int n = static_cast<int>(state.range(0));
  std::vector<Ticker*> tickers;
  if (!world.load([&](Scene& s) {
        for (int i = 0; i < n; ++i) tickers.push_back(&s.create("Ticker" + std::to_string(i)).add<Ticker>(tally));
      })) {
    state.SkipWithError("scene did not load");
    return;
  }
  tally = {};
  runFrames(state, world);
  float sum = 0;
  for (const Ticker* t : tickers) sum += t->charge();
  benchmark::DoNotOptimize(sum);
  reportFrames(state);
  state.counters["calls/s"] = benchmark::Counter(static_cast<double>(tally.calls), benchmark::Counter::kIsRate);
  if (tally.calls != static_cast<std::uint64_t>(n) * state.iterations())
    state.SkipWithError("not every repeating call fired once per frame");
}
BENCHMARK(BM_InvokeRepeating)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

// Schedules one call every frame with a delay of 0 to 5 frames, so about
// three frames' worth of calls are pending while this frame's fire.
class Firer : public Behaviour {
  OFFROAD_BEHAVIOUR(Firer)

 public:
  Firer(Tally& tally, int lagFrames) : tally_(tally), delay_(lagFrames / 60.0) {}
  void onUpdate() override {
    invoke("Fire", delay_);
    ++tally_.started;
  }
  void fire() { ++tally_.calls; }

 private:
  Tally& tally_;
  double delay_;
};
OFFROAD_HANDLERS(Firer, .add("Fire", &Firer::fire))

void BM_InvokeOnce(benchmark::State& state) {
  World world;
  Tally tally;
  const int n = static_cast<int>(state.range(0));
  if (!world.load([&](Scene& s) {
        for (int i = 0; i < n; ++i) s.create("Firer" + std::to_string(i)).add<Firer>(tally, i % 6);
      })) {
    state.SkipWithError("scene did not load");
    return;
  }
  // Fill the pipeline of pending calls before timing.
  for (int i = 0; i < 8; ++i) world.engine.frame(kFrameDt);
  tally = {};
  runFrames(state, world);
  benchmark::DoNotOptimize(tally);
  reportFrames(state);
  state.counters["calls/s"] = benchmark::Counter(static_cast<double>(tally.calls), benchmark::Counter::kIsRate);
  state.counters["pending"] = static_cast<double>(world.engine.delayedCallCount());
  // In the steady state every frame schedules n calls and fires n.
  if (tally.started != static_cast<std::uint64_t>(n) * state.iterations() || tally.calls != tally.started)
    state.SkipWithError("the calls fired are not the calls scheduled");
}
BENCHMARK(BM_InvokeOnce)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- routines

// A routine that runs every frame for ever.
class Spinner : public Behaviour {
  OFFROAD_CLASS(Spinner)

 public:
  explicit Spinner(Tally& tally) : tally_(tally) {}
  void onStart() override { startRoutine(spin()); }
  float angle() const { return angle_; }

 private:
  Routine spin() {
    for (;;) {
      angle_ += 90.0f * time().delta();
      if (angle_ >= 360.0f) angle_ -= 360.0f;
      ++tally_.resumes;
      co_await platform::nextFrame();
    }
  }

  Tally& tally_;
  float angle_ = 0;
};

void BM_RoutineNextFrame(benchmark::State& state) {
  World world;
  Tally tally;
  const int n = static_cast<int>(state.range(0));
  std::vector<Spinner*> spinners;
  if (!world.load([&](Scene& s) {
        for (int i = 0; i < n; ++i) spinners.push_back(&s.create("Spinner" + std::to_string(i)).add<Spinner>(tally));
      })) {
    state.SkipWithError("scene did not load");
    return;
  }
  tally = {};
  runFrames(state, world);
  float sum = 0;
  for (const Spinner* sp : spinners) sum += sp->angle();
  benchmark::DoNotOptimize(sum);
  reportFrames(state);
  state.counters["resumes/s"] = benchmark::Counter(static_cast<double>(tally.resumes), benchmark::Counter::kIsRate);
  if (tally.resumes != static_cast<std::uint64_t>(n) * state.iterations())
    state.SkipWithError("not every routine resumed once per frame");
}
BENCHMARK(BM_RoutineNextFrame)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Starts one short routine a frame: it waits 50 ms of game time and ends, so
// about three frames' worth are alive at any time.
class Spawner : public Behaviour {
  OFFROAD_CLASS(Spawner)

 public:
  explicit Spawner(Tally& tally) : tally_(tally) {}
  void onUpdate() override { startRoutine(flash()); }

 private:
  Routine flash() {
    ++tally_.started;
    co_await platform::waitSeconds(0.05);
    ++tally_.finished;
  }

  Tally& tally_;
};

void BM_RoutineShort(benchmark::State& state) {
  World world;
  Tally tally;
  const int n = static_cast<int>(state.range(0));
  if (!world.load([&](Scene& s) {
        for (int i = 0; i < n; ++i) s.create("Spawner" + std::to_string(i)).add<Spawner>(tally);
      })) {
    state.SkipWithError("scene did not load");
    return;
  }
  for (int i = 0; i < 8; ++i) world.engine.frame(kFrameDt);
  tally = {};
  runFrames(state, world);
  benchmark::DoNotOptimize(tally);
  reportFrames(state);
  state.counters["routines/s"] = benchmark::Counter(static_cast<double>(tally.finished), benchmark::Counter::kIsRate);
  state.counters["alive"] = static_cast<double>(world.engine.routineCount());
  if (tally.started != static_cast<std::uint64_t>(n) * state.iterations() || tally.finished != tally.started)
    state.SkipWithError("the routines that ended are not the routines started");
}
BENCHMARK(BM_RoutineShort)->Arg(1000)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- live component lists

// 1,000 objects (100 roots of 10 children), each child with a counting
// behaviour, every 50th with an audio source playing a loop: 20 sounding.
void buildSpeakers(Scene& s, Tally& tally) {
  auto hum = std::make_shared<platform::AudioClip>("hum", 100, std::vector<float>(100, 0.25f));
  for (int r = 0; r < 100; ++r) {
    SceneObject& root = s.create("Root" + std::to_string(r));
    for (int c = 0; c < 10; ++c) {
      SceneObject& child = root.createChild("Child" + std::to_string(c));
      child.add<Idle>(tally);
      if ((r * 10 + c) % 50 == 0) {
        auto& source = child.add<platform::AudioSource>();
        source.clip = hum;
        source.loop = true;
        source.playOnAwake = true;
      }
    }
  }
}

// The voices as a walk of every object with a type test on each component
// finds them: how the mixer's read is defined, and what the list saves.
void walkedVoices(const Engine& engine, std::vector<platform::ActiveVoice>& out) {
  out.clear();
  engine.forEachObject([&](SceneObject& o) {
    if (!o.activeInHierarchy()) return;
    for (const auto& c : o.components()) {
      auto* s = dynamic_cast<platform::AudioSource*>(c.get());
      if (!s || !s->isActiveAndEnabled()) continue;
      for (const platform::AudioVoice* v : s->voices())
        out.push_back({s, v->clip.get(), v->position, std::max(s->pitch, 0.0f), s->volume * v->volumeScale,
                       !v->oneShot && s->loop, v});
    }
  });
}

// The sound output's per-frame read of what sounds, from the engine's list
// of live sources or from a walk of the scene.
void BM_ActiveVoices(benchmark::State& state, bool fromList) {
  World world;
  Tally tally;
  if (!world.load([&](Scene& s) { buildSpeakers(s, tally); })) {
    state.SkipWithError("scene did not load");
    return;
  }
  std::vector<platform::ActiveVoice> voices;
  for (auto _ : state) {
    if (fromList)
      platform::AudioSource::activeVoices(world.engine, voices);
    else
      walkedVoices(world.engine, voices);
    benchmark::DoNotOptimize(voices.data());
  }
  state.counters["voices"] = static_cast<double>(voices.size());
  if (voices.size() != 20) state.SkipWithError("not the 20 voices the scene plays");
}
BENCHMARK_CAPTURE(BM_ActiveVoices, list, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ActiveVoices, scene_walk, false)->Unit(benchmark::kMicrosecond);

}  // namespace
