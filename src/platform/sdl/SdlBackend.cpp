/*
 * Ties the window, the input translation and the GL renderer to one engine. open() has to succeed
 * before attach(), which starts the renderer on the window's GL functions and registers it with
 * the engine. From then on pumpEvents() drains SDL's queue into the engine's input and present()
 * swaps the frame. engine_ is null before attach() and after detach(), so the event and size code
 * checks it first.
 */
#include "platform/sdl/SdlBackend.h"

#include <SDL2/SDL.h>

#include "platform/Engine.h"
#include "platform/Log.h"

namespace platform {

// detach() comes first so the engine no longer points at the renderer destroyed below, and devices
// close while their SDL subsystems are still up.
SdlBackend::~SdlBackend() {
  detach();
  input_.closeDevices();
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR))
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR);
  renderer_.reset();  // its GL objects go while the context is still there
  window_.close();
}

bool SdlBackend::open(const WindowOptions& options, std::string& why) {
  if (!window_.open(options, why)) return false;
  // Controllers and the tilt sensor are extras: without them the game plays
  // on the keyboard and the screen.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) == 0) input_.openDevices();
  return true;
}

bool SdlBackend::attach(Engine& engine, const EventSystem* events, const RendererOptions& options, std::string& why) {
  if (!window_.isOpen()) {
    why = "no window";
    return false;
  }
  // Kept local until init() succeeds, so a failed start leaves renderer_ and engine_ as they were.
  auto renderer = std::make_unique<GlRenderer>(engine, events, window_.gl(), window_.gles());
  if (!renderer->init(options, why)) return false;
  renderer_ = std::move(renderer);
  engine_ = &engine;
  engine.setRenderer(renderer_.get());
  engine.setGraphics(this);
  syncSizes();
  return true;
}

void SdlBackend::detach() {
  if (!engine_) return;
  engine_->setRenderer(nullptr);
  engine_->setGraphics(nullptr);
  engine_ = nullptr;
}

void SdlBackend::syncSizes() {
  const Vec2 drawable = window_.drawableSize();
  input_.setSizes(window_.windowSize(), drawable);
  // A closed window reports a size of zero; the engine then keeps its last one.
  if (engine_ && drawable.x > 0 && drawable.y > 0 && engine_->screenSize() != drawable)
    engine_->setScreenSize(drawable);
}

void SdlBackend::pumpEvents(bool takeInput) {
  if (!window_.isOpen()) return;
  SdlInput::Outcome outcome;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (!engine_) continue;
    input_.apply(e, engine_->input(), takeInput, outcome);
    // Passed on and cleared after each event, so leaving and returning within one pump reach the
    // engine as two calls in order.
    if (outcome.background) engine_->setInBackground(*outcome.background);
    outcome.background.reset();
  }
  if (outcome.quit && engine_) engine_->requestQuit();
  syncSizes();
}

void SdlBackend::waitForEvents(int milliseconds) {
  // Given a null event, SDL leaves what arrived in the queue for pumpEvents().
  if (window_.isOpen()) SDL_WaitEventTimeout(nullptr, milliseconds);
}

void SdlBackend::present() {
  window_.swap();
  if (window_.vsync()) return;
  // Without vertical sync, no more than 240 frames a second: more shows
  // nothing and only heats the machine.
  constexpr double kMinFrame = 1.0 / 240;
  // The minimum is about 4.17 ms: with 1.5 ms gone since the last swap, 2.67 ms remain, which the
  // cast cuts to a 2 ms delay.
  const double t = now();
  if (lastPresent_ > 0 && t - lastPresent_ < kMinFrame)
    SDL_Delay(static_cast<Uint32>((kMinFrame - (t - lastPresent_)) * 1000.0));
  lastPresent_ = now();
}

double SdlBackend::now() const {
  return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

bool SdlBackend::captureScreen(Picture& out) {
  return renderer_ && renderer_->capture(out);
}

Vec2 SdlBackend::displayResolution() const {
  return window_.displayResolution();
}

void SdlBackend::setResolution(int width, int height, bool fullscreen) {
  std::string why;
  if (!window_.setResolution(width, height, fullscreen, why)) {
    if (engine_) engine_->log().error("screen resolution: " + why);
    return;
  }
  syncSizes();
}

bool SdlBackend::fullscreen() const {
  return window_.fullscreen();
}

}  // namespace platform
