// Frame times of every screen of the game in one run, in a 1280 x 720
// window (SDL_VIDEODRIVER=offscreen on Mesa's software renderer, two
// threads unless the environment says otherwise), against the floor of the
// same GL path measured in the same run: a clear, one blit to the window and
// the swap.
//
//   offroad_frames [--gl es3] [--frames N] [--passes] [--ui]
//
// The screens, in the order a player meets them: the boot screen, the
// settings page of the first start, the menu's main page, the garage, the
// level list, levels 1, 32 and 35 (the bot at the wheel), the pause menu of
// level 1 and the result of a won level. Each screen's frames are timed from
// the first one it shows: the median and the 99th percentile over N frames
// after 20 to settle, and the worst frame after the screen's first (the boot
// screen's handover to the menu counts as the menu's). Every figure is also
// given as a ratio to the floor (the least median of three floor runs: one
// at the start, one in the middle, one at the end).
//
// With --ui, each screen then plays N frames with its UI and N without in
// turn: a second table gives the medians, their difference (the UI's cost)
// and the UI's draws, quads and covered pixels by program.
//
// One line a screen on stdout, tab-separated, then the floor; exit status 1
// when a screen could not be reached (the line says which). With --passes the
// renderer waits for the GPU after each of its passes (GlPassTimer) and a
// second table gives each screen's mean milliseconds a pass over its timed
// frames: the parts of a frame apart, though the waits make the whole frame
// slower than the first table's untimed runs.

#include <unistd.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/Game.h"
#include "app/ScenarioRunner.h"
#include "level/Player.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SettingsStore.h"
#include "platform/sdl/SdlBackend.h"
#include "state/Keys.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSettle = 20;

double msSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

struct ScreenTimes {
  std::string name;
  double median = 0, p99 = 0, worst = 0;
  int worstFrame = 0;                                   // 1: the screen's first frame
  std::array<double, platform::kGlPassCount> passMs{};  // mean a frame, with --passes
  platform::RenderStats stats;                          // of the last frame
  bool reached = true;
  std::string why;
};

