#include "level/RunStars.h"

#include <algorithm>
#include <cmath>

#include "level/Pause.h"

namespace {

// Of the calm drive's time.
constexpr float kThreeStarShare = 0.75f;
constexpr float kTwoStarShare = 1.40f;
// Of the countdown, the longest a star time may be: a two-star run leaves at
// least a tenth of it, a three-star run at least three tenths.
constexpr float kTwoStarCap = 0.90f;
constexpr float kThreeStarCap = 0.70f;

}  // namespace

StarTimes starTimesFor(float calmDriveSeconds) {
  const float calm = std::max(calmDriveSeconds, 1.0f);
  StarTimes times;
  times.three = std::floor(std::min(kThreeStarShare * calm, kThreeStarCap * Pause::kLevelSeconds));
  times.two = std::floor(std::min(kTwoStarShare * calm, kTwoStarCap * Pause::kLevelSeconds));
  times.two = std::max(times.two, times.three + 1);
  return times;
}

int starsFor(const StarTimes& times, float seconds, int hits) {
  if (hits == 0 && seconds <= times.three) return 3;
  if (hits <= kTwoStarHits && seconds <= times.two) return 2;
  return 1;
}
