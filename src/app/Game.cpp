#include "app/Game.h"

#include <cstdlib>
#include <system_error>

#include "content/Content.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SettingsStore.h"
#include "platform/ui/Ui.h"
#include "state/Keys.h"

Game::Game(GameOptions options) : options_(std::move(options)), log_(std::make_unique<platform::Log>()) {
  log_->setStdout(options_.logToStdout);
}

Game::~Game() {
  // The scenes end before the store and the log they use.
  if (engine_) {
    engine_->setInputPhaseHandler(nullptr);
    log_->setClock([t = engine_->time().time] { return t; });
  }
  events_.reset();
  engine_.reset();
  store_.reset();
}

std::filesystem::path Game::defaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "offroad";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "offroad";
  return std::filesystem::current_path() / "offroad-data";
}

bool Game::start() {
  std::error_code ec;
  std::filesystem::create_directories(options_.dataDir, ec);
  if (ec || !std::filesystem::is_directory(options_.dataDir)) {
    log_->error("cannot use the data directory " + options_.dataDir.string() + ": " +
                (ec ? ec.message() : std::string("not a directory")));
    return false;
  }
  log_->openFile((options_.dataDir / "offroad.log").string());
  store_ = std::make_unique<platform::SettingsStore>(options_.dataDir / "settings.db", *log_);
  engine_ = std::make_unique<platform::Engine>(*log_, *store_, options_.seed);
  log_->setClock([e = engine_.get()] { return e->time().time; });
  engine_->setScreenSize(options_.screen);
  engine_->setPersistentDataPath(options_.dataDir);
  events_ = std::make_unique<platform::EventSystem>(*engine_);
  engine_->setInputPhaseHandler(events_.get());

  content::registerScenes(*engine_);
  const std::string first = options_.scene.empty() ? scenes::Boot : options_.scene;
  if (!engine_->hasScene(first)) {
    log_->error("there is no scene named \"" + first + "\"");
    return false;
  }
  // Starting elsewhere than the boot scene first makes what the boot scene
  // would have left behind.
  if (first != scenes::Boot) content::buildSurvivors(*engine_);
  return engine_->loadSceneNow(first);
}

void Game::frame() { engine_->frame(options_.frameDt); }
