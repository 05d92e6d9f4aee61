#pragma once

#include <cstddef>
#include <vector>

#include "platform/Math.h"

// The pull of gravity (m/s²) the physics world drives in, which the
// speed limits and the climbing force reckon with.
inline constexpr float kGravity = 9.81f;

// One sample of a route: the centre of the drivable corridor, its full width
// and an optional speed limit.
struct DrivePoint {
  platform::Vec3 position{0};
  float width = 10;      // m, across the corridor
  float speedLimit = 0;  // m/s; 0 leaves the speed to the vehicle
};

// What a speed profile takes from the vehicle (all on level ground).
struct SpeedLimits {
  float topSpeed = 20;         // m/s
  float lateralAccel = 5;      // m/s², held in a steady turn
  float brakeFriction = 0.6f;  // μ: braking gives μ·g·cosθ + g·sinθ on a grade θ
  float driveAccel = 3;        // m/s² from rest, falling linearly to 0 at top speed
  float crestFraction = 0.7f;  // over a crest of radius R at most √(f·g·R)
  float minSpeed = 2;          // m/s: no limit goes below this

  // Acceleration the engine gives at speed v on the flat.
  float accelAt(float v) const;
};

// The speeds along a path, one per point.
struct SpeedProfile {
  std::vector<float> limit;      // what the bot may drive: curves, crests, limits, braking ahead
  std::vector<float> reachable;  // also what the vehicle can gain from rest at the start
  // Seconds to drive the path at the reachable speeds.
  float time(const std::vector<float>& stations) const;
};

// A route as the bot follows it: points about 1 m apart with their stations
// (distance along the route), horizontal tangents and curvatures, grades,
// and the lookups the controller needs. Curvature is signed: positive when
// the route turns right (clockwise seen from above).
class DrivePath {
 public:
  DrivePath() = default;
  explicit DrivePath(std::vector<DrivePoint> points);

  // The polyline through `corners` resampled every `spacing` metres (each
  // corner kept), widths and limits taken from the corner a piece starts at.
  static DrivePath throughCorners(const std::vector<DrivePoint>& corners, float spacing = 1);

  bool empty() const { return points_.empty(); }
  std::size_t size() const { return points_.size(); }
  float length() const { return stations_.empty() ? 0.0f : stations_.back(); }

  const DrivePoint& point(std::size_t i) const { return points_[i]; }
  const std::vector<float>& stations() const { return stations_; }
  float station(std::size_t i) const { return stations_[i]; }
  platform::Vec3 tangent(std::size_t i) const { return tangents_[i]; }
  float curvature(std::size_t i) const { return curvatures_[i]; }
  // Rise over horizontal run from point i to the next.
  float grade(std::size_t i) const;
  // Radius of the vertical curve at a crest (0 where the route is not one).
  float crestRadius(std::size_t i) const;

  // Interpolated at station s, clamped to the path.
  platform::Vec3 positionAt(float s) const;
  platform::Vec3 tangentAt(float s) const;
  float widthAt(float s) const;
  float curvatureAt(float s) const;

  // The point of the path nearest to p, seen from above, looked for only
  // among the segments between stations `from - behind` and `from + ahead`,
  // so that a nearer part of the route elsewhere (the other leg of a
  // hairpin) is never taken.
  struct Nearest {
    float station = 0;
    float lateral = 0;  // m, positive when p lies right of the path
    float distance = 0;
  };
  Nearest nearest(const platform::Vec3& p, float from, float behind = 4, float ahead = 25) const;

  // Curve, crest and point limits, then the backward (braking) pass and,
  // for the reachable speeds, the forward (driving) pass from `startSpeed`.
  SpeedProfile speedProfile(const SpeedLimits& limits, float startSpeed = 0) const;

 private:
  std::size_t segmentAt(float s) const;

  std::vector<DrivePoint> points_;
  std::vector<float> stations_;
  std::vector<platform::Vec3> tangents_;
  std::vector<float> curvatures_;
};

// v with its height dropped: as seen from above.
inline platform::Vec3 horizontal(const platform::Vec3& v) {
  return {v.x, 0, v.z};
}

// The heading of a horizontal direction, radians, clockwise from +z.
float headingOf(const platform::Vec3& direction);
// a − b wrapped to (−π, π].
float angleDifference(float a, float b);
