#include "course/CourseParams.h"

#include <algorithm>
#include <cmath>

#include "course/Random.h"

namespace course {

namespace {
float lerp(float a, float b, float t) {
  return a + (b - a) * t;
}
}  // namespace

CourseParams courseParamsFor(int level) {
  level = std::clamp(level, 1, kLevelCount);
  CourseParams s;
  s.level = level;
  s.seed = mix64(0x0ff20adULL * 1000003ULL + static_cast<std::uint64_t>(level));
  const float t = std::min(1.0f, static_cast<float>(level - 1) / static_cast<float>(kDifficultySpan));
  // Eased so the first levels stay gentle a little longer.
  const float e = t * (0.6f + 0.4f * t);
  s.length = std::round(lerp(740, 840, t));
  s.width = lerp(14, 7, e);
  s.roughness = lerp(0.03f, 0.25f, e);
  s.minRadius = lerp(60, 15, e);
  s.maxGrade = lerp(6, 18, e);
  s.maxTurn = lerp(30, 80, e);
  s.turnsPerKm = lerp(4, 12, e);
  s.climbs = static_cast<int>(std::floor(lerp(0, 6.99f, e)));
  s.hillHeight = lerp(8, 20, e);
  s.shoulder = lerp(25, 6, e);
  // No obstacles on the first levels, then up to two per 100 m.
  const float perHundred = std::max(0.0f, (t - 0.12f) / 0.88f) * 2.0f;
  s.obstacles = static_cast<int>(std::floor(perHundred * s.length / 100.0f));
  // A gate every 150 ... 200 m, the finish after the last.
  s.checkpoints = std::max(1, static_cast<int>(std::lround(s.length / 175.0f)) - 1);
  static constexpr Scenery kinds[] = {Scenery::Meadow, Scenery::Forest, Scenery::Rocky};
  s.scenery = kinds[(level - 1) % 3];
  return s;
}

}  // namespace course
