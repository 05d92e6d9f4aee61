// Benchmarks of the window backend: whole frames of the game in an offscreen
// window at 1280 x 720 on Mesa's software renderer with two threads
// (LP_NUM_THREADS=2 unless the environment says otherwise), and the time from
// start to the first rendered frame.
//
// Each frame benchmark times Game::frame(): the window's events, the engine's
// frame with rendering, and presenting. Counters: `fps` (frames a second),
// `draw_calls` and `meshes` (drawn instances) of the last frame.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/Game.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Light.h"
#include "platform/Log.h"
#include "platform/ParticleSystem.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/render/MeshRenderer.h"
#include "platform/sdl/SdlBackend.h"
#include "state/Keys.h"

namespace {

using platform::SceneObject;
using platform::Vec3;

// Before any GL context: the renderer's threads, and no display needed.
const bool kEnvironment = [] {
  ::setenv("LP_NUM_THREADS", "2", 0);
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  return true;
}();

std::filesystem::path dataDir(const std::string& name) {
  return std::filesystem::temp_directory_path() / ("offroad-bench-" + std::to_string(::getpid()) + "-" + name);
}

// A data directory of the benchmark's own, removed afterwards.
struct DataDir {
  std::filesystem::path path;
  explicit DataDir(const std::string& name) : path(dataDir(name)) {}
  ~DataDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

std::unique_ptr<Game> startGame(const DataDir& dir, int msaa, std::string& why) {
  GameOptions o;
  o.headless = false;
  o.dataDir = dir.path;
  o.logToStdout = false;
  o.vsync = false;
  o.msaaSamples = msaa;
  auto game = std::make_unique<Game>(o);
  if (!game->start()) {
    why = game->windowError().empty() ? "the game did not start" : game->windowError();
    return nullptr;
  }
  game->engine().log().setCapture(false);
  return game;
}

// Drives its object round a circle in fixed steps.
class Driver : public platform::Behaviour {
  OFFROAD_CLASS(Driver)

 public:
  void onFixedStep() override {
    angle_ += time().delta() * 0.5f;
    object().setPosition({20 * std::cos(angle_), 4, 20 * std::sin(angle_) + 20});
    object().setEulerAngles({0, -glm::degrees(angle_), 0});
  }

