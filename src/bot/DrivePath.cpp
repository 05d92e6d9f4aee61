/*
 * Turns a list of route points into a path that can be queried by index or by distance travelled,
 * and works out how fast it may be driven. The constructor fills the station, tangent and
 * curvature arrays once, parallel to the points, and the other methods only read them. Lookups by
 * station share segmentAt to find the segment and then interpolate within it. speedProfile
 * combines curvature, crest and point limits, then sweeps backward for braking and forward for
 * acceleration, in that order.
 */
#include "bot/DrivePath.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

using platform::Vec3;

namespace {

// Points either side of a sample that its curvatures are taken over: a few
// metres, so that a route sampled from noisy ground reads smooth.
constexpr std::size_t kCurvatureSpan = 2;
// Wider than the curvature span: a crest is judged over three points either side.
constexpr std::size_t kCrestSpan = 3;

float flatLength(const Vec3& v) {
  return std::sqrt(v.x * v.x + v.z * v.z);
}

// Signed Menger curvature of a, b, c seen from above: 4·area / (|ab|·|bc|·|ca|),
// positive for a right (clockwise) turn.
float mengerCurvature(const Vec3& a, const Vec3& b, const Vec3& c) {
  // For (0,0), (0,1), (1,1) in x,z the cross product is 1 and the lengths multiply to 1.414,
  // giving +1.414: a right turn of radius 0.707.
  const Vec3 ab = horizontal(b - a), bc = horizontal(c - b), ca = horizontal(a - c);
  const float lengths = flatLength(ab) * flatLength(bc) * flatLength(ca);
  // Coincident points define no circle, so they count as straight instead of dividing by zero.
  if (lengths < 1e-9f) return 0;
  // ab.z·bc.x − ab.x·bc.z is positive when bc lies right of ab.
  const float cross = ab.z * bc.x - ab.x * bc.z;
  return 2 * cross / lengths;
}

float lerp(float a, float b, float t) {
  return a + (b - a) * t;
}

}  // namespace

float headingOf(const Vec3& direction) {
  return std::atan2(direction.x, direction.z);
}

float angleDifference(float a, float b) {
  constexpr float kPi = std::numbers::pi_v<float>;
  // fmod leaves d strictly within one turn either way, so a single correction is enough: 3 − (−3)
  // = 6 becomes −0.283.
  float d = std::fmod(a - b, 2 * kPi);
  if (d > kPi) d -= 2 * kPi;
  if (d <= -kPi) d += 2 * kPi;
  return d;
}

float SpeedLimits::accelAt(float v) const {
  if (topSpeed <= 0) return 0;
  // Above top speed the line would go negative; the engine then gives nothing and does not brake.
  return std::max(0.0f, driveAccel * (1 - v / topSpeed));
}

float SpeedProfile::time(const std::vector<float>& stations) const {
  float t = 0;
  for (std::size_t i = 1; i < reachable.size() && i < stations.size(); ++i) {
    const float mean = 0.5f * (reachable[i - 1] + reachable[i]);
    // Segment length over mean speed is exact for constant acceleration. The floor keeps the time
    // finite where the vehicle stands still at both ends.
    t += (stations[i] - stations[i - 1]) / std::max(mean, 0.05f);
  }
  return t;
}

DrivePath::DrivePath(std::vector<DrivePoint> points) : points_(std::move(points)) {
  const std::size_t n = points_.size();
  stations_.assign(n, 0);
  // The +z default remains wherever a point's neighbours coincide seen from above.
  tangents_.assign(n, Vec3(0, 0, 1));
  curvatures_.assign(n, 0);
  for (std::size_t i = 1; i < n; ++i)
    stations_[i] = stations_[i - 1] + glm::length(points_[i].position - points_[i - 1].position);
  for (std::size_t i = 0; i < n && n > 1; ++i) {
    // Inner points take the direction between both neighbours, the ends that of their single
    // segment.
    const std::size_t a = i == 0 ? 0 : i - 1, b = std::min(i + 1, n - 1);
    const Vec3 d = horizontal(points_[b].position - points_[a].position);
    if (flatLength(d) > 1e-6f) tangents_[i] = d / flatLength(d);
  }
  for (std::size_t i = 0; i < n; ++i) {
    // The span shrinks near the ends to stay symmetric: point 1 uses one neighbour each side,
    // point 0 has none and is filled in below.
    const std::size_t span = std::min({kCurvatureSpan, i, n - 1 - i});
    if (span == 0) continue;
    curvatures_[i] = mengerCurvature(points_[i - span].position, points_[i].position, points_[i + span].position);
  }
  // The ends take the curvature of their nearest inner point.
  if (n > 2) {
    curvatures_[0] = curvatures_[1];
    curvatures_[n - 1] = curvatures_[n - 2];
  }
}

