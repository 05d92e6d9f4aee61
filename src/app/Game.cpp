#include "app/Game.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "content/Content.h"
#include "platform/AnalyticsLog.h"
#include "platform/DesktopJavaBridge.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SettingsStore.h"
#include "platform/UrlOpeners.h"
#include "platform/adsdk/SimulatedAdSdk.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/openal/SoundOutput.h"
#include "platform/physics/ColliderPointer.h"
#include "platform/render/Picture.h"
#include "platform/review/SimulatedReviewService.h"
#include "platform/sdl/SdlBackend.h"
#include "platform/ui/Ui.h"
#include "state/Keys.h"

namespace {

// The input phase: the UI event system first, then pointers in the 3D view.
class InputPhases : public platform::InputPhaseHandler {
 public:
  InputPhases(platform::InputPhaseHandler& ui, platform::InputPhaseHandler& world) : ui_(ui), world_(world) {}
  void process() override {
    ui_.process();
    world_.process();
  }

 private:
  platform::InputPhaseHandler& ui_;
  platform::InputPhaseHandler& world_;
};

}  // namespace

Game::Game(GameOptions options) : options_(std::move(options)), log_(std::make_unique<platform::Log>()) {
  log_->setStdout(options_.logToStdout);
}

Game::~Game() {
  // The scenes end before the store and the log they use.
  if (window_) window_->detach();
  if (engine_) {
    engine_->setInputPhaseHandler(nullptr);
    log_->setClock([t = engine_->time().time] { return t; });
  }
  sound_.reset();
  ads_.reset();     // its worker and its overlay go before the engine
  review_.reset();  // its dialog too
  if (engine_) engine_->provide<platform::JavaBridge>(nullptr);
  java_.reset();
  if (engine_) engine_->provide<platform::UrlOpener>(nullptr);
  urlOpener_.reset();
  if (engine_) engine_->provide<platform::HttpClient>(nullptr);
  http_.reset();  // its worker posts to the engine's queue
  inputPhases_.reset();
  colliderPointers_.reset();
  if (engine_) engine_->provide<platform::EventSystem>(nullptr);
  events_.reset();
  // The analytics sink writes what is queued and goes before the engine
  // whose main-thread queue it posts to (withdrawn first: the scenes ending
  // with the engine find no sink rather than a gone one).
  if (engine_) engine_->provide<platform::Analytics>(nullptr);
  analytics_.reset();
  engine_.reset();
  store_.reset();
  window_.reset();
  if (dataDirLock_ >= 0) ::close(dataDirLock_);  // lets the directory go
}

std::filesystem::path Game::defaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "offroad";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "offroad";
  return std::filesystem::current_path() / "offroad-data";
}

bool Game::start() {
  // The window first: where there is none, nothing else is worth setting up.
  if (!options_.headless && !openWindow()) return false;
  if (!claimDataDir()) return false;
  startServices();
  startInput();
  if (window_ && !attachRenderer()) return false;
  return loadFirstScene();
}

bool Game::openWindow() {
  platform::WindowOptions w;
  w.width = static_cast<int>(options_.screen.x);
  w.height = static_cast<int>(options_.screen.y);
  w.fullscreen = options_.fullscreen;
  w.vsync = options_.vsync;
  w.gles = options_.gles;
  window_ = std::make_unique<platform::SdlBackend>();
  if (window_->open(w, windowError_)) return true;
  window_.reset();
  return false;
}

