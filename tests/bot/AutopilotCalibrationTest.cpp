// The bot's per-vehicle table against what each garage vehicle does on flat
// ground and ramps when its buttons are held: the table never promises more.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "AutopilotScene.h"
#include "state/Catalogue.h"
#include "vehicle/VehicleTuning.h"

namespace autopilotcalibrationtest {

namespace {

using bottest::BotScene;
using bottest::Course;
using bottest::routeOf;
using platform::Vec3;

constexpr float kG = 9.81f;

Course idle(int vehicle) {
  Course c;
  c.vehicle = vehicle;
  c.path = routeOf({{400, 0}});
  c.engaged = false;
  return c;
}

float forwardSpeed(BotScene& s) {
  return glm::dot(s.body().linearVelocity(), s.truck().forward());
}

struct Drive {
  float topSpeed = 0;    // highest speed in 40 s of full throttle
  float timeTo10 = -1;   // s from rest to 10 m/s
  float brakeDecel = 0;  // m/s² on the brake from 12 m/s
};

Drive measureDrive(int vehicle) {
  Drive d;
  BotScene s(idle(vehicle));
  s.input().accelerateButton->isButtonPressed = true;
  double t = 0;
  s.run(40, [&] {
    t += bottest::kStep;
    const float v = forwardSpeed(s);
    d.topSpeed = std::max(d.topSpeed, v);
    if (d.timeTo10 < 0 && v >= 10) d.timeTo10 = static_cast<float>(t);
  });
  BotScene b(idle(vehicle));
  b.input().accelerateButton->isButtonPressed = true;
  b.runUntil([&] { return forwardSpeed(b) >= 12; }, 60);
  b.input().accelerateButton->isButtonPressed = false;
  b.input().brakeButton->isButtonPressed = true;
  const float v0 = forwardSpeed(b);
  const Vec3 from = b.truck().position();
  b.runUntil([&] { return forwardSpeed(b) < 0.05f; }, 30);
  const float distance = glm::length(b.truck().position() - from);
  d.brakeDecel = v0 * v0 / (2 * distance);
  return d;
}

// The fastest steady lateral acceleration on a 30 m circle at which the bot,
// with the table's understeer, drifts less than 1 m, under speed limits
// rising by 1 m/s (taken at the speed it actually held).
float measureLateral(int vehicle) {
  constexpr float kRadius = 30;
  float best = 0;
  for (float v = 8; v <= 20; v += 1) {
    Course c;
    c.vehicle = vehicle;
    const DrivePath circle = routeOf({{10, 0}, {kRadius, 270}});
    std::vector<DrivePoint> points;
    for (std::size_t i = 0; i < circle.size(); ++i) {
      DrivePoint p = circle.point(i);
      p.speedLimit = v;
      points.push_back(p);
    }
    c.path = DrivePath(points);
    BotScene s(c);
    s.bot().useOwnTuning = true;
    s.bot().tuning = autopilotTuning(vehicle);
    s.bot().tuning.limits.lateralAccel = 100;
    s.bot().tuning.limits.topSpeed = 30;
    float worst = 0, squares = 0;
    int samples = 0;
    // Once settled on the circle, and before the end (where the line runs on straight).
    s.runUntil(
        [&] {
          const float at = s.bot().station();
          if (at > 40 && at < c.path.length() - 20) {
            worst = std::max(worst, std::abs(s.lateral()));
            squares += glm::dot(s.body().linearVelocity(), s.body().linearVelocity());
            ++samples;
          }
          return s.bot().finished();
        },
        60);
    if (worst > 1) break;
    best = std::max(best, squares / std::max(samples, 1) / kRadius);
  }
  return best;
}

// The steepest 30 m ramp, in 5° steps, a vehicle climbs from rest.
float measureClimb(int vehicle) {
  float best = 0;
  for (float deg = 5; deg <= 35; deg += 5) {
    Course c = idle(vehicle);
    c.start = {0, 0, -3};
    c.blocks = bottest::ramp(0, 0, deg, 30, 8, 10);
    BotScene s(c);
    s.input().accelerateButton->isButtonPressed = true;
    const float top = 30 * std::sin(deg * 3.14159265f / 180);
    if (s.runUntil([&] { return s.truck().position().y > top; }, 30) < 0) break;
    best = deg;
  }
  return best;
}

// Seconds from rest to 10 m/s under the table's a(v).
float modelTimeTo10(const SpeedLimits& limits) {
  float v = 0, t = 0;
  while (v < 10 && t < 100) {
    v += limits.accelAt(v) * 0.01f;
    t += 0.01f;
  }
  return t;
}

// Each row keeps under what its vehicle does, and above half of it (a row
// left behind by a change of the vehicle shows either way).
TEST(AutopilotCalibrationTest, TablePromisesNoMoreThanEachVehicleDoes) {
  for (int i = 0; i < catalogue::kVehicleCount; ++i) {
    SCOPED_TRACE("vehicle " + std::to_string(i));
    const AutopilotTuning t = autopilotTuning(i);
    const Drive d = measureDrive(i);
    const float lateral = measureLateral(i);
    const float climb = measureClimb(i);
    std::printf(
        "[ figure ] vehicle %d: top %.1f m/s, lateral %.1f m/s², braking %.1f m/s², "
        "10 m/s in %.2f s (the table's model %.2f s), climbs %.0f°\n",
        i, d.topSpeed, lateral, d.brakeDecel, d.timeTo10, modelTimeTo10(t.limits), climb);
    auto within = [](float promised, float measured, const char* what) {
      EXPECT_LE(promised, measured) << what;
      EXPECT_GE(promised, 0.5f * measured) << what;
    };
    within(t.limits.topSpeed, d.topSpeed, "top speed");
    within(t.limits.lateralAccel, lateral, "lateral acceleration");
    within(t.limits.brakeFriction * kG, d.brakeDecel, "braking");
    within(d.timeTo10, modelTimeTo10(t.limits), "time from rest to 10 m/s");
    within(t.maxClimbDegrees, climb, "climb");
  }
}

// The garage shows each vehicle's top speed from a table; it must be what the
// vehicle does (within 2 %).
TEST(GarageFiguresTest, TheTopSpeedTheGarageShowsIsTheOneMeasured) {
  for (int i = 0; i < catalogue::kVehicleCount; ++i) {
    const float measured = measureDrive(i).topSpeed * 3.6f;
    EXPECT_NEAR(kMeasuredTopSpeedKmh[static_cast<std::size_t>(i)], measured, 0.02f * measured)
        << "vehicle " << i << " measured " << measured << " km/h";
  }
}

}  // namespace

}  // namespace autopilotcalibrationtest
