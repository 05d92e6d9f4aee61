#pragma once

#include <memory>
#include <string>

#include "platform/render/GraphicsBackend.h"
#include "platform/sdl/FrameClock.h"
#include "platform/sdl/GlRenderer.h"
#include "platform/sdl/SdlInput.h"
#include "platform/sdl/SdlWindow.h"

namespace platform {

class Engine;
class EventSystem;

// The window backend as the game sees it: the window and its GL context, the
// renderer hooked into the engine's frame, SDL's events turned into the
// engine's input, the real-time frame clock, screen capture and display modes.
class SdlBackend : public GraphicsBackend {
 public:
  SdlBackend() = default;
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  // Opens the window; false with a one-line reason when there is none to be had.
  bool open(const WindowOptions& options, std::string& why);
  // Hooks the renderer, the screen size and the graphics services into the
  // engine; false with `why` when the renderer cannot start.
  bool attach(Engine& engine, const EventSystem* events, const RendererOptions& options, std::string& why);
  // Unhooks from the engine (before the engine goes).
  void detach();

  // Handles every waiting window event: the close button asks the engine to
  // quit, a resize changes its screen size, and (when takeInput) keys, mouse
  // and fingers go to its input, and the app going to the background and
  // back reaches the engine (Engine::setInBackground) in the order it came.
  void pumpEvents(bool takeInput);
  // Sleeps until a window event waits (or `milliseconds` pass): the frame
  // loop while the app is in the background.
  void waitForEvents(int milliseconds);
  // Shows the rendered frame.
  void present();
  // Seconds on a steady clock, for the frame clock.
  double now() const;

  SdlWindow& window() { return window_; }
  GlRenderer* renderer() { return renderer_.get(); }
  SdlInput& input() { return input_; }
  FrameClock& clock() { return clock_; }

  bool captureScreen(Picture& out) override;
  Vec2 displayResolution() const override;
  void setResolution(int width, int height, bool fullscreen) override;
  bool fullscreen() const override;

 private:
  void syncSizes();

  SdlWindow window_;
  SdlInput input_;
  FrameClock clock_;
  std::unique_ptr<GlRenderer> renderer_;
  Engine* engine_ = nullptr;
  double lastPresent_ = 0;
};

}  // namespace platform
