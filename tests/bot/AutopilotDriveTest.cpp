// The driving bot on the real vehicles, through the driving panel's buttons
// only: routes followed to their end, a rock and a wrong-way start
// recovered from, and a disengaged bot that leaves the buttons to the player.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "AutopilotScene.h"
#include "content/Vehicles.h"
#include "state/Catalogue.h"
#include "vehicle/JsVehicleController.h"

namespace autopilotdrivetest {

namespace {

using bottest::BotScene;
using bottest::Course;
using bottest::routeOf;
using platform::Vec3;

// The profile's time for the route and vehicle, with room for the real car.
double timeBound(const Course& c) {
  return 1.3 * c.path.speedProfile(autopilotTuning(c.vehicle).limits).time(c.path.stations()) + 3;
}

float forwardSpeed(BotScene& s) {
  return glm::dot(s.body().linearVelocity(), s.truck().forward());
}

// What a drive to the end of the route came to.
struct Outcome {
  double seconds = -1;  // to the finish, or -1
  float worstLateral = 0;
  bool throttleWithBrake = false;
};

Outcome driveToEnd(BotScene& s, double limit) {
  Outcome r;
  auto buttons = s.drivingButtons();
  r.seconds = s.runUntil(
      [&] {
        r.worstLateral = std::max(r.worstLateral, std::abs(s.lateral()));
        r.throttleWithBrake = r.throttleWithBrake || (buttons[4]->isButtonPressed &&
                                                      (buttons[0]->isButtonPressed || buttons[1]->isButtonPressed));
        return s.bot().finished() || s.bot().stuck() || s.bot().flipped();
      },
      limit);
  return r;
}

TEST(AutopilotDriveTest, FollowsAnSCourseToItsEnd) {
  Course c;
  // Right, then a half turn left, then right again: an S with loops.
  c.path = routeOf({{20, 0}, {25, 90}, {25, -180}, {25, 90}, {30, 0}});
  BotScene s(c);
  const double bound = timeBound(c);
  const Outcome r = driveToEnd(s, 2 * bound);
  EXPECT_TRUE(s.bot().finished());
  EXPECT_GT(r.seconds, 0);
  EXPECT_LT(r.seconds, bound) << "the profile's time, with room for the real car";
  EXPECT_LT(r.worstLateral, 2.5f) << "inside the corridor, 1.5 m from its edges";
  EXPECT_FALSE(r.throttleWithBrake);
  EXPECT_EQ(s.bot().recoveries(), 0);
  // At the end it stops and holds the brake.
  s.run(4);
  EXPECT_LT(std::abs(forwardSpeed(s)), 0.2f);
  EXPECT_TRUE(s.input().brakeButton->isButtonPressed);
  EXPECT_FALSE(s.input().accelerateButton->isButtonPressed);
}

TEST(AutopilotDriveTest, KeepsInsideANarrowRoadRoundHairpins) {
  for (int vehicle : {0, 4}) {
    SCOPED_TRACE("vehicle " + std::to_string(vehicle));
    Course c;
    c.vehicle = vehicle;
    // 8 m wide: the line may stray 2.5 m before the tyres leave the road.
    c.path = routeOf({{40, 0}, {10, 180}, {30, 0}, {12, -180}, {40, 0}}, 8);
    BotScene s(c);
    const Outcome r = driveToEnd(s, 2 * timeBound(c));
    EXPECT_TRUE(s.bot().finished());
    EXPECT_LT(r.seconds, timeBound(c));
    EXPECT_LT(r.worstLateral, 2.5f);
    EXPECT_EQ(s.bot().recoveries(), 0);
  }
}

TEST(AutopilotDriveTest, TheSameCourseDrivesTheSameEveryTime) {
  // Every frame's buttons and pose, as one record per run.
  auto record = [] {
    Course c;
    c.path = routeOf({{20, 0}, {25, 90}, {25, -180}, {25, 90}, {30, 0}});
    c.blocks = {{{0, 0.75f, 14}, {2, 1.5f, 2}}};  // a rock to recover from on the way
    BotScene s(c);
    std::vector<float> trace;
    s.run(30, [&] {
      for (JSCustomButton* b : s.drivingButtons()) trace.push_back(b->isButtonPressed ? 1.0f : 0.0f);
      const Vec3 p = s.truck().position();
      trace.insert(trace.end(), {p.x, p.y, p.z, s.bot().station()});
    });
    EXPECT_GE(s.bot().recoveries(), 1);
    EXPECT_TRUE(s.bot().finished());
    return trace;
  };
  const std::vector<float> first = record();
  EXPECT_EQ(first, record());
}

TEST(AutopilotDriveTest, ASlowerCarefulDriverStillFinishes) {
  Course c;
  c.path = routeOf({{20, 0}, {25, 90}, {25, -180}, {25, 90}, {30, 0}});
  BotScene s(c);
  s.bot().speedScale = 0.85f;
  s.bot().reactionTime = 0.15f;
  // The first decision falls in the first frame; its press shows 0.15 s
  // (7.5, so 8 frames) later.
  const double firstPress = s.runUntil([&] { return s.input().accelerateButton->isButtonPressed; }, 1);
  EXPECT_NEAR(firstPress, (1 + 8) * bottest::kStep, 1e-6);
  const Outcome r = driveToEnd(s, 60);
  EXPECT_TRUE(s.bot().finished());
  EXPECT_LT(r.seconds, timeBound(c) / 0.85);
  EXPECT_LT(r.worstLateral, 3.0f);
  EXPECT_EQ(s.bot().recoveries(), 0);
}

TEST(AutopilotDriveTest, GetsItsNoseOffARockWithinSevenSeconds) {
  Course c;
  c.path = routeOf({{80, 0}});
  // A boulder across the line, a hand's width from the front bumper.
  const auto tuning = vehicleTunings()[0];
  const float bumper = tuning.chassisSize.z * 0.5f + 0.24f;
  const float rockZ = bumper + 0.1f + 1.0f;
  c.blocks = {{{0, 0.75f, rockZ}, {2.0f, 1.5f, 2.0f}}};
  BotScene s(c);
  const double freed = s.runUntil(
      [&] {
        return s.bot().mode() == Autopilot::Mode::Drive && s.truck().position().z > rockZ + 1 && forwardSpeed(s) > 1;
      },
      7);
  EXPECT_GT(freed, 0) << "past the rock and going on within 7 s";
  EXPECT_GE(s.bot().recoveries(), 1);
  const Outcome r = driveToEnd(s, 30);
  EXPECT_TRUE(s.bot().finished());
  (void)r;
}

TEST(AutopilotDriveTest, TurnsRoundFromFacingBackwardsWithinTenSeconds) {
  for (int side : {1, -1}) {
    SCOPED_TRACE(side > 0 ? "a little right of backwards" : "a little left of backwards");
    Course c;
    c.path = routeOf({{120, 0}}, 14, {0, 0, -20});
    c.heading = 180 - side * 5;
    BotScene s(c);
    const double turned = s.runUntil(
        [&] {
          return s.bot().mode() == Autopilot::Mode::Drive && std::abs(s.headingError()) < 25 && forwardSpeed(s) > 1;
        },
        10);
    EXPECT_GT(turned, 0) << "facing the route and driving along it within 10 s";
    EXPECT_LT(std::abs(s.lateral()), 7.0f) << "still on the road";
    EXPECT_TRUE(driveToEnd(s, 40).seconds > 0);
    EXPECT_TRUE(s.bot().finished());
  }
}

TEST(AutopilotDriveTest, GivesUpAfterThreeFailuresBehindAWall) {
  Course c;
  c.path = routeOf({{80, 0}});
  c.blocks = {{{0, 1.5f, 15}, {40, 3, 1}}};
  BotScene s(c);
  const double gaveUp = s.runUntil([&] { return s.bot().stuck(); }, 40);
  EXPECT_GT(gaveUp, 0);
  EXPECT_EQ(s.bot().recoveries(), 3) << "the third failure within 20 s ends it";
  for (JSCustomButton* b : s.drivingButtons()) EXPECT_FALSE(b->isButtonPressed);
  const auto lines = s.logLines();
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string& l) { return l.rfind("autopilot: stuck", 0) == 0; }),
            lines.end());
  // It stays given up, and presses nothing more.
  s.run(3);
  EXPECT_TRUE(s.bot().stuck());
  for (JSCustomButton* b : s.drivingButtons()) EXPECT_FALSE(b->isButtonPressed);
}