DrivePath DrivePath::throughCorners(const std::vector<DrivePoint>& corners, float spacing) {
  std::vector<DrivePoint> points;
  for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
    const float run = glm::length(corners[i + 1].position - corners[i].position);
    // Rounding up keeps pieces no longer than `spacing`, which must be positive: 2.5 m at 1 m
    // gives three of 0.83 m.
    const int pieces = std::max(1, static_cast<int>(std::ceil(run / spacing)));
    for (int k = 0; k < pieces; ++k) {
      DrivePoint p = corners[i];
      // k stops short of the far corner, which the next leg emits as its own start; the last
      // corner is added after the loop.
      p.position = glm::mix(corners[i].position, corners[i + 1].position, static_cast<float>(k) / pieces);
      points.push_back(p);
    }
  }
  if (!corners.empty()) points.push_back(corners.back());
  return DrivePath(std::move(points));
}

float DrivePath::grade(std::size_t i) const {
  if (points_.size() < 2) return 0;
  // The last point has no segment ahead and reuses the one before it.
  const std::size_t a = std::min(i, points_.size() - 2);
  const Vec3 d = points_[a + 1].position - points_[a].position;
  const float run = flatLength(d);
  return run > 1e-6f ? d.y / run : 0.0f;
}

float DrivePath::crestRadius(std::size_t i) const {
  const std::size_t n = points_.size();
  // Points without the full span on both sides report no crest.
  if (i < kCrestSpan || i + kCrestSpan >= n) return 0;
  const std::size_t a = i - kCrestSpan, b = i + kCrestSpan;
  const float run = stations_[b] - stations_[a];
  if (run <= 0) return 0;
  // Change of grade over the span: negative over a crest.
  const float bend = (grade(b - 1) - grade(a)) / run;
  // A grade going from +0.1 to −0.1 over 6 m bends by −0.033 per metre, a radius of 30 m. Bends
  // gentler than a 10 km radius count as flat.
  return bend < -1e-4f ? -1 / bend : 0.0f;
}

std::size_t DrivePath::segmentAt(float s) const {
  if (points_.size() < 2) return 0;
  const auto it = std::upper_bound(stations_.begin(), stations_.end(), s);
  const std::size_t upper = static_cast<std::size_t>(it - stations_.begin());
  // The segment starts at the last station not beyond s. Capping at size − 2 keeps i + 1 valid for
  // callers even when s is at or past the end.
  return std::clamp<std::size_t>(upper == 0 ? 0 : upper - 1, 0, points_.size() - 2);
}

Vec3 DrivePath::positionAt(float s) const {
  if (points_.empty()) return Vec3(0);
  if (points_.size() == 1) return points_[0].position;
  const std::size_t i = segmentAt(s);
  const float run = stations_[i + 1] - stations_[i];
  const float t = run > 0 ? std::clamp((s - stations_[i]) / run, 0.0f, 1.0f) : 0.0f;
  // Past the end the path goes on straight, so a target beyond it stays ahead.
  const float beyond = std::max(0.0f, s - length());
  // The tangent is horizontal, so the extension keeps the last point's height.
  return glm::mix(points_[i].position, points_[i + 1].position, t) + tangents_.back() * beyond;
}

Vec3 DrivePath::tangentAt(float s) const {
  if (points_.size() < 2) return Vec3(0, 0, 1);
  const std::size_t i = segmentAt(s);
  const Vec3 d = horizontal(points_[i + 1].position - points_[i].position);
  // This is the segment's own direction, so it steps at each point, unlike the averaged tangents_,
  // which serve only when the segment has no horizontal length.
  return flatLength(d) > 1e-6f ? d / flatLength(d) : tangents_[i];
}

float DrivePath::widthAt(float s) const {
  if (points_.empty()) return 0;
  if (points_.size() == 1) return points_[0].width;
  const std::size_t i = segmentAt(s);
  const float run = stations_[i + 1] - stations_[i];
  const float t = run > 0 ? std::clamp((s - stations_[i]) / run, 0.0f, 1.0f) : 0.0f;
  return lerp(points_[i].width, points_[i + 1].width, t);
}

