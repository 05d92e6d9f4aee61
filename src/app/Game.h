#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "content/ExtraScene.h"
#include "platform/Math.h"
#include "platform/adsdk/AdSettings.h"
#include "state/Deployment.h"

namespace platform {
class AnalyticsLog;
class ColliderPointerDispatcher;
class Engine;
class EventSystem;
class HttpClient;
class FrameClock;
class InputPhaseHandler;
class DesktopJavaBridge;
class SimulatedReviewService;
class Log;
class SdlBackend;
class SettingsStore;
class SoundOutput;
class UrlOpener;
namespace adsdk {
class SimulatedAdSdk;
}
}  // namespace platform

struct GameOptions {
  bool headless = false;
  std::filesystem::path dataDir;  // settings store, log file, persistent data
  float frameDt = 1.0f / 60.0f;   // headless: unscaled seconds per frame
  platform::Vec2 screen{1280, 720};
  float dpi = 0;  // dots per inch of the screen; 0: unknown (a desktop window)
  std::uint32_t seed = 0;
  std::string scene;  // empty: the boot scene
  int level = 0;      // 1 ... catalogue::kLevelCount: stored as "LevelNumber" before the first scene; 0: left as stored
  bool logToStdout = true;
  // The driving bot and the like (--autopilot).
  content::PlayOptions play;
  // --promo-url was given: headless and scripted runs download the
  // promotion record only then, so that their log never depends on the network.
  bool promoUrlGiven = false;
  // How the ad SDK simulator answers each slot (--ads).
  platform::adsdk::AdSettings adSettings;
  // Whether the review service simulator grants a review flow (--review ok|error).
  bool reviewSucceeds = true;
  Deployment deployment;  // the compiled values, or those of --config

  // The window (without headless).
  bool fullscreen = false;
  bool vsync = true;
  bool gles = false;               // OpenGL ES 3.0 instead of OpenGL 3.3 core
  int msaaSamples = -1;            // -1: four on graphics hardware, none on a software renderer
  std::filesystem::path fontPath;  // the UI's TrueType font; empty: DejaVu Sans
  // Whether the window's keyboard, mouse and touch reach the game. A script
  // run turns it off, so a window changes nothing of what a script does.
  bool windowInput = true;
};

// The whole running game: the log, the settings store, the engine with every
// scene registered, and the UI event system.
class Game {
 public:
  explicit Game(GameOptions options);
  ~Game();

  // Opens the window (unless headless), the data directory, the store and the
  // log file, and loads the first scene. False when no window can be opened
  // (windowError() says why) or, with a line on the log, when the data
  // directory is unusable or the scene is unknown.
  bool start();
  // One frame of frameDt unscaled seconds (in a window too: scripts and tests
  // run the same frames either way, and the window shows them); none while
  // the app is in the background.
  void frame();
  // Plays until the game quits: in the window in real time, headless frame
  // after frame of frameDt.
  void play();

  bool windowed() const { return window_ != nullptr; }
  void setWindowInput(bool on) { options_.windowInput = on; }
  const std::string& windowError() const { return windowError_; }
  platform::SdlBackend* window() { return window_.get(); }
  // Writes the last rendered frame as a PNG; false with `why` headless or
  // before the first frame.
  bool screenshot(const std::filesystem::path& file, std::string& why);

  platform::Engine& engine() { return *engine_; }
  platform::Log& log() { return *log_; }
  platform::EventSystem& events() { return *events_; }
  platform::adsdk::SimulatedAdSdk& ads() { return *ads_; }
  content::PlayOptions& playOptions() { return options_.play; }
  // The analytics sink (after a successful start).
  platform::AnalyticsLog& analytics() { return *analytics_; }
  const GameOptions& options() const { return options_; }

  static std::filesystem::path defaultDataDir();

 private:
  // One frame: the window's events (reaching the game when windowInput), the
  // engine, the sound, the picture. Its duration is the real time measured by
  // `clock`, or frameDt without one. In the background only the events are
  // handled (with a clock, after waiting for them).
  void step(bool windowInput, platform::FrameClock* clock);
  float realFrameDt(platform::FrameClock& clock);

  // The steps of start(), in order; each false stops it (the reason logged,
  // or in windowError_ for the window's).
  bool openWindow();
  bool claimDataDir();
  void startServices();
  void startInput();
  bool attachRenderer();
  bool loadFirstScene();

  GameOptions options_;
  std::unique_ptr<platform::Log> log_;
  std::unique_ptr<platform::SettingsStore> store_;
  std::unique_ptr<platform::Engine> engine_;
  std::unique_ptr<platform::AnalyticsLog> analytics_;
  std::unique_ptr<platform::SoundOutput> sound_;
  std::unique_ptr<platform::adsdk::SimulatedAdSdk> ads_;
  std::unique_ptr<platform::SimulatedReviewService> review_;
  std::unique_ptr<platform::DesktopJavaBridge> java_;
  std::unique_ptr<platform::UrlOpener> urlOpener_;
  std::unique_ptr<platform::HttpClient> http_;
  std::unique_ptr<platform::EventSystem> events_;
  // Pointers in the 3D view (a tap on a door), after the UI has had them.
  std::unique_ptr<platform::ColliderPointerDispatcher> colliderPointers_;
  std::unique_ptr<platform::InputPhaseHandler> inputPhases_;
  std::unique_ptr<platform::SdlBackend> window_;
  std::string windowError_;
  // The data directory's lock file, held (flock) while this game runs; -1 before.
  int dataDirLock_ = -1;
  // Steps were skipped in the background since the last frame.
  bool backgroundSinceFrame_ = false;
};