TEST(AutopilotDriveTest, AFlippedVehicleEndsTheDrive) {
  Course c;
  c.path = routeOf({{80, 0}});
  c.start = {0, 2.5f, 0};
  c.roll = 180;
  BotScene s(c);
  s.run(1);
  EXPECT_FALSE(s.bot().flipped()) << "upside down for 2 s first";
  const double flipped = s.runUntil([&] { return s.bot().flipped(); }, 3);
  EXPECT_GT(flipped, 0);
  for (JSCustomButton* b : s.drivingButtons()) EXPECT_FALSE(b->isButtonPressed);
}

TEST(AutopilotDriveTest, DisengagedItLetsGoAndLeavesTheButtonsToThePlayer) {
  Course c;
  c.path = routeOf({{30, 0}, {20, 90}, {60, 0}});
  BotScene s(c);
  s.run(3);
  ASSERT_TRUE(s.input().accelerateButton->isButtonPressed) << "driving off";
  s.bot().setEngaged(false);
  for (JSCustomButton* b : s.drivingButtons()) EXPECT_FALSE(b->isButtonPressed);
  // The player's own touches stay as they are.
  s.input().brakeButton->isButtonPressed = true;
  s.input().leftButton->isButtonPressed = true;
  s.run(2);
  EXPECT_TRUE(s.input().brakeButton->isButtonPressed);
  EXPECT_TRUE(s.input().leftButton->isButtonPressed);
  EXPECT_FALSE(s.input().accelerateButton->isButtonPressed);
  EXPECT_LT(s.input().GetHorizontalInput(), -0.9f) << "the player's left, not the bot's";
  // Engaged again, it takes over and finishes.
  s.input().brakeButton->isButtonPressed = false;
  s.input().leftButton->isButtonPressed = false;
  s.bot().setEngaged(true);
  driveToEnd(s, 40);
  EXPECT_TRUE(s.bot().finished());
}

