// The driving bot's parts apart from any scene: the route (stations,
// curvature, the forward-window search), the speed profile, the steering
// chooser, the pedals and the path follower on a kinematic car with the
// game's steering ramp.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "AutopilotScene.h"
#include "bot/Autopilot.h"
#include "bot/DrivePath.h"
#include "platform/Math.h"
#include "support/Geometry.h"

namespace autopilottest {

namespace {

using bottest::Piece;
using bottest::routeOf;
using platform::Vec3;

constexpr float kDt = 0.02f;
constexpr float kSteerRate = 2;  // the input controller's steering speed
constexpr float kG = 9.81f;

TEST(DrivePathTest, StationsCurvatureAndSides) {
  // 20 m north, then a right-hand quarter circle of 20 m.
  const DrivePath path = routeOf({{20, 0}, {20, 90}});
  EXPECT_NEAR(path.length(), 20 + 20 * 3.14159265f / 2, 0.05f);
  EXPECT_NEAR(path.station(10), 10, 1e-4f);
  EXPECT_NEAR(path.curvatureAt(5), 0, 1e-4f);
  EXPECT_NEAR(path.curvatureAt(35), 1 / 20.0f, 0.002f) << "a right-hand turn is positive";
  const DrivePath left = routeOf({{20, 0}, {20, -90}});
  EXPECT_NEAR(left.curvatureAt(35), -1 / 20.0f, 0.002f);

  // Right of a path heading +z is +x.
  const auto right = path.nearest({1.5f, 0, 8}, 8);
  EXPECT_NEAR(right.station, 8, 1e-3f);
  EXPECT_NEAR(right.lateral, 1.5f, 1e-3f);
  EXPECT_NEAR(path.nearest({-2, 0, 8}, 8).lateral, -2, 1e-3f);
  // Beyond the end, the line runs on straight.
  const Vec3 end = path.point(path.size() - 1).position;
  testsupport::expectNear(path.positionAt(path.length() + 5), end + path.tangent(path.size() - 1) * 5.0f, 1e-4f,
                          "beyond the end");
}

TEST(DrivePathTest, ForwardWindowSearchDoesNotJumpAHairpin) {
  // Up 40 m, a hairpin of radius 4 m, back down 40 m, 8 m to the right.
  const DrivePath path = routeOf({{40, 0}, {4, 180}, {40, 0}});
  const float returnLeg = 40 + 4 * 3.14159265f;
  // A point much nearer the return leg than the outward one.
  const Vec3 p{6.5f, 0, 10};
  const auto fromStart = path.nearest(p, 10);
  EXPECT_NEAR(fromStart.station, 10, 0.01f) << "stays on the outward leg";
  EXPECT_NEAR(fromStart.lateral, 6.5f, 0.01f);
  // Searched from the whole route it is on the return leg: the window matters.
  const auto everywhere = path.nearest(p, 0, 0, path.length());
  EXPECT_GT(everywhere.station, returnLeg);
  EXPECT_NEAR(everywhere.distance, 1.5f, 0.05f);
  // Coming round the hairpin, the return leg is found.
  EXPECT_NEAR(path.nearest(p, returnLeg + 28).station, returnLeg + 30, 0.05f);
}

TEST(SpeedProfileTest, PassesKeepWithinBrakingAndDrivingLimits) {
  // Straights, tight and wide bends, a climb, a crest and a descent, and a
  // posted limit: every limit of the profile has something to do.
  std::vector<Piece> pieces{{60, 0}, {15, 90}, {40, 0, 0.15f}, {20, 0, 0}, {40, 0, -0.15f}, {30, -120}, {50, 0}};
  DrivePath route = routeOf(pieces);
  std::vector<DrivePoint> points;
  for (std::size_t i = 0; i < route.size(); ++i) {
    DrivePoint p = route.point(i);
    if (route.station(i) > 250 && route.station(i) < 260) p.speedLimit = 6;
    points.push_back(p);
  }
  const DrivePath path(points);
  SpeedLimits limits;
  limits.topSpeed = 22;
  limits.lateralAccel = 5;
  limits.brakeFriction = 0.5f;
  limits.driveAccel = 3;
  const SpeedProfile profile = path.speedProfile(limits);
  ASSERT_EQ(profile.limit.size(), path.size());
  ASSERT_EQ(profile.reachable.size(), path.size());
  EXPECT_EQ(profile.reachable.front(), 0) << "from rest";

  float slowest = 1e9f;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    SCOPED_TRACE("point " + std::to_string(i));
    const float ds = path.station(i + 1) - path.station(i);
    const float theta = std::atan(path.grade(i));
    const float brake = limits.brakeFriction * kG * std::cos(theta) + kG * std::sin(theta);
    const float v = profile.limit[i], next = profile.limit[i + 1];
    EXPECT_LE(v * v, next * next + 2 * brake * ds + 1e-3f) << "braking to the next point's speed";
    const float r = profile.reachable[i], rNext = profile.reachable[i + 1];
    const float drive = limits.accelAt(r) - kG * std::sin(theta);
    EXPECT_LE(rNext * rNext, r * r + 2 * drive * ds + 1e-3f) << "driving to the next point's speed";
    EXPECT_LE(r, v + 1e-4f);
    EXPECT_LE(v, limits.topSpeed + 1e-4f);
    const float k = std::abs(path.curvature(i));
    if (k > 1e-4f) {
      EXPECT_LE(v, std::sqrt(limits.lateralAccel / k) + 1e-3f);
    }
    if (path.crestRadius(i) > 0) {
      EXPECT_LE(v, std::sqrt(0.7f * kG * path.crestRadius(i)) + 1e-3f);
    }
    if (path.point(i).speedLimit > 0) {
      EXPECT_LE(v, path.point(i).speedLimit + 1e-4f);
    }
    slowest = std::min(slowest, v);
  }
  EXPECT_NEAR(slowest, 6, 1e-3f) << "the posted limit is the lowest";
  // The 15 m bend allows √(5·15) = 8.7 m/s; the straight before it is
  // braked down to that, not held at the top.
  EXPECT_NEAR(profile.limit[70], std::sqrt(5 * 15.0f), 0.2f);
  EXPECT_LT(profile.limit[55], limits.topSpeed);
  // The climb and the crest: a rise of 0.15 over 40 m, level, then down.
  bool crest = false;
  for (std::size_t i = 0; i < path.size(); ++i) crest = crest || path.crestRadius(i) > 0;
  EXPECT_TRUE(crest);
  EXPECT_GT(profile.time(path.stations()), path.length() / limits.topSpeed);
}

TEST(SpeedProfileTest, PathsOfNoneOrOnePointHaveAProfileOfTheirSize) {
  for (std::size_t n : {0u, 1u}) {
    std::vector<DrivePoint> points(n);
    const DrivePath path(points);
    const SpeedProfile profile = path.speedProfile(SpeedLimits{});
    EXPECT_EQ(profile.limit.size(), n);
    EXPECT_EQ(profile.reachable.size(), n);
  }
}

TEST(SteerChooserTest, TracksAnyWantedSteerWithinOneStepAndOnAverage) {
  const float step = kSteerRate * kDt;
  // Each frame moves the input a whole step (it holds still only at -1, 0
  // and +1), so away from those the average falls within half a step; within
  // half a step of zero, where "none" holds, it is the wanted value itself.
  struct Case {
    float start, wanted, average;
  };
  const float half = 0.5f * step + 1e-4f, exact = 0.002f;
  for (const Case c : {Case{0, 0.3f, half}, Case{0, -0.71f, half}, Case{0.9f, 0.05f, half}, Case{-1, 1, exact},
                       Case{0.2f, 0.2f, half}, Case{0.5f, -0.013f, exact}, Case{0, 0.018f, exact},
                       Case{0, 0.009f, exact}, Case{0, 1, exact}, Case{1, -1, exact}, Case{0.3f, 0.337f, half}}) {
    SCOPED_TRACE(testing::Message() << "from " << c.start << " to " << c.wanted);
    SteerChooser chooser;
    float h = c.start;
    const int settle = static_cast<int>(std::ceil(std::abs(c.wanted - c.start) / step)) + 1;
    float worst = 0, sum = 0;
    int counted = 0;
    for (int frame = 0; frame < 300; ++frame) {
      const int side = chooser.choose(h, c.wanted, kSteerRate, kDt);
      ASSERT_TRUE(side == -1 || side == 0 || side == 1);
      const float before = std::abs(h - c.wanted);
      h = platform::moveTowards(h, static_cast<float>(side), step);
      if (before > step) {
        EXPECT_NEAR(std::abs(h - c.wanted), before - step, 1e-5f) << "a full step towards it";
      }
      if (frame >= settle) {
        worst = std::max(worst, std::abs(h - c.wanted));
        sum += h;
        ++counted;
      }
    }
    EXPECT_LE(worst, step + 1e-5f) << "ripple at most one step of the ramp (2 dt)";
    EXPECT_NEAR(sum / counted, c.wanted, c.average) << "on average";
  }
}

TEST(PedalsTest, ThrottleBandAndBrakePulses) {
  struct Case {
    float speed, wanted;
    int accelerating, braking;  // frames out of 5
  };
  for (const Case c : {Case{0, 10, 5, 0}, Case{9.4f, 10, 5, 0}, Case{9.6f, 10, 0, 0}, Case{10.9f, 10, 0, 0},
                       Case{11.5f, 10, 0, 2}, Case{13, 10, 0, 3}, Case{16, 10, 0, 5}, Case{40, 10, 0, 5}}) {
    SCOPED_TRACE(testing::Message() << c.speed << " m/s for " << c.wanted);
    int accelerating = 0, braking = 0;
    for (unsigned frame = 0; frame < 5; ++frame) {
      const Pedals p = choosePedals(c.speed, c.wanted, frame);
      EXPECT_FALSE(p.accelerate && p.brake) << "never both";
      accelerating += p.accelerate;
      braking += p.brake;
    }
    EXPECT_EQ(accelerating, c.accelerating);
    EXPECT_EQ(braking, c.braking);
  }
}

// The gear the gearbox settles in at a speed, as the bot reads it: ratios
// 3, 2, 1.5, up-shift at rpm × ratio 300, wheels of 0.5 m, so gear 1 holds
// to 5.24 m/s (100 rpm) and gear 2 to 7.85 m/s (150 rpm).
TEST(DrivetrainTest, GearForSpeedAndWhatAGearPulls) {
  Drivetrain d;
  d.gearRatios = {3, 2, 1.5f};
  d.shiftThreshold = 300;
  d.motorForce = 50;
  d.drivenWheels = 2;
  d.wheelRadius = 0.5f;
  d.mass = 1000;
  struct Case {
    float speed;
    int gear;
  };
  for (const Case c :
       {Case{0, 1}, Case{5.2f, 1}, Case{5.3f, 2}, Case{7.8f, 2}, Case{7.9f, 3}, Case{60, 3}, Case{-5.3f, 2}}) {
    SCOPED_TRACE(c.speed);
    EXPECT_EQ(d.gearForSpeed(c.speed), c.gear);
  }
  EXPECT_FLOAT_EQ(d.pull(1), 600);  // 50 × 3 × 2 wheels / 0.5 m
  EXPECT_FLOAT_EQ(d.pull(3), 300);
  EXPECT_FLOAT_EQ(d.pull(9), 300) << "past the top: the top";
  d.drivenWheels = 4;
  EXPECT_FLOAT_EQ(d.pull(1), 1200);
  // Weight along the slope plus the rolling losses: a 20 % grade asks
  // 1000 × g × (sin + 0.03 cos) of atan 0.2.
  EXPECT_NEAR(d.needed(0.2f), 1000 * kG * (0.19612f + 0.03f * 0.98058f), 1);
  EXPECT_NEAR(d.needed(0), 1000 * kG * 0.03f, 1e-2f);
  EXPECT_LT(d.needed(-0.2f), 0) << "downhill asks nothing";
  Drivetrain none;
  none.gearRatios.clear();
  EXPECT_EQ(none.gearForSpeed(10), 1);
  EXPECT_EQ(none.pull(1), 0);
}

TEST(PursuitTest, SteersTowardsTheTarget) {
  const Vec3 rear{0}, north{0, 0, 1};
  EXPECT_NEAR(pursuitSteer(rear, north, {0, 0, 10}, 2.5f), 0, 1e-6f);
  // A target on a 20 m circle to the right: δ = atan(L / R).
  const float r = 20, a = 0.4f;
  const Vec3 onCircle{r - r * std::cos(a), 0, r * std::sin(a)};
  EXPECT_NEAR(pursuitSteer(rear, north, onCircle, 2.5f), std::atan(2.5f / r), 1e-4f);
  EXPECT_NEAR(pursuitSteer(rear, north, {-onCircle.x, 0, onCircle.z}, 2.5f), -std::atan(2.5f / r), 1e-4f);
  EXPECT_GT(pursuitSteer(rear, north, {1, 0, -5}, 2.5f), 1.5f) << "behind and to the right: full right";
  EXPECT_LT(pursuitSteer(rear, north, {-1, 0, -5}, 2.5f), -1.5f);
}

// A kinematic car (bicycle model, no slip) on the game's steering: the
// chooser's buttons move the input at 2/s, the wheels follow the input.
struct KinematicCar {
  PathFollower follower;
  SteerChooser chooser;
  PathFollower::State state;
  float station = 0;

