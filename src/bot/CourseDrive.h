#pragma once

#include <vector>

#include "bot/DrivePath.h"
#include "course/Course.h"

// How the bot's line leaves the centreline to pass an obstacle.
struct ObstacleLine {
  float hold = 3;               // m either side of the obstacle the line stays in the gap
  float blend = 18;             // m over which it eases in and out of the gap
  float slowWithin = 6;         // m either side of the obstacle where the bot passes slowly ...
  float slowSpeed = 8;          // ... at this speed, m/s
  float slowGradeLimit = 0.1f;  // except where the route climbs more steeply than this (rise per m of run)
  float gradeRun = 4;           // m of route ahead the climb is measured over
};

// The lateral offset (m, left of the route's direction of travel) the line
// takes at every route sample: through the middle of the wider gap beside
// each obstacle, eased in and out smoothly, straight from one gap to the next
// when two obstacles stand too close to come back to the centre between.
std::vector<float> obstacleOffsets(const course::Course& course, const ObstacleLine& line = {});

// The path the bot drives on `course`: the route's samples moved by
// obstacleOffsets, each with the width of the road left around it (its
// distance to the nearer edge, or to the obstacle beside it, on both sides),
// and a speed limit beside each obstacle.
DrivePath courseDrivePath(const course::Course& course, const ObstacleLine& line = {});
