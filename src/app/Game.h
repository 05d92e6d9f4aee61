#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/Math.h"

namespace platform {
class Engine;
class EventSystem;
class Log;
class SettingsStore;
}  // namespace platform

struct GameOptions {
  bool headless = false;
  std::filesystem::path dataDir;   // settings store, log file, persistent data
  float frameDt = 1.0f / 60.0f;    // headless: unscaled seconds per frame
  platform::Vec2 screen{1280, 720};
  std::uint32_t seed = 0;
  std::string scene;               // empty: the boot scene
  bool logToStdout = true;
};

// The whole running game: the log, the settings store, the engine with every
// scene registered, and the UI event system.
class Game {
 public:
  explicit Game(GameOptions options);
  ~Game();

  // Opens the data directory, the store and the log file, and loads the first
  // scene. False (with a line on the log) when the data directory is unusable
  // or the scene is unknown.
  bool start();
  // One frame of frameDt unscaled seconds.
  void frame();

  platform::Engine& engine() { return *engine_; }
  platform::Log& log() { return *log_; }
  platform::EventSystem& events() { return *events_; }
  const GameOptions& options() const { return options_; }

  static std::filesystem::path defaultDataDir();

 private:
  GameOptions options_;
  std::unique_ptr<platform::Log> log_;
  std::unique_ptr<platform::SettingsStore> store_;
  std::unique_ptr<platform::Engine> engine_;
  std::unique_ptr<platform::EventSystem> events_;
};
