#pragma once

// A headless game with the driving bot at the wheel, on a data directory of
// its own, for the benchmarks that drive levels: load a level with a garage
// vehicle, or drive it to its decision.

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/Game.h"
#include "bot/Autopilot.h"
#include "level/Player.h"
#include "platform/Engine.h"
#include "platform/SceneObject.h"
#include "platform/SettingsStore.h"
#include "state/Keys.h"

namespace benchbot {

constexpr float kFrameDt = 0.02f;
constexpr float kGiveUp = 170;  // game seconds: past the 160 s countdown

struct LevelResult {
  bool won = false;
  double gameSeconds = 0;
  int hits = 0;
};

class BotGame {
 public:
  // A fresh data directory `name` under the system's temporary one.
  explicit BotGame(const std::string& name = "offroad-levels-bench")
      : dir_(std::filesystem::temp_directory_path() / name) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    GameOptions o;
    o.headless = true;
    o.dataDir = dir_;
    o.logToStdout = false;
    o.frameDt = kFrameDt;
    o.scene = "extra";
    o.play.autopilot = true;
    game_ = std::make_unique<Game>(o);
    started_ = game_->start();
  }
  ~BotGame() {
    game_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  bool started() const { return started_; }
  Game& game() { return *game_; }

  // Loads level `level` with the bot at the wheel of garage vehicle
  // `vehicle`: its vehicle's player, null when the scene did not load.
  Player* load(int level, int vehicle = 0) {
    platform::Engine& engine = game_->engine();
    engine.settings().setInt(keys::LevelNumber, level);
    engine.settings().setInt(keys::gameplaystart, 1);
    engine.settings().setInt(keys::player, vehicle);
    if (!engine.loadSceneNow("extra")) return nullptr;
    auto found = engine.findObjects("Autopilot");
    if (found.size() != 1) return nullptr;
    return found[0]->get<Autopilot>()->vehicle->get<Player>();
  }

  // Loads level `level` and drives it to its decision.
  LevelResult drive(int level, int vehicle = 0) {
    LevelResult r;
    platform::Engine& engine = game_->engine();
    Player* player = load(level, vehicle);
    if (!player) return r;
    double clock = 0;
    float health = Player::kStartHealth;
    while (clock < kGiveUp && !player->decided()) {
      game_->frame();
      clock += kFrameDt;
      if (engine.sceneName() != "extra") return r;  // the countdown ran out
      health = player->healthForTests();
    }
    r.gameSeconds = clock;
    r.hits = static_cast<int>(std::lround((Player::kStartHealth - health) / Player::kDamagePerHit));
    // The result shows two seconds after the decision.
    for (int k = 0; k < 200 && engine.sceneName() != "Ending"; ++k) game_->frame();
    r.won = engine.sceneName() == "Ending" && Player::winlose == 1;
    return r;
  }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<Game> game_;
  bool started_ = false;
};

}  // namespace benchbot
