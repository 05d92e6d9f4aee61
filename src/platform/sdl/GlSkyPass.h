#pragma once

#include "platform/sdl/GlFrame.h"
#include "platform/sdl/GlFunctions.h"
#include "platform/sdl/GlShaders.h"

namespace platform {

// The sky of the engine's render settings (gradient, sun or moon, clouds,
// stars) on one triangle over the screen, on the far plane: drawn after the
// opaque meshes, it shades only the pixels they left showing.
class GlSkyPass {
 public:
  GlSkyPass(const GlFunctions& gl, const SkyShader (&shaders)[4]) : gl_(gl), shaders_(shaders) {}
  ~GlSkyPass();
  GlSkyPass(const GlSkyPass&) = delete;
  GlSkyPass& operator=(const GlSkyPass&) = delete;

  void init();
  void draw(GlFrame& frame);

 private:
  const GlFunctions& gl_;
  const SkyShader (&shaders_)[4];
  GLuint emptyVao_ = 0;  // the vertices come from gl_VertexID
};

}  // namespace platform