// The data directory made, locked for this process, and the log, the store
// and the engine opened on it.
bool Game::claimDataDir() {
  std::error_code ec;
  std::filesystem::create_directories(options_.dataDir, ec);
  if (ec || !std::filesystem::is_directory(options_.dataDir)) {
    log_->error("cannot use the data directory " + options_.dataDir.string() + ": " +
                (ec ? ec.message() : std::string("not a directory")));
    return false;
  }
  // One game per data directory: an advisory lock on a file of its own,
  // which the system lets go when the process ends, even by a kill.
  const std::filesystem::path lockFile = options_.dataDir / "offroad.lock";
  dataDirLock_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (dataDirLock_ < 0 || ::flock(dataDirLock_, LOCK_EX | LOCK_NB) != 0) {
    const int code = errno;
    log_->error(code == EWOULDBLOCK ? "the data directory " + options_.dataDir.string() +
                                          " is in use by another game process; one game at a time plays on it"
                                    : "cannot lock the data directory " + options_.dataDir.string() + " (" +
                                          lockFile.string() + ": " + std::generic_category().message(code) + ")");
    return false;
  }
  log_->openFile((options_.dataDir / "offroad.log").string());
  store_ = std::make_unique<platform::SettingsStore>(options_.dataDir / "settings.db", *log_);
  engine_ = std::make_unique<platform::Engine>(*log_, *store_, options_.seed);
  engine_->provide<Deployment>(&options_.deployment);
  engine_->provide<content::PlayOptions>(&options_.play);
  return true;
}

// The services the scenes reach through the engine: analytics, sound, ads,
// review, the Java bridge, links and the network.
void Game::startServices() {
  auto clock = [e = engine_.get()] { return e->time().time; };
  log_->setClock(clock);
  analytics_ = std::make_unique<platform::AnalyticsLog>(options_.dataDir, *log_, engine_->mainThread(), clock);
  engine_->provide<platform::Analytics>(analytics_.get());
  sound_ = std::make_unique<platform::SoundOutput>(*engine_, options_.headless);
  // A player at the window, as against a headless or scripted run: only then
  // do shown ads and dialogs wait for a tap, links open in the browser and the
  // network is reached on the game's own.
  const bool playing = !options_.headless && options_.windowInput;
  // The ad SDK: a test network answering each of the deployment's ad units
  // as its slot is set. Headless or scripted, a shown ad closes itself; in
  // play the player closes it.
  platform::adsdk::SimulatedAdSdkOptions adOptions;
  const Deployment& d = options_.deployment;
  adOptions.adUnits = {{d.interstitialHigh, platform::adsdk::AdSlot::InterstitialHigh},
                       {d.interstitialLow, platform::adsdk::AdSlot::InterstitialLow},
                       {d.rewardedHigh, platform::adsdk::AdSlot::RewardedHigh},
                       {d.rewardedLow, platform::adsdk::AdSlot::RewardedLow}};
  adOptions.selfClosing = !playing;
  adOptions.settings = options_.adSettings;
  ads_ = std::make_unique<platform::adsdk::SimulatedAdSdk>(*engine_, std::move(adOptions));
  // The review service: headless or scripted, its rating dialog closes itself.
  platform::SimulatedReviewOptions reviewOptions;
  reviewOptions.requestSucceeds = options_.reviewSucceeds;
  reviewOptions.selfClosing = !playing;
  review_ = std::make_unique<platform::SimulatedReviewService>(*engine_, reviewOptions);
  java_ = std::make_unique<platform::DesktopJavaBridge>(*log_);
  engine_->provide<platform::JavaBridge>(java_.get());
  // Headless or scripted, a link is the platform line alone.
  if (playing)
    urlOpener_ = std::make_unique<platform::DesktopUrlOpener>(*log_);
  else
    urlOpener_ = std::make_unique<platform::LoggingUrlOpener>(*log_);
  engine_->provide<platform::UrlOpener>(urlOpener_.get());
  // Headless and scripted runs reach the network only for an address given
  // on the command line; otherwise the promotion record's download fails at
  // once, the same way every run.
  if (playing || options_.promoUrlGiven) {
    http_ = std::make_unique<platform::CurlHttpClient>(engine_->mainThread());
    engine_->provide<platform::HttpClient>(http_.get());
  }
}

