#pragma once

#include "platform/Math.h"
#include "platform/render/Picture.h"

namespace platform {

// What game code asks of the window backend: the picture of the screen and
// the display mode. Headless there is none (Engine::graphics() is null).
class GraphicsBackend {
 public:
  virtual ~GraphicsBackend() = default;
  // The whole screen as last rendered (UI included); false when nothing has
  // been rendered yet.
  virtual bool captureScreen(Picture& out) = 0;
  // The display's current resolution in pixels.
  virtual Vec2 displayResolution() const = 0;
  // A window of this size, or fullscreen at this resolution; the engine's
  // screen size follows once the window has changed.
  virtual void setResolution(int width, int height, bool fullscreen) = 0;
  virtual bool fullscreen() const = 0;
};

}  // namespace platform
