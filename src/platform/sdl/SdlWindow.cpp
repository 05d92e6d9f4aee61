#include "platform/sdl/SdlWindow.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <string_view>

namespace platform {

namespace {

std::string envOf(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// What to call the GL context in the description.
std::string glString(const GlFunctions& gl, GLenum name) {
  const auto* s = reinterpret_cast<const char*>(gl.glGetString(name));
  return s ? std::string(s) : std::string("?");
}

}  // namespace

SdlWindow::~SdlWindow() {
  close();
}

bool SdlWindow::open(const WindowOptions& options, std::string& why) {
  close();
  const std::string asked = envOf("SDL_VIDEODRIVER");
  // SDL's video starts with the first window and stays up for the life of
  // the process: shutting it down would unload the GL driver (the next
  // window would load it again, and the leak checker would see the driver's
  // memory as leaked once its globals are gone).
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    if (asked.empty()) {
      // Only the displays this environment names: SDL would otherwise try
      // Wayland with no compositor (which writes to stderr) and end up on
      // its offscreen driver, a window that nobody sees.
      const bool wayland = !envOf("WAYLAND_DISPLAY").empty(), x11 = !envOf("DISPLAY").empty();
      SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland ? (x11 ? "wayland,x11" : "wayland") : (x11 ? "x11" : "kmsdrm"));
    }
    // Fingers are fingers: no mouse events made up from touches, no touches
    // made up from the mouse (each would be a second pointer).
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      if (asked.empty() && envOf("WAYLAND_DISPLAY").empty() && envOf("DISPLAY").empty())
        why = "no display (DISPLAY and WAYLAND_DISPLAY are unset; SDL_VIDEODRIVER=offscreen draws without one)";
      else
        why = std::string("no video: ") + SDL_GetError();
      SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);  // nothing was loaded to keep
      return false;
    }
    // Loaded once more than the windows need, so the last window closing
    // does not unload it.
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
      why = std::string("no OpenGL: ") + SDL_GetError();
      SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
      return false;
    }
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string_view driverName = driver ? driver : "";
  if (asked.empty() && (driverName == "offscreen" || driverName == "dummy")) {
    why = "no display (only SDL's " + std::string(driverName) + " driver is available)";
    close();
    return false;
  }

  auto tryContext = [&](bool es) -> bool {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The frame is drawn into the renderer's own buffers, then copied to the window.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                               options.height, flags);
    if (!window_) {
      why = std::string("cannot create a window: ") + SDL_GetError();
      return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
      why = std::string("no OpenGL ") + (es ? "ES 3.0" : "3.3 core") + " context: " + SDL_GetError();
      SDL_DestroyWindow(window_);
      window_ = nullptr;
      return false;
    }
    gles_ = es;
    return true;
  };
  // A desktop without OpenGL 3.3 core may still have ES 3.0 (and a phone has only that).
  if (!tryContext(options.gles) && (options.gles || !tryContext(true))) {
    close();
    return false;
  }
  SDL_GL_MakeCurrent(window_, context_);
  if (!gl_.load(&SDL_GL_GetProcAddress, why)) {
    close();
    return false;
  }
  vsync_ = false;
  if (options.vsync)
    vsync_ = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;  // adaptive, else plain
  else
    SDL_GL_SetSwapInterval(0);
  // An ES context's version names itself ("OpenGL ES 3.2 Mesa 22.3.6"), a desktop one's does not ("4.5 (Core Profile)
  // ...").
  const std::string version = glString(gl_, GL_VERSION);
  description_ = (version.starts_with("OpenGL") ? version : "OpenGL " + version) + ", " + glString(gl_, GL_RENDERER) +
                 ", driver " + std::string(driverName);
  return true;
}

void SdlWindow::close() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  context_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  gl_ = GlFunctions{};
}

Vec2 SdlWindow::drawableSize() const {
  if (!window_) return Vec2(0);
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

Vec2 SdlWindow::windowSize() const {
  if (!window_) return Vec2(0);
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

void SdlWindow::swap() {
  if (window_) SDL_GL_SwapWindow(window_);
}

Vec2 SdlWindow::displayResolution() const {
  if (!window_) return Vec2(0);
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (display >= 0 && SDL_GetDesktopDisplayMode(display, &mode) == 0 && mode.w > 0 && mode.h > 0)
    return {static_cast<float>(mode.w), static_cast<float>(mode.h)};
  return windowSize();
}

bool SdlWindow::fullscreen() const {
  return window_ && (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

bool SdlWindow::setResolution(int width, int height, bool full, std::string& why) {
  if (!window_) {
    why = "no window";
    return false;
  }
  if (width < 1 || height < 1) {
    why = "a resolution of " + std::to_string(width) + "x" + std::to_string(height) + " is not a size";
    return false;
  }
  if (!full) {
    if (SDL_SetWindowFullscreen(window_, 0) != 0) {
      why = std::string("cannot leave fullscreen: ") + SDL_GetError();
      return false;
    }
    SDL_SetWindowSize(window_, width, height);
    return true;
  }
  // The display's mode nearest the asked one; at the desktop's own
  // resolution no mode change is needed at all.
  const Vec2 desktop = displayResolution();
  if (desktop == Vec2(static_cast<float>(width), static_cast<float>(height)) &&
      SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0)
    return true;
  SDL_DisplayMode want{};
  want.w = width;
  want.h = height;
  SDL_DisplayMode closest{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (display >= 0 && SDL_GetClosestDisplayMode(display, &want, &closest)) SDL_SetWindowDisplayMode(window_, &closest);
  if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) == 0) return true;
  if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) return true;
  why = std::string("cannot go fullscreen: ") + SDL_GetError();
  return false;
}

}  // namespace platform