// The screen, the event system and how pointers reach the UI and the 3D view.
void Game::startInput() {
  engine_->setScreenSize(options_.screen);
  engine_->setScreenDpi(options_.dpi);
  engine_->setPersistentDataPath(options_.dataDir);
  events_ = std::make_unique<platform::EventSystem>(*engine_);
  engine_->provide<platform::EventSystem>(events_.get());
  colliderPointers_ = std::make_unique<platform::ColliderPointerDispatcher>(*engine_);
  inputPhases_ = std::make_unique<InputPhases>(*events_, *colliderPointers_);
  engine_->setInputPhaseHandler(inputPhases_.get());
}

bool Game::attachRenderer() {
  platform::RendererOptions r;
  if (!options_.fontPath.empty()) r.fontPath = options_.fontPath;
  r.msaaSamples = options_.msaaSamples;
  if (!window_->attach(*engine_, events_.get(), r, windowError_)) {
    window_.reset();
    return false;
  }
  // Which context the driver gave: a desktop without OpenGL 3.3 core gets ES 3.0.
  const platform::SdlWindow& w = window_->window();
  log_->info("graphics: " + w.description() + (w.gles() == options_.gles ? "" : " (no OpenGL 3.3 core context here)"));
  return true;
}

// The level asked for stored, then the first scene loaded (the boot scene
// unless another is named).
bool Game::loadFirstScene() {
  if (options_.level > 0) store_->setInt(keys::LevelNumber, options_.level);
  // A level run started directly on a fresh install plays the first level
  // (the level screen stores the chosen level before it loads the run).
  if (options_.scene == scenes::extra && store_->getInt(keys::LevelNumber) == 0) {
    store_->setInt(keys::LevelNumber, 1);
    log_->info("no level stored: playing level 1");
  }
  content::registerScenes(*engine_);
  const std::string first = options_.scene.empty() ? scenes::Boot : options_.scene;
  if (!engine_->hasScene(first)) {
    std::string names;
    for (const std::string& name : engine_->sceneNames()) names += (names.empty() ? "" : ", ") + name;
    log_->error("there is no scene named \"" + first + "\"; the scenes are " + names);
    return false;
  }
  // Starting elsewhere than the boot scene first makes what the boot scene
  // would have left behind.
  if (first != scenes::Boot) content::buildSurvivors(*engine_);
  return engine_->loadSceneNow(first);
}

void Game::frame() {
  step(options_.windowInput, nullptr);
}

void Game::play() {
  if (!window_) {
    while (!engine_->quitRequested()) frame();
    return;
  }
  platform::FrameClock& clock = window_->clock();
  realFrameDt(clock);  // starts the clock
  while (!engine_->quitRequested()) step(true, &clock);
}

float Game::realFrameDt(platform::FrameClock& clock) {
  return clock.tick(window_->now(), engine_->time().fixedDeltaTime, engine_->timeScale());
}

void Game::step(bool windowInput, platform::FrameClock* clock) {
  if (window_) window_->pumpEvents(windowInput);
  if (engine_->inBackground()) {
    // No frame runs in the background: game time, physics and routines
    // stand still; the sound output holds every voice. The store commits
    // every write as it is made; the analytics events still queued are
    // written out on the way, so a kill in the background loses nothing.
    if (!backgroundSinceFrame_ && analytics_) analytics_->waitUntilWritten();
    if (sound_) sound_->update();
    if (window_ && clock) window_->waitForEvents(100);
    backgroundSinceFrame_ = true;
    return;
  }
  // The time spent in the background is no frame's: the clock starts again.
  if (backgroundSinceFrame_ && clock) realFrameDt(*clock);
  backgroundSinceFrame_ = false;
  // The real time since the last frame is measured once the events are in.
  const float dt = clock ? realFrameDt(*clock) : options_.frameDt;
  engine_->frame(dt);
  if (sound_) sound_->update();
  if (window_) window_->present();
}

bool Game::screenshot(const std::filesystem::path& file, std::string& why) {
  if (!window_) {
    why = "no picture without a window (headless run)";
    return false;
  }
  platform::Picture picture;
  if (!window_->captureScreen(picture)) {
    why = "nothing has been rendered yet";
    return false;
  }
  return platform::writePng(picture, file, why);
}
