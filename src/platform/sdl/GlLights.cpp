/*
 * Picks the lamps a frame is lit by and flattens a masked subset of them into arrays of four
 * floats per slot. chooseLights gives pointers into the view's own lights, so they hold only while
 * that list is unchanged, and pack reads through such pointers.
 */
#include "platform/sdl/GlLights.h"

#include <algorithm>

#include "platform/sdl/GlShaders.h"

namespace platform {

static_assert(MeshShader::kMaxLights == kGlMaxLights && ParticleShader::kMaxLights == kGlMaxLights,
              "the mesh and particle shaders take the lights one pack holds");

void chooseLights(const SceneView& view, std::size_t max, std::vector<const LightInstance*>& out) {
  out.clear();
  for (const LightInstance& l : view.lights) out.push_back(&l);
  std::stable_sort(out.begin(), out.end(), [&](const LightInstance* a, const LightInstance* b) {
    // A lamp 30 away with range 25 scores 5 and goes before one 10 away with range 2, which scores
    // 8.
    return glm::length(a->position - view.cameraPosition) - a->range <
           glm::length(b->position - view.cameraPosition) - b->range;
  });
  if (out.size() > max) out.resize(max);
}

void PackedLights::pack(const std::vector<const LightInstance*>& lights, std::uint32_t mask) {
  position.fill(0);
  color.fill(0);
  direction.fill(0);
  count = 0;
  for (std::size_t i = 0; i < lights.size() && count < kGlMaxLights; ++i) {
    if (!(mask & (1u << i))) continue;
    const LightInstance& l = *lights[i];
    const auto k = static_cast<std::size_t>(count++) * 4;
    position[k] = l.position.x, position[k + 1] = l.position.y, position[k + 2] = l.position.z;
    position[k + 3] = std::max(l.range, 0.01f);
    color[k] = l.color.r, color[k + 1] = l.color.g, color[k + 2] = l.color.b;
    // A cosine is never below -1, so -2 marks a point light.
    color[k + 3] = l.spot ? l.cosHalfAngle : -2.0f;
    direction[k] = l.direction.x, direction[k + 1] = l.direction.y, direction[k + 2] = l.direction.z;
  }
  for (int slot = count; slot < kGlMaxLights; ++slot) {
    const auto k = static_cast<std::size_t>(slot) * 4;
    position[k + 3] = 1;
    color[k + 3] = -2;
  }
}

}  // namespace platform
