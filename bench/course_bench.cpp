// Benchmarks of the courses: generating a level's course, building it into
// scene objects (terrain collider and mesh, scenery, gates, bounds) with its
// bodies joined to the physics world, all 35 at once, and whole frames of
// the viewing scene "course" in a 1280 x 720 offscreen window on Mesa's
// software renderer with two threads, the chase camera behind vehicle 0 at
// the start, looking down the route.
//
// Counters: `triangles` (every mesh of the course at full detail; in the
// frames, those drawn in the last frame, `terrain_triangles` the terrain's),
// `objects` (scene objects under the course's root), `fps`, `draw_calls`.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/Game.h"
#include "course/CourseBuilder.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/SettingsStore.h"
#include "platform/physics/Physics.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/sdl/SdlBackend.h"
#include "state/Keys.h"

namespace {

using platform::SceneObject;

const bool kEnvironment = [] {
  ::setenv("LP_NUM_THREADS", "2", 0);
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  return true;
}();

void countUnder(const SceneObject& o, double& triangles, double& objects) {
  objects += 1;
  if (const auto* m = o.get<platform::MeshRenderer>())
    triangles += static_cast<double>(platform::buildMesh(m->mesh, m->size, m->terrain.get()).indices.size() / 3);
  for (const auto& c : o.children()) countUnder(*c, triangles, objects);
}

void BM_CourseGenerate(benchmark::State& state) {
  const course::CourseParams params = course::courseParamsFor(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(course::generateCourse(params).route.size());
}
BENCHMARK(BM_CourseGenerate)->ArgName("level")->Arg(1)->Arg(18)->Arg(35)->Unit(benchmark::kMillisecond);

void BM_AllCoursesGenerate(benchmark::State& state) {
  for (auto _ : state)
    for (int level = 1; level <= course::kLevelCount; ++level)
      benchmark::DoNotOptimize(course::generateCourse(course::courseParamsFor(level)).route.size());
}
BENCHMARK(BM_AllCoursesGenerate)->Unit(benchmark::kMillisecond);

// Generation, then the objects and their bodies: a scene with the level's
// root built at start, and the physics world brought up to date.
void BM_CourseGenerateAndBuild(benchmark::State& state) {
  platform::Log log;
  log.setCapture(false);
  platform::SettingsStore settings("", log);
  platform::Engine engine(log, settings, 1);
  const int level = static_cast<int>(state.range(0));
  SceneObject* root = nullptr;
  engine.registerScene("bench", [&](platform::Scene& s) {
    root = &s.create("Course");
    root->add<course::CourseLoader>().level = level;
  });
  for (auto _ : state) {
    engine.loadSceneNow("bench");
    platform::PhysicsWorld::of(engine).sync();
  }
  double triangles = 0, objects = 0;
  countUnder(*root, triangles, objects);
  state.counters["triangles"] = triangles;
  state.counters["objects"] = objects;
}
BENCHMARK(BM_CourseGenerateAndBuild)->ArgName("level")->Arg(1)->Arg(18)->Arg(35)->Unit(benchmark::kMillisecond);

struct DataDir {
  std::filesystem::path path;
  explicit DataDir(const std::string& name)
      : path(std::filesystem::temp_directory_path() / ("offroad-bench-" + std::to_string(::getpid()) + "-" + name)) {}
  ~DataDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// A game in the window on the level of the benchmark's argument, started
// (null, with the benchmark marked skipped, when there is no window).
std::unique_ptr<Game> windowGame(benchmark::State& state, const DataDir& dir, bool autopilot) {
  GameOptions o;
  o.headless = false;
  o.dataDir = dir.path;
  o.logToStdout = false;
  o.vsync = false;
  o.play.autopilot = autopilot;
  auto game = std::make_unique<Game>(o);
  if (!game->start()) {
    state.SkipWithError("no window");
    return nullptr;
  }
  game->engine().log().setCapture(false);
  game->engine().settings().setInt(keys::LevelNumber, static_cast<int>(state.range(0)));
  return game;
}

// Frames of a loaded scene: 90 to settle (the camera behind the vehicle,
// the meshes built), then the timed ones; the last frame's counts.
void timeFrames(benchmark::State& state, Game& game) {
  for (int i = 0; i < 90; ++i) game.frame();
  for (auto _ : state) game.frame();
  const auto& stats = game.window()->renderer()->stats();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["draw_calls"] = stats.drawCalls;
  state.counters["meshes"] = stats.meshInstances;
  state.counters["triangles"] = stats.triangles;
  state.counters["terrain_triangles"] = stats.terrainTriangles;
}

void BM_CourseSceneFrame(benchmark::State& state) {
  const DataDir dir("course-scene");
  auto game = windowGame(state, dir, false);
  if (!game) return;
  if (!game->engine().loadSceneNow(scenes::Course)) return state.SkipWithError("no course scene");
  timeFrames(state, *game);
}
BENCHMARK(BM_CourseSceneFrame)
    ->ArgName("level")
    ->Arg(1)
    ->Arg(18)
    ->Arg(32)
    ->Arg(35)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A level run as a player sees it, in the window: the course, the HUD and
// the driving panel, the vehicle driven by the bot so the view moves on.
void BM_LevelRunFrame(benchmark::State& state) {
  const DataDir dir("level-run");
  auto game = windowGame(state, dir, true);
  if (!game) return;
  game->engine().settings().setInt(keys::gameplaystart, 1);
  if (!game->engine().loadSceneNow(scenes::extra)) return state.SkipWithError("no level scene");
  timeFrames(state, *game);
}

// A fixed number of frames: the run covers the same stretch of the course
// however fast the frames are drawn.
BENCHMARK(BM_LevelRunFrame)
    ->ArgName("level")
    ->Arg(1)
    ->Arg(32)
    ->Arg(35)
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