  explicit KinematicCar(float speed) {
    follower.tuning.understeer = 0;  // no tyres to slip
    state.speed = speed;
  }
  void step(const DrivePath& path) {
    const float wanted = follower.steer(path, state, station, kDt);
    const int side = chooser.choose(state.steer, wanted, kSteerRate, kDt);
    // The input changes this frame; the wheels move the car on it.
    state.steer = platform::moveTowards(state.steer, static_cast<float>(side), kSteerRate * kDt);
    const float yawRate = state.speed * std::tan(state.steer * follower.maxSteer) / follower.wheelbase;
    const float heading = headingOf(state.forward) + yawRate * kDt;
    state.forward = {std::sin(heading), 0, std::cos(heading)};
    state.rear += state.forward * (state.speed * kDt);
    station = path.nearest(state.rear, station, 5, 10).station;
  }
};

TEST(PathFollowerTest, OffsetOnAStraightSettlesWithLittleOvershoot) {
  const DrivePath path = routeOf({{400, 0}});
  for (float speed : {3.0f, 8.0f, 15.0f}) {
    SCOPED_TRACE(testing::Message() << speed << " m/s");
    KinematicCar car(speed);
    car.state.rear = {2, 0, 0};  // 2 m right of the line, parallel to it
    float overshoot = 0, late = 0;
    const int frames = static_cast<int>(20 / kDt);
    for (int i = 0; i < frames; ++i) {
      car.step(path);
      const float lateral = path.nearest(car.state.rear, car.station, 5, 10).lateral;
      overshoot = std::max(overshoot, -lateral);
      if (i > frames / 2) late = std::max(late, std::abs(lateral));
    }
    EXPECT_LT(overshoot, 0.5f);
    EXPECT_LT(late, 0.15f) << "settled";
  }
}

TEST(PathFollowerTest, HoldsATwentyMetreCircle) {
  constexpr float kRadius = 20;
  const DrivePath path = routeOf({{kRadius, 720}});
  for (float speed : {4.0f, 8.0f, 10.0f, 12.0f}) {
    SCOPED_TRACE(testing::Message() << speed << " m/s");
    KinematicCar car(speed);
    // On the circle, steering for it.
    car.state.steer = std::atan(car.follower.wheelbase / kRadius) / car.follower.maxSteer;
    float worst = 0;
    while (car.station < path.length() - 30) {
      car.step(path);
      worst = std::max(worst, std::abs(path.nearest(car.state.rear, car.station).lateral));
    }
    EXPECT_LT(worst, 0.5f);
  }
}

TEST(PathFollowerTest, ShortensItsLookaheadToKeepTheChordOnTheRoad) {
  // A road 5 m wide weaving 2 m either side every 40 m: a 12 m chord cuts
  // across the weave, off the road.
  std::vector<DrivePoint> points;
  for (int i = 0; i <= 300; ++i)
    points.push_back({{2.0f * std::sin(static_cast<float>(i) * 6.2831853f / 40), 0, static_cast<float>(i)}, 5, 0});
  const DrivePath path(points);
  auto worstAt = [&](float lookaheadMin) {
    KinematicCar car(8);
    car.follower.tuning.lookaheadBase = 12;
    car.follower.tuning.lookaheadTime = 0;
    car.follower.tuning.lookaheadMin = lookaheadMin;
    float worst = 0;
    while (car.station < path.length() - 15) {
      car.step(path);
      worst = std::max(worst, std::abs(path.nearest(car.state.rear, car.station).lateral));
    }
    return worst;
  };
  EXPECT_LT(worstAt(5), 1.25f) << "shortened as far as 5 m where the chord leaves the road";
  EXPECT_GT(worstAt(12), 1.5f) << "held at 12 m it cuts the weave";
}

}  // namespace

}  // namespace autopilottest
