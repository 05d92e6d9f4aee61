/*
 * Generates a tileable four-channel ground picture from a seed, together with its chain of smaller
 * levels. Two sources of randomness feed it: a stateless noise that hashes lattice coordinates,
 * and a stream whose state advances with each number drawn. The stream first scatters strokes,
 * pebbles and smears into float layers; a pass over the texels then adds noise to them, packs one
 * material per channel and hands the bytes to the mipmap builder. Noise and layers both wrap their
 * coordinates, which keeps the tile seamless. One stream serves the layers in turn, so an added or
 * removed draw changes everything placed after it.
 */
#include "platform/render/GroundTextures.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

std::uint64_t mix64(std::uint64_t z) {
  // Without this addition an input of 0 would stay 0 through the shifts and multiplications below.
  z += 0x9e3779b97f4a7c15ull;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

// [0, 1) from the top 24 bits: the same float on every compiler.
float unit(std::uint64_t h) {
  // 24 bits fit a float's significand exactly, so the largest result is 16777215 / 16777216 and
  // rounding never reaches 1.
  return static_cast<float>(h >> 40) * (1.0f / 16777216.0f);
}

int wrap(int v, int period) {
  // % keeps the sign of v: with period 128, -1 gives -1 here and becomes 127 below. The period
  // must be above 0.
  const int m = v % period;
  return m < 0 ? m + period : m;
}

// Value noise on a lattice of `period` cells across the tile, wrapping at
// its edges so the tile repeats without a seam; fractal sums of it.
class TileNoise {
 public:
  explicit TileNoise(std::uint64_t seed) : seed_(mix64(seed)) {}

  float lattice(int x, int y, int period) const {
    // Wrapping before hashing makes column `period` the same sample as column 0. The period goes
    // into the hash too, so octaves differ at equal coordinates.
    const auto ux = static_cast<std::uint64_t>(wrap(x, period)), uy = static_cast<std::uint64_t>(wrap(y, period));
    return unit(mix64(seed_ ^ (ux * 0x632be59bd9b4e019ull) ^ (uy * 0x85157af5ull) ^
                      (static_cast<std::uint64_t>(period) << 48)));
  }
  // u, v: 0 ... 1 across the tile.
  float value(float u, float v, int period) const {
    const float x = u * static_cast<float>(period), y = v * static_cast<float>(period);
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    float tx = x - static_cast<float>(ix), ty = y - static_cast<float>(iy);
    // Smoothstep weights have zero slope at 0 and 1, so the lattice lines do not show as creases
    // in the blend.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const float a = lattice(ix, iy, period), b = lattice(ix + 1, iy, period);
    const float c = lattice(ix, iy + 1, period), d = lattice(ix + 1, iy + 1, period);
    return a + (b - a) * tx + (c - a) * ty + (a - b - c + d) * tx * ty;
  }
  // 0 ... 1, about 0.5 on average.
  float fbm(float u, float v, int period, int octaves, float persistence) const {
    float sum = 0, amplitude = 1, total = 0;
    for (int o = 0; o < octaves; ++o) {
      // Each octave doubles the cell count, which stays whole, so every octave still repeats
      // across the tile. Dividing by the summed weights (1.875 for 4 octaves at 0.5) keeps the
      // result in 0 ... 1; `octaves` must be at least 1.
      sum += value(u, v, period << o) * amplitude;
      total += amplitude;
      amplitude *= persistence;
    }
    return sum / total;
  }

 private:
  std::uint64_t seed_;
};

// A stream of numbers for placing strokes and pebbles.
class Stream {
 public:
  explicit Stream(std::uint64_t seed) : state_(seed) {}
  // The state is a plain counter; mix64 does the scrambling.
  float next() { return unit(mix64(state_++)); }
  float range(float lo, float hi) { return lo + (hi - lo) * next(); }

 private:
  std::uint64_t state_;
};

// A float picture of one channel that wraps at its edges.
struct Layer {
  int size;
  std::vector<float> v;
  explicit Layer(int s) : size(s), v(static_cast<std::size_t>(s * s), 0.0f) {}
  float& at(int x, int y) { return v[static_cast<std::size_t>(wrap(y, size) * size + wrap(x, size))]; }
  // Adds `amount` to a soft disc, falling off to nothing at `radius` texels.
  void disc(float cx, float cy, float radius, float amount) {
    const int r = static_cast<int>(std::ceil(radius));
    for (int y = -r; y <= r; ++y)
      for (int x = -r; x <= r; ++x) {
        const int px = static_cast<int>(std::floor(cx)) + x, py = static_cast<int>(std::floor(cy)) + y;
        const float dx = static_cast<float>(px) + 0.5f - cx, dy = static_cast<float>(py) + 0.5f - cy;
        const float d = std::sqrt(dx * dx + dy * dy) / radius;
        // The falloff is quadratic: half way out a texel still gets 75% of `amount`. px and py may
        // lie outside the picture, and at() carries them over to the opposite edge.
        if (d < 1) at(px, py) += amount * (1 - d * d);
      }
  }
};

std::uint8_t toByte(float v) {
  // Sums outside 0 ... 1 are clamped here, and 0.5 gives 127.5, which lround takes up to 128, the
  // neutral grey.
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

bool powerOfTwo(int size) {
  // The lower bound also rejects 0, which would pass the bit test.
  return size >= 4 && (size & (size - 1)) == 0;
}

// Pebbles: lit from the upper left, a shadow to the lower right.
void pebbles(Layer& layer, Stream& s, int count, float minRadius, float maxRadius, float light) {
  for (int k = 0; k < count; ++k) {
    const float x = s.range(0, static_cast<float>(layer.size)), y = s.range(0, static_cast<float>(layer.size));
    const float r = s.range(minRadius, maxRadius);
    layer.disc(x + r * 0.35f, y + r * 0.35f, r * 1.1f, -light * 0.8f);
    layer.disc(x, y, r, light * s.range(0.6f, 1.2f));
  }
}

}  // namespace

TextureMips mipmapped(int size, std::vector<std::uint8_t> level0) {
  TextureMips out;
  if (!powerOfTwo(size) || level0.size() != static_cast<std::size_t>(size * size * 4)) return out;
  out.size = size;
  out.levels.push_back(std::move(level0));
  for (int s = size / 2; s >= 1; s /= 2) {
    // This reference is taken anew for each level because the push_back below may move the
    // vectors; `down` must be complete before that.
    const std::vector<std::uint8_t>& up = out.levels.back();
    std::vector<std::uint8_t> down(static_cast<std::size_t>(s * s * 4));
    const int w = s * 2;
    for (int y = 0; y < s; ++y)
      for (int x = 0; x < s; ++x)
        for (int c = 0; c < 4; ++c) {
          auto texel = [&](int dx, int dy) {
            return static_cast<int>(up[static_cast<std::size_t>(((y * 2 + dy) * w + x * 2 + dx) * 4 + c)]);
          };
          const int sum = texel(0, 0) + texel(1, 0) + texel(0, 1) + texel(1, 1);
          // Adding 2 rounds to the nearest value: a sum of 3 gives 1, not 0. Four texels of 255
          // give 255, so nothing overflows.
          down[static_cast<std::size_t>((y * s + x) * 4 + c)] = static_cast<std::uint8_t>((sum + 2) / 4);
        }
    out.levels.push_back(std::move(down));
  }
  return out;
}

TextureMips groundTexture(std::uint64_t seed, int size) {
  if (!powerOfTwo(size)) return {};
  const TileNoise noise(seed);
  Stream s(mix64(seed + 1));
  const float texels = static_cast<float>(size);
  // Grass: clumps and blades, each blade a short stroke darker at its root.
  Layer grass(size);
  for (int k = 0; k < size * size / 10; ++k) {
    const float x = s.range(0, texels), y = s.range(0, texels), angle = s.range(0, 2 * kPi);
    // Lengths scale with the picture: at 128 texels a side a blade is 1 to 3 texels long.
    const float length = s.range(2, 6) * texels / 256, shade = s.range(-0.18f, 0.22f);
    for (float t = 0; t <= 1; t += 0.2f)
      grass.at(static_cast<int>(x + std::cos(angle) * length * t),
               static_cast<int>(y + std::sin(angle) * length * t)) += shade * (0.4f + 0.6f * t);
  }
  // Dirt: clods and pebbles.
  Layer dirt(size);
  pebbles(dirt, s, size * size / 180, 0.8f * texels / 256, 3.0f * texels / 256, 0.22f);
  // Mud: wet, lighter smears.
  Layer mud(size);
  for (int k = 0; k < size / 8; ++k) {
    const float x = s.range(0, texels), y = s.range(0, texels), angle = s.range(0, 2 * kPi);
    const float r = s.range(2, 5) * texels / 256;
    // The discs sit one radius apart, so neighbours overlap into a continuous smear: 0.05 at a
    // disc's centre, 0.075 midway between two.
    for (int step = 0; step < 8; ++step)
      mud.disc(x + std::cos(angle) * r * static_cast<float>(step), y + std::sin(angle) * r * static_cast<float>(step),
               r, 0.05f);
  }
  std::vector<std::uint8_t> px(static_cast<std::size_t>(size * size * 4));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / texels, v = (static_cast<float>(y) + 0.5f) / texels;
      // `fine` is shared by all four channels as their common grain.
      const float clumps = noise.fbm(u, v, 6, 4, 0.5f), fine = noise.fbm(u, v, 48, 2, 0.5f);
      const float g = 0.5f + 0.7f * (clumps - 0.5f) + 0.45f * (fine - 0.5f) + grass.at(x, y);
      const float d =
          0.5f + 0.6f * (noise.fbm(u + 0.37f, v, 8, 4, 0.55f) - 0.5f) + 0.3f * (fine - 0.5f) + dirt.at(x, y);
      // Rock: facets (blocks of one shade) split by dark cracks.
      const float ridge = std::abs(noise.fbm(u, v + 0.21f, 4, 5, 0.55f) - 0.5f);
      // The ridge is 0 where the noise crosses 0.5, which traces thin winding lines. A crack is 1
      // there and fades to 0 at a ridge of 0.035; at 0.0175 it is 0.5, which darkens the rock by
      // 0.1.
      const float crack = 1 - std::clamp(ridge / 0.035f, 0.0f, 1.0f);
      // Blocks a tenth of the tile across, their edges off the tile's own.
      const float facet = noise.lattice(static_cast<int>(u * 10 + 0.5f), static_cast<int>(v * 10 + 0.5f), 10);
      const float r = 0.55f + 0.25f * (facet - 0.5f) + 0.25f * (fine - 0.5f) - 0.4f * crack * crack;
      const float m = 0.5f + 0.5f * (noise.fbm(u, v + 0.5f, 3, 3, 0.5f) - 0.5f) + 0.15f * (fine - 0.5f) + mud.at(x, y);
      std::uint8_t* p = &px[static_cast<std::size_t>((y * size + x) * 4)];
      p[0] = toByte(g);
      p[1] = toByte(d);
      p[2] = toByte(r);
      p[3] = toByte(m);
    }
  return mipmapped(size, std::move(px));
}

}  // namespace platform