float DrivePath::curvatureAt(float s) const {
  if (points_.empty()) return 0;
  if (points_.size() == 1) return curvatures_[0];
  const std::size_t i = segmentAt(s);
  const float run = stations_[i + 1] - stations_[i];
  const float t = run > 0 ? std::clamp((s - stations_[i]) / run, 0.0f, 1.0f) : 0.0f;
  return lerp(curvatures_[i], curvatures_[i + 1], t);
}

DrivePath::Nearest DrivePath::nearest(const Vec3& p, float from, float behind, float ahead) const {
  Nearest best;
  if (points_.empty()) return best;
  if (points_.size() == 1) {
    best.distance = flatLength(p - points_[0].position);
    return best;
  }
  // Both bounds are clamped to real segments, so a window reaching past either end still tests the
  // nearest end segment.
  const std::size_t first = segmentAt(from - behind), last = segmentAt(from + ahead);
  float bestSq = std::numeric_limits<float>::max();
  for (std::size_t i = first; i <= last; ++i) {
    const Vec3 a = horizontal(points_[i].position), b = horizontal(points_[i + 1].position), q = horizontal(p);
    const Vec3 ab = b - a;
    const float lengthSq = glm::dot(ab, ab);
    const float t = lengthSq > 0 ? std::clamp(glm::dot(q - a, ab) / lengthSq, 0.0f, 1.0f) : 0.0f;
    const Vec3 d = q - (a + ab * t);
    const float dSq = glm::dot(d, d);
    // The strict comparison lets the earlier segment win a tie.
    if (dSq < bestSq) {
      bestSq = dSq;
      best.station = lerp(stations_[i], stations_[i + 1], t);
      // Right of the segment direction f is (f.z, 0, −f.x).
      const float side = d.x * ab.z - d.z * ab.x;
      best.lateral = (side >= 0 ? 1.0f : -1.0f) * std::sqrt(dSq);
      best.distance = std::sqrt(dSq);
    }
  }
  return best;
}

SpeedProfile DrivePath::speedProfile(const SpeedLimits& limits, float startSpeed) const {
  const std::size_t n = points_.size();
  SpeedProfile profile;
  std::vector<float>& v = profile.limit;
  v.assign(n, limits.topSpeed);
  for (std::size_t i = 0; i < n; ++i) {
    const float k = std::abs(curvatures_[i]);
    // From v²·k = lateralAccel: a 20 m radius at 5 m/s² allows 10 m/s.
    if (k > 1e-6f) v[i] = std::min(v[i], std::sqrt(limits.lateralAccel / k));
    if (const float r = crestRadius(i); r > 0) v[i] = std::min(v[i], std::sqrt(limits.crestFraction * kGravity * r));
    if (points_[i].speedLimit > 0) v[i] = std::min(v[i], points_[i].speedLimit);
    // Applied after the other limits, so it overrides even a point's own lower limit, but never
    // exceeds topSpeed.
    v[i] = std::max(v[i], std::min(limits.minSpeed, limits.topSpeed));
  }
  // Backward: from each point the vehicle must be able to brake to the next
  // one's speed; a climb helps, a descent takes away.
  for (std::size_t i = n > 0 ? n - 1 : 0; i-- > 0;) {
    const float ds = stations_[i + 1] - stations_[i];
    const float theta = std::atan(grade(i));
    // On a descent steeper than the friction can hold, the sum turns negative; the floor keeps the
    // root below valid.
    const float brake = std::max(0.1f, limits.brakeFriction * kGravity * std::cos(theta) + kGravity * std::sin(theta));
    // v² = v₀² + 2·a·s: with 5 m/s allowed next, 1 m of level road and 5.886 m/s² of braking, 6.06
    // m/s is allowed here.
    v[i] = std::min(v[i], std::sqrt(v[i + 1] * v[i + 1] + 2 * brake * ds));
  }
  // Forward: what the engine can reach, less what a climb takes.
  profile.reachable = v;
  // Works on a copy, so `limit` keeps the speeds from before the forward pass.
  std::vector<float>& r = profile.reachable;
  if (n > 0) r[0] = std::min(r[0], startSpeed);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const float ds = stations_[i + 1] - stations_[i];
    const float theta = std::atan(grade(i));
    const float accel = limits.accelAt(r[i]) - kGravity * std::sin(theta);
    // From rest, 3 m/s² over 1 m of level road reaches 2.45 m/s. On a climb too steep for the
    // engine the square would go negative, so the speed bottoms out at 0.
    r[i + 1] = std::min(r[i + 1], std::sqrt(std::max(0.0f, r[i] * r[i] + 2 * accel * ds)));
  }
  return profile;
}
