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

// The terrain's textures, generated when a terrain is first drawn (never in
// a run without a renderer), the same for the same seed on every machine.
// Both tile seamlessly. Each channel is a brightness around 128 (mid grey
// leaves the ground's own colour as it is) that the ground shader turns
// into light and dark of its layer.
//
// The ground, in world x and z, one tile kGroundTile metres a side:
//   r grass (blades and clumps), g dirt (clods and pebbles), b rock
//   (cracks and facets), a mud (smooth with wet, lighter smears).
// The worn track, one tile kTrackTile metres across the road (centred on its
// centreline) and as long along it:
//   r the grain of packed earth and gravel, g how deep the ruts are there
//   (0 none, 255 the bottom of a rut: two wheel lines kRutOffset metres
//   either side of the centreline, wavering a little along the road).
inline constexpr float kGroundTile = 4;     // m
inline constexpr float kTrackTile = 10;     // m
inline constexpr float kRutOffset = 0.85f;  // m
inline constexpr float kRutWidth = 0.5f;    // m, of one rut

TextureMips groundTexture(std::uint64_t seed, int size = 128);
TextureMips trackTexture(std::uint64_t seed, int size = 128);

// A size that is a power of two from 4 up; any other gives no levels.
TextureMips mipmapped(int size, std::vector<std::uint8_t> level0);

}  // namespace platform
