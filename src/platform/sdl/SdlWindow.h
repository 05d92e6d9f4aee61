#pragma once

#include <string>

#include "platform/Math.h"
#include "platform/sdl/GlFunctions.h"

struct SDL_Window;

namespace platform {

struct WindowOptions {
  std::string title = "Off-Road";
  int width = 1280;
  int height = 720;
  bool resizable = true;
  bool fullscreen = false;
  bool vsync = true;
  // OpenGL ES 3.0 instead of OpenGL 3.3 core (what a phone has); the same
  // shaders run on both.
  bool gles = false;
};

// The game's window with its OpenGL context, one at a time. The first one
// starts SDL's video, which then stays up until the process ends.
//
// The video driver is SDL's choice among the displays this environment names
// (WAYLAND_DISPLAY, DISPLAY, else the console). SDL_VIDEODRIVER, when set,
// picks the driver itself: "offscreen" gives a real GL context with no
// display at all. Without it, a window on no display at all is refused
// rather than silently drawn into nothing.
class SdlWindow {
 public:
  SdlWindow() = default;
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // False with the reason in `why` (one line) when no window or context can be had.
  bool open(const WindowOptions& options, std::string& why);
  void close();
  bool isOpen() const { return window_ != nullptr; }

  SDL_Window* handle() const { return window_; }
  const GlFunctions& gl() const { return gl_; }
  bool gles() const { return gles_; }
  // Whether presenting waits for the display (vertical sync).
  bool vsync() const { return vsync_; }
  // "OpenGL 4.5 (Core Profile) Mesa 22.3.6, llvmpipe (LLVM 15.0.6, 256 bits), driver offscreen", or
  // "OpenGL ES 3.2 Mesa 22.3.6, llvmpipe (LLVM 15.0.6, 256 bits), driver offscreen"
  const std::string& description() const { return description_; }

  // The size in pixels that the context draws (the engine's screen size).
  Vec2 drawableSize() const;
  // The size in window coordinates that mouse events use.
  Vec2 windowSize() const;
  void swap();

  // The current display mode's resolution (the window's size when the
  // driver has no display).
  Vec2 displayResolution() const;
  // A window of this size, or fullscreen at this resolution. False when the
  // driver refused (the window stays as it was).
  bool setResolution(int width, int height, bool fullscreen, std::string& why);
  bool fullscreen() const;

 private:
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool gles_ = false;
  bool vsync_ = false;
  GlFunctions gl_;
  std::string description_;
};

}  // namespace platform
