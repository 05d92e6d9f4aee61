/*
 * Turns course parameters and a seed into a route with terrain, gates, patches, obstacles, props
 * and walls, and derives a hash and a drive time from the result. One attempt draws control
 * points, resamples them to one sample per metre, rejects tight bends or stretches that nearly
 * meet, adds heights, then shapes the land and places the rest; failed attempts are repeated with
 * another random stream. Later steps read what earlier ones stored and draw from the same stream,
 * so their order matters. With samples a metre apart, a route index doubles as a station in
 * metres.
 */
#include "course/Course.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>

#include "course/Random.h"

namespace course {

namespace {

using D2 = glm::dvec2;

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegrees = kPi / 180;
// From the road's edge to where the land is untouched by the road.
constexpr double kFalloff = 12;
// The first and last metres of the route climb no more than this.
constexpr double kFlatGrade = 1.5 * kDegrees;
constexpr double kFlatStart = 50, kFlatEnd = 40;
// Also the attempt number passed to the fallback route, so a course whose attempt equals this
// value came from the fallback.
constexpr int kMaxAttempts = 200;
// Metres along the route between two obstacles, at least.
constexpr float kObstacleSpacing = 30;

// Runs from 0 at e0 to 1 at e1 with no slope at either end, and stays at those values outside; e0
// and e1 must differ.
double smoothstepDouble(double e0, double e1, double x) {
  const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// Value noise in [-1, 1] on a 1 m lattice, quintic between the corners.
double valueNoise(double x, double z, std::uint64_t seed) {
  // floor, not a plain cast: a cast rounds towards zero, which would put -0.5 in cell 0 with a
  // negative fraction.
  const double fx = std::floor(x), fz = std::floor(z);
  const auto ix = static_cast<std::int64_t>(fx), iz = static_cast<std::int64_t>(fz);
  // The quintic has zero first and second derivatives at 0 and 1, so neighbouring cells join
  // without a crease.
  auto fade = [](double t) { return t * t * t * (t * (t * 6 - 15) + 10); };
  const double tx = fade(x - fx), tz = fade(z - fz);
  const double a = latticeValue(ix, iz, seed), b = latticeValue(ix + 1, iz, seed);
  const double c = latticeValue(ix, iz + 1, seed), d = latticeValue(ix + 1, iz + 1, seed);
  const double top = a + (b - a) * tx, bottom = c + (d - c) * tx;
  return (top + (bottom - top) * tz) * 2 - 1;
}

// Rolling land: four octaves of value noise, persistence 0.38, its signed
// values raised to a power so plains and crests stand apart. About ±1.
double landNoise(double x, double z, std::uint64_t seed) {
  double sum = 0, amplitude = 1, norm = 0, frequency = 1.0 / 170;
  for (int octave = 0; octave < 4; ++octave) {
    sum += amplitude * valueNoise(x * frequency, z * frequency, seed + static_cast<std::uint64_t>(octave) * 7919);
    norm += amplitude;
    amplitude *= 0.38;
    frequency *= 2.03;
  }
  // Dividing by the summed amplitudes makes the scale independent of the octave count. The gain of
  // 1.6 can then reach past 1.5, where the next line cuts it off.
  const double n = sum / norm * 1.6;
  // The power is taken of the magnitude and the sign put back, since a negative base with a
  // fractional exponent gives NaN. Small values shrink and large ones grow: 0.5 becomes about
  // 0.41, and the cap of 1.5 becomes about 1.69, the largest result.
  return (n < 0 ? -1 : 1) * std::pow(std::min(std::abs(n), 1.5), 1.3);
}

// Point at u in [0, 1] on the Catmull-Rom curve between p1 and p2, by repeated linear
// interpolation; p0 and p3 only shape the tangents. Knots are spaced by the square root of the
// distance between points, which avoids cusps and loops within a segment when spacings are uneven.
// The 1e-9 floor keeps the knots apart, and the divisors nonzero, when two points coincide.
D2 centripetal(const D2& p0, const D2& p1, const D2& p2, const D2& p3, double u) {
  auto knot = [](double t, const D2& a, const D2& b) { return t + std::sqrt(std::max(glm::length(b - a), 1e-9)); };
  const double t0 = 0, t1 = knot(t0, p0, p1), t2 = knot(t1, p1, p2), t3 = knot(t2, p2, p3);
  const double t = t1 + (t2 - t1) * u;
  const D2 a1 = (t1 - t) / (t1 - t0) * p0 + (t - t0) / (t1 - t0) * p1;
  const D2 a2 = (t2 - t) / (t2 - t1) * p1 + (t - t1) / (t2 - t1) * p2;
  const D2 a3 = (t3 - t) / (t3 - t2) * p2 + (t - t2) / (t3 - t2) * p3;
  const D2 b1 = (t2 - t) / (t2 - t0) * a1 + (t - t0) / (t2 - t0) * a2;
  const D2 b2 = (t3 - t) / (t3 - t1) * a2 + (t - t1) / (t3 - t1) * a3;
  return (t2 - t) / (t2 - t1) * b1 + (t - t1) / (t2 - t1) * b2;
}

// A heading random walk from the origin along +z: straight for the start,
// then a control point every 40 ... 80 m, some of them turning. The heading
// stays within 60° of +z, so the route heads on towards its end.
std::vector<D2> controlPoints(const CourseParams& params, Random& rnd, bool turns) {
  std::vector<D2> points{{0, 0}, {0, 45}, {0, 90}};
  double heading = 0, total = 90;
  D2 p = points.back();
  // The 60° limit applies to the accumulated heading, while maxTurn applies to the change at one
  // control point.
  const double maxTurn = params.maxTurn * kDegrees, limit = 60 * kDegrees;
  // Runs 120 m past the wanted length, so the centreline has curve to spare when it is cut to
  // size.
  while (total < params.length + 120) {
    const double spacing = rnd.range(40, 80);
    // Turns the rate per kilometre into a chance for this one spacing: 5 turns per km over 60 m
    // gives 0.3.
    const bool turning = rnd.unit() < params.turnsPerKm * spacing / 1000;
    double sign = rnd.sign();
    // Once the heading is more than 30° off +z, four times in five the next change is forced back
    // towards it, so the route seldom sits against the limit.
    if (std::abs(heading) > 0.5 * limit && rnd.unit() < 0.8) sign = heading > 0 ? -1 : 1;
    // Without a turn the heading still drifts by up to 12% of the maximum, which keeps the
    // stretches between turns from being ruler-straight.
    const double size = turning ? rnd.range(0.5, 1.0) : rnd.range(0.0, 0.12);
    // A turn spread over about one spacing stays wider than the tightest radius.
    const double turn = std::min(size * maxTurn, spacing / (2.6 * params.minRadius));
    // With `turns` false the heading stays 0 and the points all lie on the z axis, though the
    // random draws are still made.
    if (turns) heading = std::clamp(heading + sign * turn, -limit, limit);
    p += spacing * D2(std::sin(heading), std::cos(heading));
    points.push_back(p);
    total += spacing;
  }
  return points;
}

// The centreline through the control points, every metre for `length` m.
std::vector<D2> centreline(const std::vector<D2>& control, int length) {
  std::vector<D2> dense;
  const int n = static_cast<int>(control.size());
  auto at = [&](int i) {
    // The curve needs a neighbour beyond each end, so one is made by mirroring: points at 0 and 45
    // give -45.
    if (i < 0) return 2.0 * control[0] - control[1];
    if (i >= n) return 2.0 * control[static_cast<std::size_t>(n - 1)] - control[static_cast<std::size_t>(n - 2)];
    return control[static_cast<std::size_t>(i)];
  };
  constexpr int kSteps = 80;
  for (int i = 0; i + 1 < n; ++i)
    for (int k = 0; k < kSteps; ++k)
      dense.push_back(centripetal(at(i - 1), at(i), at(i + 1), at(i + 2), static_cast<double>(k) / kSteps));
  dense.push_back(control.back());
  std::vector<D2> out{dense[0]};
  double walked = 0;
  for (std::size_t i = 1; i < dense.size() && static_cast<int>(out.size()) <= length; ++i) {
    const double step = glm::length(dense[i] - dense[i - 1]);
    // out.size() is the next whole metre to place and `walked` the distance before this step. With
    // 3 points placed, 2.6 m walked and a step of 0.7 m, the point for metre 3 falls at f = 0.4 /
    // 0.7, about 0.57 of the step. It is a loop because a step longer than a metre can hold
    // several points.
    while (static_cast<int>(out.size()) <= length && walked + step >= static_cast<double>(out.size())) {
      const double f = (static_cast<double>(out.size()) - walked) / step;
      out.push_back(dense[i - 1] + (dense[i] - dense[i - 1]) * f);
    }
    walked += step;
  }
  return out;
}

// Three-point curvature 4·area / (a·b·c) over points 4 m either side.
std::vector<double> curvatures(const std::vector<D2>& p) {
  const int n = static_cast<int>(p.size()), k = 4;
  std::vector<double> out(p.size(), 0);
  for (int i = 0; i < n; ++i) {
    // Near the ends the neighbours are clamped to the route, so the first and last samples
    // coincide with one of them and get curvature 0 through the test on the product below.
    const D2 a = p[static_cast<std::size_t>(std::max(i - k, 0))], b = p[static_cast<std::size_t>(i)],
             c = p[static_cast<std::size_t>(std::min(i + k, n - 1))];
    const double ab = glm::length(b - a), bc = glm::length(c - b), ca = glm::length(c - a);
    const D2 u = b - a, v = c - a;
    const double cross = u.x * v.y - u.y * v.x;
    // The cross product is twice the triangle's area, so 4·area is 2·|cross|. Points on a circle
    // of radius 20 m give 0.05.
    out[static_cast<std::size_t>(i)] = ab * bc * ca > 1e-9 ? 2 * std::abs(cross) / (ab * bc * ca) : 0;
  }
  return out;
}

// Whether two stretches of the route that are far apart along it come closer
// than two corridors' width.
bool stretchesTooClose(const std::vector<D2>& p, double width) {
  const double clearance = width + 2 * kFalloff;
  // Samples less than this far apart along the route are near each other anyway and must not
  // count. For a width of 8 m the clearance is 32 m and the comparison starts 84 m further on.
  // Testing every second sample cuts the quadratic cost to about a quarter.
  const auto apart = static_cast<std::size_t>(2 * clearance + 20);
  for (std::size_t i = 0; i < p.size(); i += 2)
    for (std::size_t j = i + apart; j < p.size(); j += 2)
      if (glm::length(p[i] - p[j]) < clearance) return true;
  return false;
}

// The road's height at every sample: the land under it, averaged over 40 m,
// the climbs added, every metre's grade clamped (forward, then backward)
// and the result smoothed over 9 m.
std::vector<double> profile(const CourseParams& params, const std::vector<D2>& p, Random& rnd, std::uint64_t landSeed) {
  const int n = static_cast<int>(p.size());
  std::vector<double> raw(p.size()), z(p.size());
  for (int i = 0; i < n; ++i)
    raw[static_cast<std::size_t>(i)] =
        params.hillHeight * landNoise(p[static_cast<std::size_t>(i)].x, p[static_cast<std::size_t>(i)].y, landSeed);
  auto average = [n](const std::vector<double>& in, int half) {
    std::vector<double> out(in.size());
    for (int i = 0; i < n; ++i) {
      double sum = 0;
      // Past either end the end sample is repeated, so the window keeps its size and the divisor
      // stays valid.
      for (int k = -half; k <= half; ++k) sum += in[static_cast<std::size_t>(std::clamp(i + k, 0, n - 1))];
      out[static_cast<std::size_t>(i)] = sum / (2 * half + 1);
    }
    return out;
  };
  z = average(raw, 20);
  const double length = n - 1, tanGrade = std::tan(params.maxGrade * kDegrees);
  for (int c = 0; c < params.climbs; ++c) {
    // Keeps the centre at least 80 m, the largest half-width, inside the flat stretches. The
    // bounds are in order only for a route longer than 250 m.
    const double centre = rnd.range(kFlatStart + 80, length - kFlatEnd - 80);
    const double half = rnd.range(40, 80);
    // One in five is a dip instead of a climb. With a grade of 0.2, a half-width of 60 m and the
    // largest draw the height is 0.2 · 60 · 0.8 = 9.6 m; at 80 m it would be 12.8 and is cut to
    // 12.
    const double height = (rnd.unit() < 0.8 ? 1 : -1) * std::min(12.0, rnd.range(0.5, 1.0) * tanGrade * half * 0.8);
    for (int i = 0; i < n; ++i) {
      const double d = (i - centre) / half;
      // A raised cosine: full height at the centre, zero height and zero slope at the rim. Its
      // steepest part can be about 1.26 times the allowed grade, so the clamping below is needed.
      if (std::abs(d) < 1) z[static_cast<std::size_t>(i)] += height * 0.5 * (1 + std::cos(kPi * d));
    }
  }
  // Largest height change for the one-metre step that ends at sample i. Elsewhere than in the flat
  // stretches it stays 3% under the permitted grade.
  auto limit = [&](int i) { return i < kFlatStart || i > length - kFlatEnd ? std::tan(kFlatGrade) : tanGrade * 0.97; };
  // Sample 0 is the anchor: each later one is pulled to within a step's limit of its already
  // clamped predecessor, so this has to run in ascending order.
  for (int i = 1; i < n; ++i) {
    const double d = limit(i);
    z[static_cast<std::size_t>(i)] = std::clamp(z[static_cast<std::size_t>(i)], z[static_cast<std::size_t>(i - 1)] - d,
                                                z[static_cast<std::size_t>(i - 1)] + d);
  }
  for (int i = n - 2; i >= 0; --i) {
    // The step between i and i + 1 takes the limit of its higher index, the same one the forward
    // pass used.
    const double d = limit(i + 1);
    z[static_cast<std::size_t>(i)] = std::clamp(z[static_cast<std::size_t>(i)], z[static_cast<std::size_t>(i + 1)] - d,
                                                z[static_cast<std::size_t>(i + 1)] + d);
  }
  return average(z, 4);
}

// Angle about the vertical, 0 along +z and a quarter turn along +x, matching the box frame that
// CourseBox::contains undoes.
float yawOf(const Vec3& tangent) {
  return std::atan2(tangent.x, tangent.z);
}

// Left of the direction of travel, horizontal.
Vec3 sideOf(const Vec3& tangent) {
  // Unit length only because route tangents are horizontal unit vectors; callers multiply it
  // directly by metres.
  return {tangent.z, 0, -tangent.x};
}

// Builds one attempt at a course. The random stream and the unfinished course are shared by its
// methods, which run() calls in the order they depend on each other. The finished course is moved
// out, so an instance serves for a single run.
class Generator {
 public:
  // The attempt number goes into the seed of the random stream, so each retry draws a different
  // route. The land and roughness seeds leave it out, so the hills stay the same across attempts.
  Generator(const CourseParams& params, int attempt)
      : params_(params), rnd_(mix64(params.seed ^ mix64(static_cast<std::uint64_t>(attempt) + 1))) {
    course_.params = params;
    course_.attempt = attempt;
    landSeed_ = mix64(params.seed + 0x1a2d);
    roughSeed_ = mix64(params.seed + 0x70c6);
  }

  // The course, or nothing when this attempt breaks an invariant.
  std::optional<Course> run(bool turns) {
    // The checks come before the profile and the terrain, so a rejected attempt costs little.
    const int length = static_cast<int>(std::lround(params_.length));
    const std::vector<D2> line = centreline(controlPoints(params_, rnd_, turns), length);
    // Everything after this takes index i to be station i, and the last sample to be at `length`.
    if (static_cast<int>(line.size()) != length + 1) return std::nullopt;
    const std::vector<double> kappa = curvatures(line);
    for (double k : kappa)
      if (k > 1.0 / params_.minRadius) return std::nullopt;
    if (stretchesTooClose(line, params_.width)) return std::nullopt;
    const std::vector<double> z = profile(params_, line, rnd_, landSeed_);
    for (std::size_t i = 0; i < line.size(); ++i) {
      RouteSample s;
      // The 2D centreline's y is the world's z; the world's y comes from the height profile.
      s.position = Vec3(static_cast<float>(line[i].x), static_cast<float>(z[i]), static_cast<float>(line[i].y));
      // Central difference between the neighbours, one-sided at the two ends.
      const D2 d = line[std::min(i + 1, line.size() - 1)] - line[i > 0 ? i - 1 : 0];
      const D2 t = d / glm::length(d);
      s.tangent = Vec3(static_cast<float>(t.x), 0, static_cast<float>(t.y));
      s.station = static_cast<float>(i);
      s.curvature = static_cast<float>(kappa[i]);
      s.width = params_.width;
      course_.route.push_back(s);
    }
    // The terrain comes first because the rest reads its grid. Gates precede obstacles, which keep
    // clear of them. Patches precede obstacles and props, since digging a pond changes the heights
    // those stand on and props avoid the water.
    terrain();
    gates();
    patches();
    obstacles();
    props();
    bounds();
    const RouteSample& start = sampleAt(course_.route, 10);
    course_.startStation = start.station;
    course_.startPosition = start.position;
    // The height is read from the grid, not the profile, because roughness and the 2 m cells make
    // the ground differ from the road's smooth height.
    course_.startPosition.y = course_.terrain.heightAt(start.position.x, start.position.z);
    course_.startYaw = yawOf(start.tangent);
    course_.startLineStation = 15;
    // course_ is a member, so without the explicit move the return would copy the whole course.
    return std::move(course_);
  }

 private:
  float halfWidth() const { return params_.width * 0.5f; }

  void terrain() {
    Terrain& t = course_.terrain;
    Vec3 lo(1e30f), hi(-1e30f);
    for (const RouteSample& s : course_.route) {
      lo = glm::min(lo, s.position);
      hi = glm::max(hi, s.position);
    }
    // The 50 m beyond the shoulder leave room for ponds and scattered props.
    const float margin = halfWidth() + params_.shoulder + 50;
    t.cellSize = 2;
    // Snaps the origin down to a multiple of the cell size: -63.5 becomes -64. Samples therefore
    // lie on even coordinates.
    t.origin = Vec3(std::floor((lo.x - margin) / t.cellSize) * t.cellSize, 0,
                    std::floor((lo.z - margin) / t.cellSize) * t.cellSize);
    // One more sample than cells: 101 m needs 51 cells and so 52 columns.
    t.columns = static_cast<int>(std::ceil((hi.x + margin - t.origin.x) / t.cellSize)) + 1;
    t.rows = static_cast<int>(std::ceil((hi.z + margin - t.origin.z) / t.cellSize)) + 1;
    const auto cells = static_cast<std::size_t>(t.columns) * static_cast<std::size_t>(t.rows);
    t.heights.assign(cells, 0);
    // Samples no stretch of the route reaches keep this large distance, so tests against the road
    // treat them as far away.
    t.roadDistance.assign(cells, 1e4f);
    std::vector<float> station(cells, 0);

    // Each metre of the route marks the samples within its reach with their
    // distance to it and the station nearest them.
    const double reach = halfWidth() + kFalloff + 2;
    const auto& r = course_.route;
    for (std::size_t i = 0; i + 1 < r.size(); ++i) {
      const D2 a(r[i].position.x, r[i].position.z), b(r[i + 1].position.x, r[i + 1].position.z);
      const int c0 = std::max(0, static_cast<int>(std::floor((std::min(a.x, b.x) - reach - t.origin.x) / t.cellSize)));
      const int c1 =
          std::min(t.columns - 1, static_cast<int>(std::ceil((std::max(a.x, b.x) + reach - t.origin.x) / t.cellSize)));
      const int r0 = std::max(0, static_cast<int>(std::floor((std::min(a.y, b.y) - reach - t.origin.z) / t.cellSize)));
      const int r1 =
          std::min(t.rows - 1, static_cast<int>(std::ceil((std::max(a.y, b.y) + reach - t.origin.z) / t.cellSize)));
      const D2 ab = b - a;
      for (int row = r0; row <= r1; ++row)
        for (int col = c0; col <= c1; ++col) {
          const D2 q(t.origin.x + col * t.cellSize, t.origin.z + row * t.cellSize);
          // Projects the sample on the segment and clamps to its ends. The fraction also gives the
          // station, as i + f, from which the road's height is interpolated later. The segment is
          // about a metre long, so the divisor is not zero.
          const double f = std::clamp(glm::dot(q - a, ab) / glm::dot(ab, ab), 0.0, 1.0);
          const double d = glm::length(q - (a + ab * f));
          const std::size_t k =
              static_cast<std::size_t>(row) * static_cast<std::size_t>(t.columns) + static_cast<std::size_t>(col);
          if (d < t.roadDistance[k]) {
            t.roadDistance[k] = static_cast<float>(d);
            station[k] = static_cast<float>(static_cast<double>(i) + f);
          }
        }
    }
    const double w2 = halfWidth();
    for (int row = 0; row < t.rows; ++row)
      for (int col = 0; col < t.columns; ++col) {
        const std::size_t k =
            static_cast<std::size_t>(row) * static_cast<std::size_t>(t.columns) + static_cast<std::size_t>(col);
        const double x = t.origin.x + col * t.cellSize, z = t.origin.z + row * t.cellSize;
        double h = params_.hillHeight * landNoise(x, z, landSeed_);
        const double d = t.roadDistance[k];
        if (d < reach) {
          // A sample nearest the very end has the last index as its station; capping at size - 2
          // makes that f = 1 on the last segment instead of reading past the route.
          const std::size_t i = std::min(static_cast<std::size_t>(station[k]), r.size() - 2);
          const double f = station[k] - static_cast<double>(i);
          const double road = r[i].position.y + (r[i + 1].position.y - r[i].position.y) * f;
          // Up to 1.5 m beyond the edge the ground takes the road's height, and from 12 m on it is
          // untouched land. With a half-width of 4 m the mix is even at 10.75 m, midway between
          // 5.5 and 16.
          h += (road - h) * (1 - smoothstepDouble(w2 + 1.5, w2 + kFalloff, d));
          // Small bumps on a 3.5 m lattice, at full strength across the road and gone 3 m past its
          // edge. They are added after the blend, which would otherwise flatten them.
          h += params_.roughness * valueNoise(x / 3.5, z / 3.5, roughSeed_) * (1 - smoothstepDouble(w2, w2 + 3, d));
        }
        t.heights[k] = static_cast<float>(h);
      }
  }

  void gates() {
    const float length = course_.route.back().station;
    const int n = params_.checkpoints;
    // Divides the route evenly and leaves out both ends: three checkpoints on 1000 m stand at 250,
    // 500 and 750.
    for (int k = 1; k <= n; ++k) course_.checkpoints.push_back(gate(length * k / (n + 1), 3, 5, 2));
    course_.finish = gate(length - 15, 4, 6, 3);
  }

  Gate gate(float station, float extra, float height, float depth) const {
    const RouteSample& s = sampleAt(course_.route, station);
    Gate g;
    g.station = s.station;
    // Puts the box's bottom half a metre under the road: a 5 m high gate spans -0.5 to 4.5 m
    // around it.
    g.box.center = s.position + Vec3(0, height * 0.5f - 0.5f, 0);
    g.box.size = Vec3(params_.width + extra, height, depth);
    g.box.yaw = yawOf(s.tangent);
    return g;
  }

  // Reads the finish and the checkpoints, so gates() must have run.
  bool nearGate(float station, float within) const {
    if (std::abs(station - course_.finish.station) < within) return true;
    for (const Gate& g : course_.checkpoints)
      if (std::abs(station - g.station) < within) return true;
    return false;
  }

  void patches() {
    const float length = course_.route.back().station;
    Terrain& t = course_.terrain;
    // Mud on the road: a darker, softer-looking stretch.
    const int mud = params_.scenery == Scenery::Rocky ? 1 : 2 + params_.level / 10;
    for (int k = 0; k < mud; ++k) {
      const RouteSample& s = sampleAt(course_.route, static_cast<float>(rnd_.range(70, length - 60)));
      const float off = static_cast<float>(rnd_.range(-0.25, 0.25)) * params_.width;
      course_.patches.push_back(
          {PatchKind::Mud, s.position + sideOf(s.tangent) * off, static_cast<float>(rnd_.range(3, 6))});
    }
    // Ponds beside the road, each in a hollow of the land.
    const int ponds = params_.scenery == Scenery::Rocky ? 1 : 3;
    for (int k = 0; k < ponds; ++k) {
      const RouteSample& s = sampleAt(course_.route, static_cast<float>(rnd_.range(40, length)));
      const float radius = static_cast<float>(rnd_.range(5, 10));
      const float off =
          (halfWidth() + static_cast<float>(kFalloff) + radius * 1.4f + static_cast<float>(rnd_.range(2, 25))) *
          static_cast<float>(rnd_.sign());
      const Vec3 c = s.position + sideOf(s.tangent) * off;
      const int col = static_cast<int>(std::lround((c.x - t.origin.x) / t.cellSize));
      const int row = static_cast<int>(std::lround((c.z - t.origin.z) / t.cellSize));
      const int span = static_cast<int>(std::ceil(radius * 1.5f / t.cellSize)) + 1;
      // The square searched below must lie wholly inside the grid, as its samples are indexed
      // without clamping. A pond that does not fit is dropped, not retried.
      if (col - span < 0 || row - span < 0 || col + span >= t.columns || row + span >= t.rows) continue;
      float rim = 1e30f;  // the lowest ground round the hollow: the water's level stays under it
      bool clear = true;
      for (int rr = row - span; rr <= row + span; ++rr)
        for (int cc = col - span; cc <= col + span; ++cc) {
          const float d =
              glm::length(glm::vec2(t.origin.x + cc * t.cellSize - c.x, t.origin.z + rr * t.cellSize - c.z));
          // The pond was placed relative to one point of the route, but another stretch may pass
          // here; digging there would sink the road's embankment.
          if (t.roadDistance[static_cast<std::size_t>(rr * t.columns + cc)] < halfWidth() + kFalloff) clear = false;
          if (d >= radius && d <= radius * 1.5f) rim = std::min(rim, t.at(cc, rr));
        }
      if (!clear) continue;
      const float level = rim - 0.15f;
      for (int rr = row - span; rr <= row + span; ++rr)
        for (int cc = col - span; cc <= col + span; ++cc) {
          const float d =
              glm::length(glm::vec2(t.origin.x + cc * t.cellSize - c.x, t.origin.z + rr * t.cellSize - c.z));
          if (d >= radius) continue;
          float& h = t.heights[static_cast<std::size_t>(rr * t.columns + cc)];
          // A bowl 1 m below the water at the centre and 0.1 m at the rim. With a radius of 8 m, a
          // sample 4 m out lies 0.1 + 0.9 · 0.75 = 0.775 m below. The min only digs, so ground
          // that is already lower stays.
          h = std::min(h, level - 0.1f - 0.9f * (1 - (d / radius) * (d / radius)));
        }
      course_.patches.push_back({PatchKind::Water, Vec3(c.x, level, c.z), radius});
    }
  }

  void obstacles() {
    const int n = params_.obstacles;
    if (n == 0) return;
    const float length = course_.route.back().station;
    // Divides the usable stretch into n equal slots; each obstacle is planned near the middle of
    // its own, up to a fifth of a slot either way.
    const float first = 90, last = length - 60, spacing = (last - first) / static_cast<float>(n);
    const float across = std::clamp(params_.width * 0.3f, 1.2f, 2.4f);
    double side = rnd_.sign();
    float previous = -1e30f;
    for (int k = 0; k < n; ++k) {
      const float planned =
          first + spacing * (static_cast<float>(k) + 0.5f) + static_cast<float>(rnd_.range(-0.2, 0.2)) * spacing;
      // Clear of the gates, and far enough past the last one for a driver to
      // swing from one gap to the other; where there is no such place, none.
      float station = -1;
      // Tries the planned place first, then ever larger shifts. Planned at 247 with a gate at 250,
      // 247 and 263 are both within 15 m of it, so 231 is taken if the previous obstacle is at 201
      // or before.
      for (float shift : {0.0f, 16.0f, -16.0f, 24.0f, -24.0f, 32.0f, 40.0f})
        if (!nearGate(planned + shift, 15) && planned + shift >= previous + kObstacleSpacing &&
            planned + shift <= last) {
          station = planned + shift;
          break;
        }
      if (station < 0)
        for (float s = previous + kObstacleSpacing; s <= last && station < 0; s += 4)
          if (!nearGate(s, 15)) station = s;
      // Drawn before the skip below, so an obstacle without a place still uses up its number and
      // later draws do not shift. On an 8 m road the obstacle is 2.4 m across and may move in by
      // up to 1.1 m, which leaves 8 - 2.4 - 1.1 = 4.5 m.
      const double inset = rnd_.range(0, std::max(0.0, params_.width - across - 4.5));
      if (station < 0) continue;
      previous = station;
      const RouteSample& s = sampleAt(course_.route, station);
      // Against one edge, or a little in from it (`inset`): the gap on the
      // other side stays at least 4.5 m.
      const float offset = static_cast<float>(side * (halfWidth() - across * 0.5 - inset));
      // Flipped only after an obstacle is placed, so those that stand alternate sides even when
      // one between them was skipped.
      side = -side;
      CourseBox b;
      b.size = Vec3(across, 0.9f, 1.2f);
      b.yaw = yawOf(s.tangent);
      b.center = s.position + sideOf(s.tangent) * offset;
      // Rests on the ground below its own centre, not at the centreline's height, and is sunk 0.1
      // m so no gap shows on uneven ground.
      b.center.y = course_.terrain.heightAt(b.center.x, b.center.z) + b.size.y * 0.5f - 0.1f;
      course_.obstacles.push_back(b);
    }
  }

  // Reads the nearest grid sample without interpolating, so the answer belongs to a point up to
  // about 1.4 m away. Positions off the map read the border.
  float roadDistanceAt(float x, float z) const {
    const Terrain& t = course_.terrain;
    const int col = std::clamp(static_cast<int>(std::lround((x - t.origin.x) / t.cellSize)), 0, t.columns - 1);
    const int row = std::clamp(static_cast<int>(std::lround((z - t.origin.z) / t.cellSize)), 0, t.rows - 1);
    return t.roadDistance[static_cast<std::size_t>(row * t.columns + col)];
  }

  void props() {
    const Terrain& t = course_.terrain;
    const float length = course_.route.back().station;
    // Posts along both edges every 25 m.
    for (float s = 20; s < length - 5; s += 25)
      for (float side : {-1.0f, 1.0f}) {
        const RouteSample& r = sampleAt(course_.route, s);
        Prop p;
        p.kind = PropKind::Post;
        p.base = r.position + sideOf(r.tangent) * (side * (halfWidth() + 1.0f));
        p.base.y = t.heightAt(p.base.x, p.base.z);
        p.size = Vec3(0.18f, 1.1f, 0.18f);
        p.yaw = yawOf(r.tangent);
        course_.props.push_back(p);
      }
    // Rocks and trees, darts thrown beside the road (denser near it), each
    // kept only when it lands clear of the corridor, the ponds and the others.
    const double treeShare = params_.scenery == Scenery::Forest   ? 0.7
                             : params_.scenery == Scenery::Meadow ? 0.35
                                                                  : 0.08;
    const int darts = static_cast<int>(length * 0.5f);
    const float spacing = 6;
    std::vector<Vec3> placed;
    for (int k = 0; k < darts; ++k) {
      const RouteSample& r = sampleAt(course_.route, static_cast<float>(rnd_.range(0, length)));
      // The exponent crowds the darts towards the road: a draw of 0.5 gives about 18 m of the
      // possible 55, so half of them land nearer than that.
      const double off = halfWidth() + 3 + 55 * std::pow(rnd_.unit(), 1.6);
      const Vec3 at = r.position + sideOf(r.tangent) * static_cast<float>(off * rnd_.sign());
      const bool tree = rnd_.unit() < treeShare;
      const Vec3 size =
          tree ? Vec3(static_cast<float>(rnd_.range(1.6, 2.8)), static_cast<float>(rnd_.range(2.0, 3.5)), 0)
               : Vec3(static_cast<float>(rnd_.range(0.8, 3.2)), static_cast<float>(rnd_.range(0.5, 1.6)),
                      static_cast<float>(rnd_.range(0.8, 3.0)));
      // Yaw and tilt are drawn before the first rejection, so whether a dart is kept does not
      // change the numbers later ones get. Trees draw a tilt too, though they stand upright.
      const float yaw = static_cast<float>(rnd_.range(0, 2 * kPi));
      const float tilt = static_cast<float>(rnd_.range(-0.25, 0.25));
      if (at.x < t.origin.x + 4 || at.z < t.origin.z + 4 || at.x > t.origin.x + (t.columns - 1) * t.cellSize - 4 ||
          at.z > t.origin.z + (t.rows - 1) * t.cellSize - 4)
        continue;
      // The extra 1.5 m covers the distance to the nearest grid sample, which keeps the prop's
      // base at least 3 m from the road's edge.
      if (roadDistanceAt(at.x, at.z) < halfWidth() + 3 + 1.5f) continue;
      bool clear = true;
      for (const Patch& p : course_.patches)
        if (p.kind == PatchKind::Water &&
            glm::length(glm::vec2(at.x - p.center.x, at.z - p.center.z)) < p.radius * 1.5f + 2)
          clear = false;
      for (const Vec3& q : placed)
        if (glm::length(glm::vec2(at.x - q.x, at.z - q.z)) < spacing) clear = false;
      if (!clear) continue;
      placed.push_back(at);
      Prop p;
      p.kind = tree ? PropKind::Tree : PropKind::Rock;
      p.base = at;
      // Sinks rocks by 30% of their height and trees by 0.1 m, so their bases do not hover on a
      // slope.
      p.base.y = t.heightAt(at.x, at.z) - (tree ? 0.1f : 0.3f * size.y);
      p.size = size;
      p.yaw = yaw;
      p.tilt = tree ? 0 : tilt;
      course_.props.push_back(p);
    }
  }

  // Tests both road edges and the centreline at each route sample, at the road's height. The first
  // comparison is a cheap rejection by half the box's diagonal, which is never less than its
  // horizontal reach.
  bool holdsCorridor(const CourseBox& b) const {
    const float radius = 0.5f * glm::length(b.size);
    for (const RouteSample& s : course_.route) {
      if (glm::length(glm::vec2(s.position.x - b.center.x, s.position.z - b.center.z)) > radius + halfWidth() + 1)
        continue;
      const Vec3 side = sideOf(s.tangent);
      for (float o : {-halfWidth(), 0.0f, halfWidth()})
        if (b.contains(s.position + side * o)) return true;
    }
    return false;
  }

  void bounds() {
    const float length = course_.route.back().station;
    const float thick = 20, tall = 80, piece = 10;
    // Boxes along both sides, their inner faces at the shoulder's edge; a box
    // that would reach the road (inside a tight turn) is left out.
    for (float s = 0; s <= length; s += 8)
      for (float side : {-1.0f, 1.0f}) {
        const RouteSample& r = sampleAt(course_.route, s);
        CourseBox b;
        b.center = r.position + sideOf(r.tangent) * (side * (halfWidth() + params_.shoulder + thick * 0.5f));
        b.size = Vec3(thick, tall, piece);
        b.yaw = yawOf(r.tangent);
        if (!holdsCorridor(b)) course_.bounds.push_back(b);
      }
    // Across the route behind the start and beyond its end.
    const float across = params_.width + 2 * (params_.shoulder + thick);
    for (int end = 0; end < 2; ++end) {
      const RouteSample& r = end == 0 ? course_.route.front() : course_.route.back();
      const float dir = end == 0 ? -1.0f : 1.0f;
      CourseBox b;
      // The near face stands 15 m beyond the route's end; half the thickness is added because the
      // position is the box's centre.
      b.center = r.position + r.tangent * (dir * (15 + thick * 0.5f));
      b.size = Vec3(across, tall, thick);
      b.yaw = yawOf(r.tangent);
      course_.bounds.push_back(b);
    }
    // Round the map.
    const Terrain& t = course_.terrain;
    const float w = (t.columns - 1) * t.cellSize, d = (t.rows - 1) * t.cellSize;
    const Vec3 mid = t.origin + Vec3(w * 0.5f, 0, d * 0.5f);
    // The walls stand outside the grid with their inner faces on its border. The two x walls are
    // longer by a thickness at either end, which closes the corners the z walls leave open.
    course_.bounds.push_back({mid + Vec3(-w * 0.5f - thick * 0.5f, 0, 0), Vec3(thick, 400, d + 2 * thick), 0});
    course_.bounds.push_back({mid + Vec3(w * 0.5f + thick * 0.5f, 0, 0), Vec3(thick, 400, d + 2 * thick), 0});
    course_.bounds.push_back({mid + Vec3(0, 0, -d * 0.5f - thick * 0.5f), Vec3(w, 400, thick), 0});
    course_.bounds.push_back({mid + Vec3(0, 0, d * 0.5f + thick * 0.5f), Vec3(w, 400, thick), 0});
  }

  CourseParams params_;
  // One stream serves the route, the heights and the placing, so a new draw alters whatever is
  // drawn after it.
  Random rnd_;
  Course course_;
  std::uint64_t landSeed_ = 0, roughSeed_ = 0;
};

}  // namespace

// Height on the grid taken as flat triangles, two per cell, split along the diagonal from (1, 0)
// to (0, 1). Positions off the map take the height at the nearest border.
float Terrain::heightAt(float x, float z) const {
  const float gx = std::clamp((x - origin.x) / cellSize, 0.0f, static_cast<float>(columns - 1));
  const float gz = std::clamp((z - origin.z) / cellSize, 0.0f, static_cast<float>(rows - 1));
  // On the far border the cell is capped to the last one and the fraction becomes 1, so c + 1 and
  // r + 1 stay valid. This needs at least two columns and two rows.
  const int c = std::min(static_cast<int>(gx), columns - 2), r = std::min(static_cast<int>(gz), rows - 2);
  const float fx = gx - static_cast<float>(c), fz = gz - static_cast<float>(r);
  const float h00 = at(c, r), h10 = at(c + 1, r), h01 = at(c, r + 1), h11 = at(c + 1, r + 1);
  if (fx + fz <= 1) return h00 + (h10 - h00) * fx + (h01 - h00) * fz;
  // The far triangle is measured back from h11, and agrees with the near one along the diagonal.
  // With corners 0, 1, 2 and 5 (h00, h10, h01, h11) and both fractions 0.75 it gives 5 - 0.75 - 1
  // = 3.25.
  return h11 + (h01 - h11) * (1 - fx) + (h10 - h11) * (1 - fz);
}

// Turns the offset back by the yaw and compares it with the half sizes; points on a face count as
// inside. With a quarter-turn yaw, an offset of 3 m along x becomes 3 m along the box's z.
bool CourseBox::contains(const Vec3& p) const {
  const Vec3 d = p - center;
  const float c = std::cos(yaw), s = std::sin(yaw);
  // Into the box's frame: its local +z is (sin yaw, 0, cos yaw).
  const float lx = d.x * c - d.z * s, lz = d.x * s + d.z * c;
  return std::abs(lx) <= size.x * 0.5f && std::abs(d.y) <= size.y * 0.5f && std::abs(lz) <= size.z * 0.5f;
}

// The sample nearest station s, without interpolation: 42.6 gives sample 43. Stations outside the
// route give an end sample. The route must not be empty, and its stations must equal its indices.
const RouteSample& sampleAt(const std::vector<RouteSample>& route, float s) {
  const long i = std::lround(std::clamp(s, 0.0f, route.back().station));
  return route[static_cast<std::size_t>(std::min<long>(i, static_cast<long>(route.size()) - 1))];
}

// Returns the first attempt that passes. The fallback is dereferenced unchecked because, with
// turning off, the route is a straight line: it has no curvature, and stretches far apart along it
// are equally far apart in space.
Course generateCourse(const CourseParams& params) {
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt)
    if (std::optional<Course> c = Generator(params, attempt).run(true)) return std::move(*c);
  // No twisting attempt held: a route that only wanders always does.
  return *Generator(params, kMaxAttempts).run(false);
}

// Mixes in the exact bits of the route positions and terrain heights, in order, so the smallest
// rounding difference changes the result. Ponds count through the ground they lower; gates,
// obstacles, props and walls do not.
std::uint64_t courseHash(const Course& course) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  auto add = [&h](float v) {
    h ^= std::bit_cast<std::uint32_t>(v);
    h *= 0x100000001b3ULL;
  };
  for (const RouteSample& s : course.route) {
    add(s.position.x);
    add(s.position.y);
    add(s.position.z);
  }
  for (float v : course.terrain.heights) add(v);
  return h;
}