// A 10° climb onto a plateau, a 30 m bend there, and on.
Course climbAndBend(int vehicle) {
  constexpr float kDegrees = 10;
  const float a = kDegrees * 3.14159265f / 180;
  const float length = 30, rise = length * std::sin(a), run = length * std::cos(a);
  Course c;
  c.vehicle = vehicle;
  c.path = routeOf({{20, 0}, {run, 0, std::tan(a)}, {5, 0}, {30, 90}, {20, 0}});
  c.blocks = bottest::ramp(0, 20, kDegrees, length, 12, 1);
  c.blocks.push_back({{25, rise * 0.5f - 0.5f, 20 + run + 25}, {70, rise + 1, 50}});
  return c;
}

TEST(AutopilotDriveTest, EveryVehicleClimbsAndTakesTheBend) {
  for (int i = 0; i < catalogue::kVehicleCount; ++i) {
    SCOPED_TRACE("vehicle " + std::to_string(i));
    const Course c = climbAndBend(i);
    BotScene s(c);
    const double bound = timeBound(c);
    const Outcome r = driveToEnd(s, 2 * bound);
    EXPECT_TRUE(s.bot().finished());
    EXPECT_GT(r.seconds, 0);
    EXPECT_LT(r.seconds, bound);
    EXPECT_LT(r.worstLateral, 2.5f);
    EXPECT_EQ(s.bot().recoveries(), 0);
  }
}

}  // namespace

