// Fuzzes the scenario script's reader: the fuzzer's bytes as a script, run
// against a headless game on a small scene of buttons. Nothing may crash,
// and the runner ends with 0, 1 or 2. Scripts that would run more than a few
// thousand frames are skipped after their tokens are read.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/Game.h"
#include "app/ScenarioRunner.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/ui/Ui.h"

namespace {

bool tooLong(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<ScenarioRunner::Token> tokens;
    std::string why;
    if (!ScenarioRunner::tokenize(line, tokens, why)) continue;
    for (const auto& t : tokens) {
      // Any number over 100 (seconds, frames, steps) is a long run.
      const char* p = t.text.c_str();
      char* end = nullptr;
      const double v = std::strtod(p, &end);
      if (end != p && (v > 100 || v != v)) return true;
    }
  }
  return false;
}

Game& game() {
  static std::unique_ptr<Game> g = [] {
    GameOptions o;
    o.headless = true;
    o.dataDir = std::filesystem::temp_directory_path() / ("script-fuzz-" + std::to_string(getpid()));
    o.logToStdout = false;
    o.frameDt = 0.05f;
    auto game = std::make_unique<Game>(o);
    if (!game->start()) std::abort();
    game->engine().registerScene("t", [](platform::Scene& s) {
      platform::SceneObject& canvas = s.create("Ui");
      canvas.add<platform::Canvas>();
      platform::SceneObject& ok = canvas.createChild("OkBtn");
      ok.add<platform::UiRect>();
      ok.add<platform::Button>();
      canvas.createChild("Label").add<platform::Text>();
    });
    return game;
  }();
  return *g;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (tooLong(text)) return 0;
  Game& g = game();
  if (!g.engine().loadSceneNow("t")) std::abort();
  std::ostringstream out;
  ScenarioRunner runner(g, out);
  const int status = runner.runText(text);
  if (status < 0 || status > 2) std::abort();
  return 0;
}
