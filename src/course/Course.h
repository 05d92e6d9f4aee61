#pragma once

#include <cstdint>
#include <vector>

#include "course/CourseParams.h"
#include "platform/Math.h"

namespace course {

using platform::Vec3;

// One point of the route's centreline, every metre.
struct RouteSample {
  Vec3 position{0};       // world, y = the road's height there
  Vec3 tangent{0, 0, 1};  // horizontal unit direction of travel
  float station = 0;      // metres from the start along the route
  float curvature = 0;    // 1 / radius of the turn, 1/m (unsigned)
  float width = 0;        // of the road
};

// The ground: heights every `cellSize` metres, sample (c, r) at world
// (origin.x + c * cellSize, height, origin.z + r * cellSize), row by row.
// Each cell is two triangles split along its (c + 1, r) - (c, r + 1)
// diagonal, as the physics heightfield and the drawn terrain split them.
struct Terrain {
  int columns = 0;
  int rows = 0;
  float cellSize = 2;
  Vec3 origin{0};
  std::vector<float> heights;
  std::vector<float> roadDistance;  // per sample: metres from the centreline

  float at(int c, int r) const { return heights[static_cast<std::size_t>(r * columns + c)]; }
  // The surface's height at world (x, z) on those triangles (the edge's
  // height outside the grid).
  float heightAt(float x, float z) const;
};

// A box standing on the ground or floating over the road, turned by `yaw`
// (radians about +y; 0 faces +z).
struct CourseBox {
  Vec3 center{0};
  Vec3 size{1};
  float yaw = 0;

  // Whether world point `p` lies inside.
  bool contains(const Vec3& p) const;
};

// A gate across the road: a checkpoint or the finish.
struct Gate {
  float station = 0;
  CourseBox box;  // the trigger volume, across the full width and a little more
};

enum class PropKind { Rock, Tree, Post };
struct Prop {
  PropKind kind = PropKind::Rock;
  Vec3 base{0};    // on the ground
  Vec3 size{1};    // rock: box extents; tree: trunk height (y), crown radius (x); post: extents
  float yaw = 0;   // radians
  float tilt = 0;  // radians about the prop's own x (rocks lean)
};

enum class PatchKind { Mud, Water };
struct Patch {
  PatchKind kind = PatchKind::Mud;
  Vec3 center{0};  // water: y = its surface
  float radius = 4;
};

// Everything a level's course is made of, in world coordinates.
struct Course {
  CourseParams params;
  int attempt = 0;  // the accepted attempt of this seed
  std::vector<RouteSample> route;
  Terrain terrain;
  std::vector<Prop> props;
  std::vector<Patch> patches;
  std::vector<Gate> checkpoints;     // in station order
  std::vector<CourseBox> obstacles;  // "damage" blocks on the road
  Gate finish;
  float startLineStation = 0;
  std::vector<CourseBox> bounds;  // "WorldBounds" outside the course
  Vec3 startPosition{0};          // on the ground, on the centreline
  float startYaw = 0;             // radians, along the route
  float startStation = 0;
};

// The course of these settings: deterministic, the first attempt that meets the
// invariants (turn radius, grade, clearance between stretches of the route).
Course generateCourse(const CourseParams& params);

// The route sample nearest station `s` (clamped to the route).
const RouteSample& sampleAt(const std::vector<RouteSample>& route, float s);

// A hash of the route and the heights (their bits): shows any change of the generator.
std::uint64_t courseHash(const Course& course);

// The seconds a calm driver would take: a speed profile with a top speed,
// a lateral grip and braking and acceleration limits, over the route.
float estimatedDriveTime(const Course& course, float topSpeed = 11, float lateralAccel = 3.0f);

}  // namespace course
