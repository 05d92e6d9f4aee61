#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// A square RGBA8 picture with its mipmaps: level k is half level k-1 on
// each side (each texel the mean of four), down to 1 x 1.
struct TextureMips {
  int size = 0;                                   // of level 0, texels a side
  std::vector<std::vector<std::uint8_t>> levels;  // RGBA8, row by row

  int sizeOf(int level) const { return size >> level; }
  // Channel `c` (0 r ... 3 a) of texel (x, y) at a level.
  std::uint8_t at(int level, int x, int y, int c) const {
    return levels[static_cast<std::size_t>(level)][static_cast<std::size_t>((y * sizeOf(level) + x) * 4 + c)];
  }
};

// The terrain's texture, generated when a terrain is first drawn (never in
// a run without a renderer), the same for the same seed on every machine.
// It tiles seamlessly, one tile kGroundTile metres a side in world x and z.
// Each channel is a brightness around 128 (mid grey leaves the ground's own
// colour as it is) that the ground shader turns into light and dark of its
// layer: r grass (blades and clumps), g dirt (clods and pebbles; on the worn
// track its gravel), b rock (cracks and facets), a mud (smooth with wet,
// lighter smears).
inline constexpr float kGroundTile = 4;  // m

TextureMips groundTexture(std::uint64_t seed, int size = 128);

// A size that is a power of two from 4 up; any other gives no levels.
TextureMips mipmapped(int size, std::vector<std::uint8_t> level0);

}  // namespace platform
