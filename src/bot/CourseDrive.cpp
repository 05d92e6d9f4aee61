#include "bot/CourseDrive.h"

#include <algorithm>
#include <cmath>

using platform::Vec3;

namespace {

// Left of a horizontal direction of travel, as the course places things.
Vec3 leftOf(const Vec3& tangent) {
  return {tangent.z, 0, -tangent.x};
}

float smoothstep(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// One obstacle seen from the route: where it stands along it and across it,
// and the gap the line takes beside it.
struct Passing {
  float station = 0;
  float offset = 0;  // m left of the centreline: the middle of the wider gap
  float gap = 0;     // m, the width of that gap
};

Passing passingOf(const course::Course& course, const course::CourseBox& box) {
  const auto& route = course.route;
  std::size_t best = 0;
  float bestDistance = 1e30f;
  for (std::size_t i = 0; i < route.size(); ++i) {
    const Vec3 d = horizontal(box.center - route[i].position);
    const float distance = glm::dot(d, d);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  const course::RouteSample& s = route[best];
  const Vec3 d = horizontal(box.center - s.position);
  const float centre = glm::dot(d, leftOf(s.tangent));
  // The box's half extent across the road (it may stand turned to it).
  const float turn = box.yaw - std::atan2(s.tangent.x, s.tangent.z);
  const float half = 0.5f * (std::abs(std::cos(turn)) * box.size.x + std::abs(std::sin(turn)) * box.size.z);
  const float edge = 0.5f * s.width;
  const float leftGap = edge - (centre + half), rightGap = (centre - half) + edge;
  Passing p;
  p.station = s.station + glm::dot(d, s.tangent);
  if (leftGap >= rightGap) {
    p.offset = edge - 0.5f * leftGap;
    p.gap = leftGap;
  } else {
    p.offset = -edge + 0.5f * rightGap;
    p.gap = rightGap;
  }
  return p;
}

// The rise per metre of horizontal run from route sample i to the sample
// `run` metres on (or the route's end), so that the grade of one sample's
// rough ground does not decide alone.
float gradeAhead(const course::Course& course, std::size_t i, float run) {
  const auto& route = course.route;
  std::size_t j = i;
  while (j + 1 < route.size() && route[j].station < route[i].station + run) ++j;
  const Vec3 d = route[j].position - route[i].position;
  const float flat = std::sqrt(d.x * d.x + d.z * d.z);
  return flat > 1e-3f ? d.y / flat : 0.0f;
}

std::vector<Passing> passingsOf(const course::Course& course) {
  std::vector<Passing> out;
  for (const course::CourseBox& b : course.obstacles) out.push_back(passingOf(course, b));
  std::sort(out.begin(), out.end(), [](const Passing& a, const Passing& b) { return a.station < b.station; });
  return out;
}

}  // namespace

std::vector<float> obstacleOffsets(const course::Course& course, const ObstacleLine& line) {
  const std::vector<Passing> passings = passingsOf(course);
  std::vector<float> out(course.route.size(), 0);
  for (std::size_t i = 0; i < course.route.size(); ++i) {
    const float s = course.route[i].station;
    // The passings either side of s: the last whose hold began before it
    // and the next one.
    std::size_t k = 0;
    while (k < passings.size() && passings[k].station - line.hold <= s) ++k;
    const Passing* before = k > 0 ? &passings[k - 1] : nullptr;
    const Passing* after = k < passings.size() ? &passings[k] : nullptr;
    float offset = 0;
    if (before && s <= before->station + line.hold) {
      offset = before->offset;
    } else {
      const float from = before ? before->station + line.hold : -1e30f;
      const float to = after ? after->station - line.hold : 1e30f;
      if (before && after && to - from <= 2 * line.blend) {
        offset = before->offset + (after->offset - before->offset) * smoothstep(from, to, s);
      } else {
        if (before) offset += before->offset * (1 - smoothstep(from, from + line.blend, s));
        if (after) offset += after->offset * smoothstep(to - line.blend, to, s);
      }
    }
    out[i] = offset;
  }
  return out;
}

DrivePath courseDrivePath(const course::Course& course, const ObstacleLine& line) {
  const std::vector<float> offsets = obstacleOffsets(course, line);
  const std::vector<Passing> passings = passingsOf(course);
  std::vector<DrivePoint> points;
  points.reserve(course.route.size());
  for (std::size_t i = 0; i < course.route.size(); ++i) {
    const course::RouteSample& s = course.route[i];
    float width = std::max(0.0f, s.width - 2 * std::abs(offsets[i]));
    // Uphill the climb keeps the speed down already, and braking there
    // would leave the gearbox too high to pull away.
    const bool climbing = gradeAhead(course, i, line.gradeRun) > line.slowGradeLimit;
    float limit = 0;
    for (const Passing& p : passings) {
      const float along = std::abs(s.station - p.station);
      if (along <= line.hold) width = std::min(width, p.gap);
      if (along <= line.slowWithin && !climbing) limit = line.slowSpeed;
    }
    points.push_back({s.position + leftOf(s.tangent) * offsets[i], width, limit});
  }
  return DrivePath(std::move(points));
}