class FrameBench {
 public:
  FrameBench(bool gles, int frames) : frames_(frames) {
    dir_ = std::filesystem::temp_directory_path() / ("offroad-frames-" + std::to_string(::getpid()));
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    GameOptions o;
    o.headless = false;
    o.dataDir = dir_;
    o.logToStdout = false;
    o.vsync = false;
    o.gles = gles;
    o.windowInput = false;
    o.screen = {1280, 720};
    game_ = std::make_unique<Game>(o);
  }
  ~FrameBench() {
    releaseFloor();
    game_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  bool start(std::string& why) {
    if (!game_->start()) {
      why = game_->windowError().empty() ? "the game did not start" : game_->windowError();
      return false;
    }
    game_->engine().log().setCapture(false);
    const platform::Vec2 size = game_->window()->window().drawableSize();
    if (size.x != 1280 || size.y != 720) {
      why = "the window draws " + std::to_string(static_cast<int>(size.x)) + "x" +
            std::to_string(static_cast<int>(size.y)) + ", not 1280x720";
      return false;
    }
    return true;
  }

  Game& game() { return *game_; }
  std::string description() { return game_->window()->window().description(); }

  // Times `frames_` frames after kSettle; `first` is the duration of the
  // screen's first frame when it was timed apart (the handover), else < 0.
  ScreenTimes time(const std::string& name, double first = -1) {
    ScreenTimes t;
    t.name = name;
    std::vector<double> all;
    if (first >= 0) all.push_back(first);
    platform::GlPassTimer& timer = game_->window()->renderer()->passTimer();
    while (static_cast<int>(all.size()) < kSettle + frames_) {
      if (static_cast<int>(all.size()) == kSettle) timer.reset();
      all.push_back(timedFrame());
    }
    t.stats = game_->window()->renderer()->stats();
    for (int p = 0; p < platform::kGlPassCount; ++p)
      t.passMs[static_cast<std::size_t>(p)] = timer.ms[static_cast<std::size_t>(p)] / std::max(timer.frames, 1);
    const std::vector<double> steady(all.begin() + kSettle, all.end());
    t.median = quantile(steady, 0.5);
    t.p99 = quantile(steady, 0.99);
    for (std::size_t i = 1; i < all.size(); ++i)
      if (all[i] > t.worst) t.worst = all[i], t.worstFrame = static_cast<int>(i) + 1;
    return t;
  }

  // The UI's share of the screen's frames: frames with the UI and without it
  // in turn, `frames_` of each, and the UI's counts of the last frame drawn.
  struct UiCost {
    double with = 0, without = 0;
    platform::RenderStats stats;
  };
  UiCost uiCost() {
    platform::GlRenderer& renderer = *game_->window()->renderer();
    std::vector<double> with, without;
    UiCost c;
    for (int i = 0; i < 2 * frames_; ++i) {
      renderer.drawsUi = i % 2 == 0;
      (renderer.drawsUi ? with : without).push_back(timedFrame());
      if (renderer.drawsUi) c.stats = renderer.stats();
    }
    renderer.drawsUi = true;
    c.with = quantile(with, 0.5);
    c.without = quantile(without, 0.5);
    return c;
  }

  double timedFrame() {
    const auto t0 = Clock::now();
    game_->frame();
    return msSince(t0);
  }

  // Runs script lines (navigation); false with the runner's output in `why`.
  bool script(const std::string& text, std::string& why) {
    std::ostringstream out;
    ScenarioRunner runner(*game_, out);
    if (runner.runText(text) == 0) return true;
    why = out.str();
    while (!why.empty() && why.back() == '\n') why.pop_back();
    return false;
  }

  // The floor: a clear of a 1280 x 720 picture, its blit to the window, the swap.
  ScreenTimes floor() {
    const platform::GlFunctions& gl = game_->window()->window().gl();
    if (!floorFbo_) {
      gl.glGenRenderbuffers(1, &floorColor_);
      gl.glBindRenderbuffer(GL_RENDERBUFFER, floorColor_);
      gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 1280, 720);
      gl.glGenFramebuffers(1, &floorFbo_);
      gl.glBindFramebuffer(GL_FRAMEBUFFER, floorFbo_);
      gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, floorColor_);
    }
    std::vector<double> v;
    for (int i = 0; i < kSettle + frames_; ++i) {
      const auto t0 = Clock::now();
      gl.glBindFramebuffer(GL_FRAMEBUFFER, floorFbo_);
      gl.glViewport(0, 0, 1280, 720);
      gl.glClearColor(0.1f, 0.1f, static_cast<float>(i % 2), 1);
      gl.glClear(GL_COLOR_BUFFER_BIT);
      gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, floorFbo_);
      gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      gl.glBlitFramebuffer(0, 0, 1280, 720, 0, 0, 1280, 720, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
      game_->window()->present();
      if (i >= kSettle) v.push_back(msSince(t0));
    }
    ScreenTimes t;
    t.name = "floor";
    t.median = quantile(v, 0.5);
    t.p99 = quantile(v, 0.99);
    t.worst = *std::max_element(v.begin(), v.end());
    return t;
  }

 private:
  void releaseFloor() {
    if (!game_ || !game_->window() || !floorFbo_) return;
    const platform::GlFunctions& gl = game_->window()->window().gl();
    gl.glDeleteFramebuffers(1, &floorFbo_);
    gl.glDeleteRenderbuffers(1, &floorColor_);
  }

  int frames_;
  std::filesystem::path dir_;
  std::unique_ptr<Game> game_;
  GLuint floorFbo_ = 0, floorColor_ = 0;
};

