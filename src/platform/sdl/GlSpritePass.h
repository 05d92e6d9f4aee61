#pragma once

#include <vector>

#include "platform/sdl/GlFrame.h"
#include "platform/sdl/GlFunctions.h"
#include "platform/sdl/GlLights.h"
#include "platform/sdl/GlMeshCache.h"
#include "platform/sdl/GlShaders.h"

namespace platform {

// What the scene draws as camera-facing quads over the meshes and the sky,
// tested against their depth and written into none of it: the particles of
// the particle systems (blended, lit by the scene, all in one draw) and the
// halos of glowing lamps (added).
class GlSpritePass {
 public:
  GlSpritePass(const GlFunctions& gl, const GlowShader& glow, const ParticleShader& particle)
      : gl_(gl), glowShader_(glow), particleShader_(particle) {}
  ~GlSpritePass();
  GlSpritePass(const GlSpritePass&) = delete;
  GlSpritePass& operator=(const GlSpritePass&) = delete;

  void init();
  void drawParticles(GlFrame& frame);
  void drawGlows(GlFrame& frame);

 private:
  // Uploads the collected instances into `array` and draws one quad per
  // instance of `floatsPerInstance` floats, blended with the given factors.
  void drawQuads(GlFrame& frame, const GlInstanceArray& array, int floatsPerInstance, GLenum sourceFactor,
                 GLenum destinationFactor);

  // The lamps that light the particles, into the particle shader (in use).
  void sendLights(const GlFrame& frame);

  const GlFunctions& gl_;
  const GlowShader& glowShader_;
  const ParticleShader& particleShader_;
  GlInstanceArray glows_, particles_;
  std::vector<float> instances_;              // this draw's, refilled by each
  std::vector<const LightInstance*> lights_;  // the frame's chosen lamps (chooseLights)
  PackedLights packed_;
};

}  // namespace platform
