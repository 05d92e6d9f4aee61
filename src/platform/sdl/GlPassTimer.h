#pragma once

#include <array>
#include <chrono>

#include "platform/sdl/GlFunctions.h"

namespace platform {

// The parts of a frame the renderer can time apart.
enum class GlPass {
  Prepare,    // collecting the scene and the UI, culling and sorting the meshes, their instances uploaded
  Opaque,     // the opaque meshes other than terrains
  Ground,     // the terrains
  Sky,        // the sky where the opaque meshes left the far plane showing
  Blended,    // the see-through meshes (blob shadows, glass)
  Particles,  // every particle system's particles
  Glows,      // the lamps' halos
  Resolve,    // the multisampled scene into the picture
  Ui,         // the UI over the picture
  Blit,       // the picture copied to the window
};
constexpr int kGlPassCount = static_cast<int>(GlPass::Blit) + 1;
// The name of a pass as a benchmark's column heads it.
const char* glPassName(GlPass pass);

// Times the passes of a frame: when switched on, each mark waits for the GPU
// to finish (glFinish) and adds the wall time since the previous mark to
// that pass. Waiting serialises the passes, so the parts add up to more than
// an untimed frame: a benchmark's tool, off in the game.
class GlPassTimer {
 public:
  using Clock = std::chrono::steady_clock;

  bool on = false;
  // Milliseconds each pass took, summed over the frames since the last reset.
  std::array<double, kGlPassCount> ms{};
  int frames = 0;

  void reset() {
    ms.fill(0);
    frames = 0;
  }
  // Starts a frame: waits for what was queued before it.
  void begin(const GlFunctions& gl);
  // Ends `pass`: what ran since the last mark was its.
  void mark(const GlFunctions& gl, GlPass pass);

 private:
  Clock::time_point last_{};
};

}  // namespace platform