ScreenTimes unreached(const std::string& name, const std::string& why) {
  ScreenTimes t;
  t.name = name;
  t.reached = false;
  t.why = why;
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("LP_NUM_THREADS", "2", 0);
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  bool gles = false, passes = false, ui = false;
  int frames = 120;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--gl" && i + 1 < argc && std::string(argv[i + 1]) == "es3")
      gles = true, ++i;
    else if (a == "--ui")
      ui = true;
    else if (a == "--frames" && i + 1 < argc && std::atoi(argv[i + 1]) >= 10)
      frames = std::atoi(argv[++i]);
    else if (a == "--passes")
      passes = true;
    else {
      std::fprintf(stderr, "usage: offroad_frames [--gl es3] [--frames N (>= 10)] [--passes] [--ui]\n");
      return 2;
    }
  }
  FrameBench bench(gles, frames);
  std::string why;
  if (!bench.start(why)) {
    std::fprintf(stderr, "offroad_frames: %s\n", why.c_str());
    return 1;
  }
  Game& game = bench.game();
  platform::Engine& engine = game.engine();
  game.window()->renderer()->passTimer().on = passes;
  std::vector<ScreenTimes> floors, screens;
  std::vector<std::pair<std::string, FrameBench::UiCost>> uiCosts;
  // A screen timed; with --ui, its UI's share measured right after.
  auto record = [&](const ScreenTimes& t) {
    screens.push_back(t);
    if (ui) uiCosts.emplace_back(t.name, bench.uiCost());
  };
  floors.push_back(bench.floor());

  // The boot screen from its second frame (its first is the start's), and
  // every frame of it to the menu.
  {
    bench.timedFrame();
    record(bench.time("boot"));
    double handover = 0;
    for (int i = 0; i < 1200 && engine.sceneName() != "Menu"; ++i) handover = bench.timedFrame();
    if (engine.sceneName() != "Menu") return std::fprintf(stderr, "offroad_frames: the menu never came\n"), 1;
    std::fprintf(stderr, "menu: handover frame %.1f ms\n", handover);
    // The menu's first page: the privacy question over the settings page.
    record(bench.time("menu (first start)", handover));
  }
  auto step = [&](const std::string& name, const std::string& lines) {
    if (!bench.script(lines, why)) return screens.push_back(unreached(name, why));
    record(bench.time(name));
  };
  step("settings", "run 6.5\ntap AcceptPrivacy\ntap CloseLanguage\nframes 2\n");
  step("menu main page", "tap CloseSettings\nrun 3\n");
  step("garage", "tap GarageBtn\ntap NextBtn\nrun 2\n");
  step("level list", "tap CloseGarage\ntap PlayBtn\nframes 3\n");
  floors.push_back(bench.floor());

  game.playOptions().autopilot = true;
  auto level = [&](int n) -> bool {
    engine.settings().setInt(keys::LevelNumber, n);
    engine.settings().setInt(keys::gameplaystart, 1);
    engine.settings().setInt(keys::player, 0);
    const std::string name = "level " + std::to_string(n);
    const auto t0 = Clock::now();
    if (!engine.loadSceneNow("extra")) return screens.push_back(unreached(name, "no level scene")), false;
    const double load = msSince(t0);
    const double first = bench.timedFrame();
    record(bench.time(name, first));
    std::fprintf(stderr, "%s: scene load %.1f ms, first frame %.1f ms\n", name.c_str(), load, first);
    return true;
  };
  if (level(1)) step("pause", "tap PauseBtn\nframes 3\n");
  level(32);
  level(35);
  floors.push_back(bench.floor());

  Player::winlose = 1;
  if (engine.loadSceneNow("Ending"))
    record(bench.time("result"));
  else
    screens.push_back(unreached("result", "no result scene"));
  floors.push_back(bench.floor());

  const ScreenTimes best =
      *std::min_element(floors.begin(), floors.end(), [](auto& a, auto& b) { return a.median < b.median; });
  std::printf("# %s, %s, LP_NUM_THREADS=%s, %d frames a screen after %d\n", bench.description().c_str(),
              gles ? "es3" : "core33", std::getenv("LP_NUM_THREADS"), frames, kSettle);
  std::printf("screen\tmedian_ms\tx_floor\tp99_ms\tp99/median\tworst_ms\tworst/median\tworst_frame\n");
  int status = 0;
  for (const ScreenTimes& s : screens) {
    if (!s.reached) {
      std::printf("%s\tnot reached: %s\n", s.name.c_str(), s.why.c_str());
      status = 1;
      continue;
    }
    std::printf("%s\t%.2f\t%.1f\t%.2f\t%.2f\t%.1f\t%.1f\t%d\n", s.name.c_str(), s.median, s.median / best.median, s.p99,
                s.p99 / s.median, s.worst, s.worst / s.median, s.worstFrame);
  }
  std::printf("floor\t%.2f\t1.0\t%.2f\t%.2f\t%.1f\t\t\n", best.median, best.p99, best.p99 / best.median, best.worst);
  if (ui) {
    // The UI's share: frames with and without it in turn, and its counts.
    std::printf(
        "screen\tui_ms\twith_ms\twithout_ms\tui_draws\tui_quads\tcovered_quads\tblended_flat_px\tshape_px\tglyph_"
        "px\topaque_flat_px\n");
    for (const auto& [name, c] : uiCosts)
      std::printf("%s\t%.2f\t%.2f\t%.2f\t%d\t%d\t%d\t%d\t%d\t%d\t%d\n", name.c_str(), c.with - c.without, c.with,
                  c.without, c.stats.uiDraws, c.stats.uiQuads, c.stats.uiQuadsCovered, c.stats.uiPixels[0],
                  c.stats.uiPixels[1], c.stats.uiPixels[2], c.stats.uiPixels[3]);
  }
  std::printf("# floor medians:");
  for (const ScreenTimes& f : floors) std::printf(" %.2f", f.median);
  std::printf(" ms\n");
  if (passes) {
    std::printf("# mean ms a frame by pass, each pass waited for (glFinish)\nscreen");
    for (int p = 0; p < platform::kGlPassCount; ++p)
      std::printf("\t%s", platform::glPassName(static_cast<platform::GlPass>(p)));
    std::printf("\tdraws\tmeshes\ttriangles\tterrain_chunks\tterrain_triangles\tparticles\n");
    for (const ScreenTimes& s : screens) {
      if (!s.reached) continue;
      std::printf("%s", s.name.c_str());
      for (double ms : s.passMs) std::printf("\t%.2f", ms);
      const platform::RenderStats& st = s.stats;
      std::printf("\t%d\t%d\t%d\t%d\t%d\t%d\n", st.drawCalls, st.meshInstances, st.triangles, st.terrainChunks,
                  st.terrainTriangles, st.particles);
    }
  }
  return status;
}