namespace {

// A flat run of 150 m, its last 30 m limited to 8 m/s (an obstacle beside
// the road), then a 60 m climb of `degrees` onto a plateau: the vehicle
// comes to the foot slowed from speed, in a high gear.
struct ClimbRun {
  double seconds = -1;  // to the end, or -1
  float slowest = 100;  // m/s on the climb, away from its ends
  int recoveries = 0;
  int highestGearOnClimb = 0;
};

ClimbRun climbAfterSlowing(int vehicle, float degrees, bool kickDown) {
  const float a = degrees * 3.14159265f / 180;
  constexpr float kFoot = 150, kLength = 60;
  const float run = kLength * std::cos(a), rise = kLength * std::sin(a);
  std::vector<DrivePoint> points;
  for (int z = 0; z <= kFoot; ++z)
    points.push_back({Vec3(0, 0, static_cast<float>(z)), 12, z > kFoot - 30 ? 8.0f : 0.0f});
  for (int k = 1; k <= static_cast<int>(run); ++k)
    points.push_back({Vec3(0, k * std::tan(a), kFoot + static_cast<float>(k)), 12, 0});
  for (int k = 1; k <= 20; ++k) points.push_back({Vec3(0, rise, kFoot + run + static_cast<float>(k)), 12, 0});
  Course c;
  c.vehicle = vehicle;
  c.path = DrivePath(std::move(points));
  c.blocks = bottest::ramp(0, kFoot, degrees, kLength, 12, 30);
  c.tuning = autopilotTuning(vehicle);
  c.tuning->kickDown = kickDown;
  BotScene s(c);
  JsVehicleController* controller = s.truck().get<JsVehicleController>();
  ClimbRun r;
  r.seconds = s.runUntil(
      [&] {
        const float z = s.truck().position().z;
        if (z > kFoot + 5 && z < kFoot + run - 5) {
          r.slowest = std::min(r.slowest, glm::length(s.body().linearVelocity()));
          r.highestGearOnClimb = std::max(r.highestGearOnClimb, controller->gear());
        }
        return s.bot().finished() || s.bot().stuck();
      },
      80);
  if (!s.bot().finished()) r.seconds = -1;
  r.recoveries = s.bot().recoveries();
  return r;
}

}  // namespace

// A climb after a slowdown beside an obstacle (level 35's is 17.7°): the
// gearbox shifts down only once the front-left wheel nearly stands, so
// without help a vehicle whose gear cannot take the grade crawls up it in
// the gear it came in. The bot's kick-down (the brake held a moment) brings
// the gearbox down to the gear for the speed at the foot, and it climbs on
// at speed, sooner.
TEST(AutopilotDriveTest, AKickDownAtTheFootOfAClimbKeepsTheVehicleFromCrawling) {
  struct Case {
    int vehicle;
    float degrees;
  };
  for (const Case& k : {Case{0, 17.7f}, Case{1, 17.7f}, Case{2, 22}, Case{3, 24}, Case{4, 30}}) {
    const int vehicle = k.vehicle;
    SCOPED_TRACE("vehicle " + std::to_string(vehicle) + ", " + std::to_string(k.degrees) + " degrees");
    const ClimbRun with = climbAfterSlowing(vehicle, k.degrees, true);
    const ClimbRun without = climbAfterSlowing(vehicle, k.degrees, false);
    std::printf("vehicle %d: kick-down %.2f s, slowest %.2f m/s, gear <= %d; without %.2f s, slowest %.2f m/s\n",
                vehicle, with.seconds, with.slowest, with.highestGearOnClimb, without.seconds, without.slowest);
    EXPECT_GT(with.seconds, 0) << "climbs to the end";
    EXPECT_EQ(with.recoveries, 0);
    EXPECT_GT(with.slowest, 2.0f) << "never down to a crawl";
    EXPECT_LT(without.slowest, 0.5f * with.slowest) << "the gearbox alone slows it to a crawl";
    if (without.seconds > 0) {
      EXPECT_LT(with.seconds, without.seconds);
    }
  }
}

// A steep 60 m climb entered at 6 m/s in a high gear, with no kick-down:
// the vehicle slows to a crawl before the gearbox shifts down, then creeps
// on up. Creeping on is not being held up: no backing off down the slope.
TEST(AutopilotDriveTest, CreepsOnUpASteepClimbEnteredSlowlyWithoutBackingOff) {
  // The Scout on the courses' steepest grade and a little more (it climbs
  // 25° from rest, less entered in a high gear), the Hauler steeper.
  struct Case {
    int vehicle;
    float degrees;
  };
  for (const Case& k : {Case{0, 20}, Case{0, 22}, Case{3, 26}}) {
    const float degrees = k.degrees;
    SCOPED_TRACE("vehicle " + std::to_string(k.vehicle) + ", " + std::to_string(std::lround(degrees)) + " degrees");
    const float a = degrees * 3.14159265f / 180;
    constexpr float kFoot = 80, kLength = 60;
    const float run = kLength * std::cos(a), rise = kLength * std::sin(a);
    std::vector<DrivePoint> points;
    for (int z = 0; z <= kFoot; ++z)
      points.push_back({Vec3(0, 0, static_cast<float>(z)), 12, z > kFoot - 15 ? 6.0f : 0.0f});
    for (int k = 1; k <= static_cast<int>(run); ++k)
      points.push_back({Vec3(0, k * std::tan(a), kFoot + static_cast<float>(k)), 12, 0});
    for (int k = 1; k <= 20; ++k) points.push_back({Vec3(0, rise, kFoot + run + static_cast<float>(k)), 12, 0});
    Course c;
    c.vehicle = k.vehicle;
    c.path = DrivePath(std::move(points));
    c.blocks = bottest::ramp(0, kFoot, degrees, kLength, 12, 30);
    c.tuning = autopilotTuning(k.vehicle);
    c.tuning->kickDown = false;
    BotScene s(c);
    float slowest = 100;
    const double t = s.runUntil(
        [&] {
          const float z = s.truck().position().z;
          if (z > kFoot + 5 && z < kFoot + run - 2) slowest = std::min(slowest, glm::length(s.body().linearVelocity()));
          return s.bot().finished() || s.bot().stuck();
        },
        60);
    EXPECT_LT(slowest, 1.0f) << "the climb slows it to a crawl";
    EXPECT_GT(t, 0);
    EXPECT_TRUE(s.bot().finished());
    EXPECT_EQ(s.bot().recoveries(), 0);
  }
}