// Seconds to drive the whole route from a standing start. Each sample first gets a speed cap, then
// a backward pass limits it for braking and a forward pass for accelerating. The route must not be
// empty, and the speeds follow from samples a metre apart.
float estimatedDriveTime(const Course& course, float topSpeed, float lateralAccel) {
  const auto& r = course.route;
  const std::size_t n = r.size();
  std::vector<double> v(n);
  for (std::size_t i = 0; i < n; ++i) {
    v[i] = topSpeed;
    // Cornering speed from v² = a / curvature: 4 m/s² on a 25 m radius gives 10 m/s. Near-zero
    // curvature is skipped, as it sets no useful limit.
    if (r[i].curvature > 1e-6f) v[i] = std::min(v[i], std::sqrt(static_cast<double>(lateralAccel) / r[i].curvature));
    for (const CourseBox& b : course.obstacles)  // a calm driver steers round them slowly
      if (glm::length(r[i].position - b.center) < 10) v[i] = std::min(v[i], 6.0);
  }
  constexpr double kBrake = 3.5, kAccel = 2.0, g = 9.81;
  // From v² = u² + 2·a·s with s = 1 m, going backwards so that slowing starts ahead of a cap:
  // before a sample held at 6 m/s the limit is √43, about 6.6. The last sample is not made to
  // stop.
  for (std::size_t i = n - 1; i-- > 0;) v[i] = std::min(v[i], std::sqrt(v[i + 1] * v[i + 1] + 2 * kBrake));
  v[0] = 0;
  double t = 0;
  for (std::size_t i = 1; i < n; ++i) {
    // Over one metre the height difference is the grade itself. A climb of 0.1 leaves about 1.02
    // of the 2 m/s², and the floor of 0.3 keeps the car moving on steeper ones.
    const double grade = r[i].position.y - r[i - 1].position.y;
    const double a = std::max(0.3, kAccel - g * grade);
    v[i] = std::min(v[i], std::sqrt(v[i - 1] * v[i - 1] + 2 * a));
    // One metre divided by the mean of its end speeds. From rest on the level the first metre ends
    // at 2 m/s and takes 1 s.
    t += 2.0 / (v[i - 1] + v[i]);
  }
  return static_cast<float>(t);
}

}  // namespace course
