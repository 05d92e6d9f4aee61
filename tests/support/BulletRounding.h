#pragma once

// For the tests that hold the game's arithmetic to Bullet's own, bit for bit.
// The game is built with -ffp-contract=off (no fused multiply-adds, so that
// x86-64 and aarch64 round alike). Debian's Bullet for x86-64 has no fused
// multiply-adds either (its baseline instruction set has none), but its
// aarch64 build has GCC's default contraction: thousands of them, each
// rounding once where the game rounds twice. There the two agree only to a
// few parts in a hundred thousand, which these comparisons allow; elsewhere
// they stay exact.

#include <algorithm>
#include <cmath>

namespace testsupport {

#if defined(__aarch64__)
inline constexpr bool kBulletFusesMultiplyAdds = true;
#else
inline constexpr bool kBulletFusesMultiplyAdds = false;
#endif

// Whether `ours` is Bullet's `theirs`: the same float, or, against a Bullet
// that fuses, within `relative` of it (relative to 1 at least).
inline bool sameAsBullet(float ours, float theirs, float relative = 1e-4f) {
  if (ours == theirs) return true;
  return kBulletFusesMultiplyAdds && std::abs(ours - theirs) <= relative * std::max(1.0f, std::abs(theirs));
}

}  // namespace testsupport
