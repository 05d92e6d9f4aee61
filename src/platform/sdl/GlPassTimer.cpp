/*
 * Charges each stretch of wall time to the pass named at its end: begin sets the starting point
 * and each mark moves it on, so marks must follow the order the passes run in.
 */
#include "platform/sdl/GlPassTimer.h"

namespace platform {

const char* glPassName(GlPass pass) {
  switch (pass) {
    case GlPass::Prepare:
      return "prepare";
    case GlPass::Opaque:
      return "opaque";
    case GlPass::Ground:
      return "ground";
    case GlPass::Sky:
      return "sky";
    case GlPass::Blended:
      return "blended";
    case GlPass::Particles:
      return "particles";
    case GlPass::Glows:
      return "glows";
    case GlPass::Resolve:
      return "resolve";
    case GlPass::Ui:
      return "ui";
    case GlPass::Blit:
      return "blit";
  }
  // Reached only by a value outside the enumerators.
  return "?";
}

void GlPassTimer::begin(const GlFunctions& gl) {
  if (!on) return;
  gl.glFinish();
  last_ = Clock::now();
  ++frames;
}

void GlPassTimer::mark(const GlFunctions& gl, GlPass pass) {
  if (!on) return;
  gl.glFinish();
  const Clock::time_point now = Clock::now();
  // Added, not assigned: a pass marked twice in a frame keeps both stretches.
  ms[static_cast<std::size_t>(pass)] += std::chrono::duration<double, std::milli>(now - last_).count();
  last_ = now;
}

}  // namespace platform
