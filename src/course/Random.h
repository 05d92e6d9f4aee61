#pragma once

#include <cstdint>

namespace course {

// One step of splitmix64: a well-mixed 64-bit value from any input.
constexpr std::uint64_t mix64(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// The courses' own random sequence (splitmix64) and its own conversion to
// real numbers, so a seed gives the same course with any compiler and
// standard library.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    state_ += 0x9e3779b97f4a7c15ULL;
    std::uint64_t x = state_;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
  }
  // [0, 1): the top 53 bits, exact in a double.
  double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
  double range(double lo, double hi) { return lo + (hi - lo) * unit(); }
  // -1 or +1.
  double sign() { return (next() >> 63) ? 1.0 : -1.0; }

 private:
  std::uint64_t state_;
};

// [0, 1) from a hash of a lattice point and a seed: the corners of the
// value noise.
inline double latticeValue(std::int64_t x, std::int64_t z, std::uint64_t seed) {
  const std::uint64_t h = mix64(seed ^ mix64(static_cast<std::uint64_t>(x) * 0x632be59bd9b4e019ULL ^
                                             static_cast<std::uint64_t>(z) * 0x85157af5ULL));
  return static_cast<double>(h >> 11) * (1.0 / 9007199254740992.0);
}

}  // namespace course
