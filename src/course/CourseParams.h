#pragma once

#include <cstdint>

#include "state/Catalogue.h"

namespace course {

// What grows between the hills.
enum class Scenery { Meadow, Forest, Rocky };

// The knobs of one level's course. Lengths in metres, angles in degrees.
struct CourseParams {
  int level = 1;            // 1 ... kLevelCount
  std::uint64_t seed = 0;   // with the attempt, the whole course
  float length = 600;       // along the route, start to end
  float width = 14;         // of the road
  float roughness = 0.03f;  // height of the bumps on the road
  float minRadius = 60;     // the tightest turn of the centreline
  float maxGrade = 6;       // steepest climb or descent along the route
  float maxTurn = 30;       // heading change at one control point of the route
  float turnsPerKm = 4;     // how many control points turn (the rest wander a little)
  int climbs = 0;           // hills added along the route
  float hillHeight = 8;     // amplitude of the land around the road
  float shoulder = 25;      // from the road's edge to the bounds
  int obstacles = 0;        // "damage" blocks on the road
  int checkpoints = 3;      // "cube" gates between start and finish
  Scenery scenery = Scenery::Meadow;
};

// The game's courses, one per level.
inline constexpr int kLevelCount = catalogue::kLevelCount;

// The levels over which difficulty rises from the first level's (0) to the
// hardest (1): level 1 + kDifficultySpan is the hardest, and any later level
// keeps its settings. A level's parameters depend on its number alone, so a
// level added at the end leaves every earlier course as it is.
inline constexpr int kDifficultySpan = 34;

// The course of level `level` (clamped to 1 ... kLevelCount). Difficulty rises
// with the level: longer, rougher, narrower, steeper, twistier, more obstacles.
CourseParams courseParamsFor(int level);

}  // namespace course
