#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/render/SceneView.h"

namespace platform {

// The lamps a frame's shaders take, and their lights as the shaders read
// them: the mesh pass and the particles light with the same lamps.

// The lights one draw takes, in both the mesh and the particle shaders.
inline constexpr int kGlMaxLights = 8;

// The frame's lamps nearest the camera, by how far their reach falls short
// of it (a wide lamp far off before a small one near), at most `max`, the
// order of the view kept among equals.
void chooseLights(const SceneView& view, std::size_t max, std::vector<const LightInstance*>& out);

// Lights packed into a shader's arrays: the chosen ones in the first slots,
// in their order; every other slot dark (no colour, a point light of range
// 1), so a shader that loops over more slots than it was given adds nothing
// for them.
struct PackedLights {
  std::array<float, kGlMaxLights * 4> position{}, color{}, direction{};  // as the shaders' uLight* arrays
  int count = 0;

  // The lights of `lights` whose bit (1 << index) is in `mask`.
  void pack(const std::vector<const LightInstance*>& lights, std::uint32_t mask);
};

}  // namespace platform