 private:
  float angle_ = 0;
};

// A course-sized scene: a 257 x 257 terrain, 600 props of six shapes, a
// dozen lamps and lights, a four-wheeled body that drives in circles (drawn
// between physics steps), two dust effects, a sun and a chase-style camera.
void buildCourse(platform::Scene& s) {
  auto grid = std::make_shared<platform::HeightGrid>();
  grid->columns = grid->rows = 257;
  grid->cellSize = 2;
  for (int r = 0; r < grid->rows; ++r)
    for (int c = 0; c < grid->columns; ++c)
      grid->heights.push_back(4 * std::sin(static_cast<float>(c) * 0.07f) * std::cos(static_cast<float>(r) * 0.09f));
  s.create("Terrain").add<platform::MeshRenderer>().heightfield(grid);
  for (int i = 0; i < 600; ++i) {
    SceneObject& o = s.create("Prop");
    o.setPosition({static_cast<float>(i % 30) * 8 - 120, 3, static_cast<float>(i / 30) * 8 - 40});
    o.setEulerAngles({0, static_cast<float>(i * 37 % 360), 0});
    auto& m = o.add<platform::MeshRenderer>();
    switch (i % 6) {
      case 0:
        m.box({1, 2, 1});
        break;
      case 1:
        m.box({3, 0.5f, 3});
        break;
      case 2:
        m.cylinder(0.4f, 3);
        break;
      case 3:
        m.sphere(0.8f);
        break;
      case 4:
        m.capsule(0.3f, 1.8f);
        break;
      default:
        m.wheel(0.45f, 0.3f);
        break;
    }
    m.material.color = {0.4f + 0.1f * static_cast<float>(i % 5), 0.5f, 0.45f, 1};
    if (i % 50 == 0) {
      m.material = platform::Material::lamp({1, 0.3f, 0.1f});
      o.add<platform::Light>().range = 15;
    }
  }
  // The vehicle: body, cabin, four wheels, two headlights with spot lights.
  SceneObject& car = s.create("Car");
  car.add<Driver>();
  car.add<platform::InterpolatedMotion>();
  car.add<platform::MeshRenderer>().box({2, 0.8f, 4}).material.color = {0.8f, 0.2f, 0.15f, 1};
  SceneObject& cabin = car.createChild("Cabin");
  cabin.setLocalPosition({0, 0.8f, -0.3f});
  cabin.add<platform::MeshRenderer>().box({1.8f, 0.8f, 2});
  for (int w = 0; w < 4; ++w) {
    SceneObject& wheel = car.createChild("Wheel");
    wheel.setLocalPosition({w % 2 ? 1.05f : -1.05f, -0.4f, w / 2 ? 1.4f : -1.4f});
    wheel.add<platform::MeshRenderer>().wheel(0.45f, 0.35f);
  }
  for (int h = 0; h < 2; ++h) {
    SceneObject& lamp = car.createChild("Headlight");
    lamp.setLocalPosition({h ? 0.7f : -0.7f, 0.1f, 2.0f});
    lamp.add<platform::MeshRenderer>().sphere(0.15f).material = platform::Material::lamp({1, 0.95f, 0.8f});
    auto& spot = lamp.add<platform::Light>();
    spot.kind = platform::Light::Kind::Spot;
    spot.range = 30;
    spot.spotAngle = 50;
    auto& dust = lamp.add<platform::ParticleSystem>();
    dust.playOnAwake = true;
    dust.emissionRate = 60;
    dust.lifetime = 1.5f;
    dust.color = {0.7f, 0.6f, 0.45f, 0.5f};
  }
  SceneObject& sun = s.create("Sun");
  sun.lookAt({0.3f, -1, 0.5f});
  sun.add<platform::Light>().kind = platform::Light::Kind::Directional;
  SceneObject& cam = s.create("Camera");
  cam.setPosition({0, 18, -35});
  cam.lookAt({0, 0, 30});
  cam.setTag(platform::Camera::kMainCameraTag);
  cam.add<platform::Camera>();
}

void runFrames(benchmark::State& state, Game& game) {
  for (int i = 0; i < 30; ++i) game.frame();  // warm: meshes built, glyphs baked
  for (auto _ : state) game.frame();
  const auto& stats = game.window()->renderer()->stats();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["draw_calls"] = stats.drawCalls;
  state.counters["meshes"] = stats.meshInstances;
  state.SetLabel(game.window()->window().description());
}

void BM_BootScreenFrame(benchmark::State& state) {
  std::string why;
  const DataDir dir("boot");
  auto game = startGame(dir, static_cast<int>(state.range(0)), why);
  if (!game) return state.SkipWithError(why.c_str());
  runFrames(state, *game);
}
BENCHMARK(BM_BootScreenFrame)->ArgName("msaa")->Arg(-1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CourseFrame(benchmark::State& state) {
  std::string why;
  const DataDir dir("course");
  auto game = startGame(dir, static_cast<int>(state.range(0)), why);
  if (!game) return state.SkipWithError(why.c_str());
  game->engine().registerScene("BenchCourse", buildCourse);
  if (!game->engine().loadSceneNow("BenchCourse")) return state.SkipWithError("no course");
  runFrames(state, *game);
}
BENCHMARK(BM_CourseFrame)->ArgName("msaa")->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The game's own proving ground (vehicle, physics, driving panel) where it exists.
void BM_ProvingGroundFrame(benchmark::State& state) {
  std::string why;
  const DataDir dir("proving");
  auto game = startGame(dir, -1, why);
  if (!game) return state.SkipWithError(why.c_str());
  if (!game->engine().hasScene(scenes::Proving) || !game->engine().loadSceneNow(scenes::Proving))
    return state.SkipWithError("no proving ground in this build");
  runFrames(state, *game);
}
BENCHMARK(BM_ProvingGroundFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// From nothing to the first frame on the screen: window and context,
// shaders, font, data directory and settings store, the boot scene, one
// frame rendered and presented.
void BM_StartToFirstFrame(benchmark::State& state) {
  const DataDir dir("first");
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    std::string why;
    auto game = startGame(dir, -1, why);
    if (!game) return state.SkipWithError(why.c_str());
    game->frame();
    const auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    game.reset();
  }
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