namespace {

// Full throttle from rest 6 m before the foot of a 60 m plank of `degrees`:
// the seconds to the end (-1 when not reached) and the highest gear on it.
std::pair<double, int> pullAwayUp(int vehicle, float degrees, bool tractionHold) {
  const float a = degrees * 3.14159265f / 180;
  constexpr float kFoot = 6, kLength = 60;
  const float run = kLength * std::cos(a), rise = kLength * std::sin(a);
  std::vector<DrivePoint> points;
  for (int z = 0; z <= kFoot; ++z) points.push_back({Vec3(0, 0, static_cast<float>(z)), 12, 0});
  for (int k = 1; k <= static_cast<int>(run); ++k)
    points.push_back({Vec3(0, k * std::tan(a), kFoot + static_cast<float>(k)), 12, 0});
  for (int k = 1; k <= 20; ++k) points.push_back({Vec3(0, rise, kFoot + run + static_cast<float>(k)), 12, 0});
  Course c;
  c.vehicle = vehicle;
  c.path = DrivePath(std::move(points));
  c.blocks = bottest::ramp(0, kFoot, degrees, kLength, 12, 30);
  c.tuning = autopilotTuning(vehicle);
  c.tuning->tractionHold = tractionHold;
  BotScene s(c);
  JsVehicleController* controller = s.truck().get<JsVehicleController>();
  int top = 0;
  double t = s.runUntil(
      [&] {
        const float z = s.truck().position().z;
        if (z > kFoot + 2 && z < kFoot + run - 2) top = std::max(top, controller->gear());
        return s.bot().finished() || s.bot().stuck();
      },
      60);
  if (!s.bot().finished()) t = -1;
  return {t, top};
}

}  // namespace

// The front-drive Ranger pulling away up a steep ramp: its front wheels
// spin, and the gearbox, which reads the front-left one, shifts up on the
// spin into a gear that pulls less. Off the throttle a frame whenever that
// wheel spins, the bot keeps it gripping in the low gear and is up sooner.
TEST(AutopilotDriveTest, LiftingOffWhileTheWheelSpinsKeepsAFrontDriveClimbInItsLowGear) {
  struct Case {
    float degrees;
    double mostOfTheTime;  // with the lift, at most this share of the time without
  };
  for (const Case& k : {Case{18, 0.8}, Case{22, 0.95}}) {
    SCOPED_TRACE(std::to_string(k.degrees) + " degrees");
    const auto [with, withGear] = pullAwayUp(1, k.degrees, true);
    const auto [without, withoutGear] = pullAwayUp(1, k.degrees, false);
    std::printf("%.0f degrees: %.2f s, gear <= %d lifting; %.2f s, gear <= %d without\n", k.degrees, with, withGear,
                without, withoutGear);
    EXPECT_GT(with, 0);
    EXPECT_GT(without, 0);
    EXPECT_LT(with, k.mostOfTheTime * without);
    EXPECT_LE(withGear, withoutGear);
  }
  EXPECT_EQ(pullAwayUp(1, 22, true).second, 1) << "22° all the way in gear 1";
}

}  // namespace autopilotdrivetest
