// The vehicles on the proving ground, driven through the real scene: the
// driving input reads keys, the controller feeds the wheel colliders, the
// physics world steps at the fixed step. Each row of the table is a fault
// that shipped driving games have had.

#include <cstdio>

#include "ProvingGroundFixture.h"
#include "camera/JSFollowCamera.h"
#include "camera/JSOrbitCamera.h"
#include "platform/ui/Ui.h"
#include "vehicle/JSPoliceSiren.h"

namespace provinggroundtest {

namespace {

using namespace provingtest;
using platform::Key;
using platform::Vec3;

// A point on the surface of the slope lane at `x`, `along` metres up it.
Vec3 onSlope(float x, float degrees, float along) {
  const float a = degrees * kDegrees;
  return {x, along * std::sin(a), content::proving::kSlopeStartZ + along * std::cos(a)};
}

// Drives full throttle for `seconds`, then brakes until stopped; returns the
// top speed and the stopping distance.
struct DriveResult {
  float topSpeed = 0;
  float stoppingDistance = 0;
};
DriveResult throttleThenBrake(ProvingGround& g, double seconds) {
  g.place(kLongRunStart);
  g.run(1.0);
  g.hold(Key::W, true);
  DriveResult r;
  g.run(seconds, [&] { r.topSpeed = std::max(r.topSpeed, g.speed()); });
  g.hold(Key::W, false);
  g.hold(Key::Space, true);
  const Vec3 from = g.truck().position();
  g.run(10.0);
  g.hold(Key::Space, false);
  r.stoppingDistance = glm::length(g.truck().position() - from);
  return r;
}

// Braked on 10°: the tyres hold the Scout with a creep of under 0.01 mm nose
// up and 0.15 mm sideways in 10 s (docs/vehicle-physics.md); the bound leaves
// room for rounding, and a creep ten times the figure fails.
constexpr float kBrakedCreepIn10s = 0.0003f;

// Settles a braked vehicle onto the slope, then measures its creep over 10 s.
void expectBrakedCreepWithinTheDocumentedFigure(ProvingGround& g, const char* what) {
  g.run(2.0);  // settle onto the slope
  const Vec3 at = g.truck().position();
  g.run(10.0);
  const float crept = glm::length(g.truck().position() - at);
  std::printf("[ figure ] %s: crept %.5f m in 10 s\n", what, crept);
  EXPECT_LT(crept, kBrakedCreepIn10s);
}

struct Row {
  const char* name;
  std::function<void(ProvingGround&)> check;
};
void PrintTo(const Row& r, std::ostream* os) {
  *os << r.name;
}

const Row kRows[] = {
    {"SettlesAfterAHalfMetreDrop",
     [](ProvingGround& g) {
       g.place({0, 0, 0}, Vec3(0), 0.5f);
       g.run(3.0);
       EXPECT_LT(g.speed(), 0.01f);
       EXPECT_LT(g.maxAbsRpm(), 1.0f);
       EXPECT_LT(g.maxAbsSlip(), 0.01f);
       // No oscillation after: it stays put for the next 5 s.
       const Vec3 at = g.truck().position();
       float worst = 0;
       g.run(5.0, [&] { worst = std::max(worst, glm::length(g.truck().position() - at)); });
       EXPECT_LT(worst, 0.002f);
       EXPECT_LT(g.speed(), 0.01f);
     }},
    {"BrakedOnA10DegreeSlopeNoseUpHolds",
     [](ProvingGround& g) {
       g.hold(Key::Space, true);
       g.place(onSlope(content::proving::kSlope10X, 10, 12), {-10, 0, 0});
       expectBrakedCreepWithinTheDocumentedFigure(g, "nose up");
     }},
    {"BrakedOnA10DegreeSlopeSidewaysHolds",
     [](ProvingGround& g) {
       g.hold(Key::Space, true);
       // Facing +x across the slope: the slope tilts the vehicle onto its side.
       g.place(onSlope(content::proving::kSlope10X, 10, 15), {0, 90, 10});
       expectBrakedCreepWithinTheDocumentedFigure(g, "sideways");
     }},
    {"BrakeTooWeakForTheSlopeRolls",
     [](ProvingGround& g) {
       g.controller().brakeForce = 50;  // far below what 20° needs
       g.hold(Key::Space, true);
       g.place(onSlope(content::proving::kSlope20X, 20, 12), {-20, 0, 0});
       g.run(1.0);
       const Vec3 at = g.truck().position();
       g.run(3.0);
       EXPECT_GT(glm::length(g.truck().position() - at), 1.0f);
       EXPECT_LT(g.forwardSpeed(), -0.5f);  // rolling back down
     }},
    {"FullThrottleGearsUpInOrderAndWheelsRoll",
     [](ProvingGround& g) {
       g.place(kLongRunStart);
       g.run(1.0);
       g.hold(Key::W, true);
       std::vector<int> gears{g.controller().gear()};
       float last = 0;
       bool rising = true;
       int checks = 0, matched = 0;
       g.run(14.0, [&] {
         if (g.controller().gear() != gears.back()) gears.push_back(g.controller().gear());
         const float v = g.forwardSpeed();
         if (g.engine().time().time > 3.0 && v < last - 0.05f) rising = false;
         last = v;
         // v ≈ ω r on the rear wheels once rolling (4x4: all driven; compare a rear one).
         auto* w = g.wheels()[2];
         if (v > 3) {
           ++checks;
           const float wr = w->angularVelocity() * w->radius();
           if (std::abs(wr - v) <= 0.05f * v) ++matched;
         }
       });
       EXPECT_TRUE(rising);
       EXPECT_GT(g.forwardSpeed(), 15.0f);
       ASSERT_GE(gears.size(), 3u) << "gears went up";
       for (std::size_t i = 1; i < gears.size(); ++i) EXPECT_EQ(gears[i], gears[i - 1] + 1);
       ASSERT_GT(checks, 100);
       EXPECT_GE(matched, checks * 95 / 100);
     }},
    {"BrakeFromSpeedStopsWithDustWhileSkidding",
     [](ProvingGround& g) {
       g.place(kLongRunStart);
       g.run(0.5);
       g.hold(Key::W, true);
       g.run(5.0);
       g.hold(Key::W, false);
       g.hold(Key::Space, true);
       // The controller decides on dust in its fixed step, before that step's
       // physics: dust follows a wheel that locked one step later.
       int skidding = 0, skiddingWithDust = 0, dustStopped = 0;
       bool wasSkidding = false;
       g.run(8.0, [&] {
         // A locked wheel: on the ground, braked, not turning.
         bool locked = false;
         for (auto* w : g.wheels())
           locked = locked || (w->isGrounded() && w->brakeTorque() > 0 && std::abs(w->rpm()) < 1);
         const bool skids = locked && g.speed() > 0.1f;
         if (skids && wasSkidding) {
           ++skidding;
           if (g.dustPlaying()) ++skiddingWithDust;
         }
         wasSkidding = skids;
         if (g.speed() < 0.01f && !g.dustPlaying()) ++dustStopped;
       });
       EXPECT_LT(g.speed(), 0.01f);
       EXPECT_GT(skidding, 0) << "the brake locks the wheels";
       EXPECT_EQ(skiddingWithDust, skidding);
       EXPECT_GT(dustStopped, 0) << "no dust once stopped";
     }},
    {"DropsOf2And6MetresNeverGoThroughTheGround",
     [](ProvingGround& g) {
       for (float height : {2.0f, 6.0f}) {
         g.place({0, 0, 0}, Vec3(0), height);
         float lowestBody = 1e9f, lowestTyre = 1e9f;
         g.run(4.0, [&] {
           lowestBody = std::min(lowestBody, g.truck().position().y);
           lowestTyre = std::min(lowestTyre, g.lowestTyre());
         });
         EXPECT_GT(lowestBody, 0.0f) << height;
         EXPECT_GT(lowestTyre, -0.05f) << height;
         EXPECT_LT(g.speed(), 0.05f) << height;
       }
     }},
    {"FortyMetresASecondIntoTheWallStops",
     [](ProvingGround& g) {
       g.place({0, 0, content::proving::kWallZ - 30});
       g.run(0.5);
       g.body().setLinearVelocity({0, 0, 40});
       float furthest = 0;
       g.run(3.0, [&] { furthest = std::max(furthest, g.truck().position().z); });
       EXPECT_LT(furthest, content::proving::kWallZ);
     }},
    {"ReverseFromRestSpinsBackwardsInGearOneAndStaysSilent",
     [](ProvingGround& g) {
       g.place({0, 0, 0});
       g.run(0.5);
       g.hold(Key::S, true);
       bool alwaysGearOne = true;
       g.run(4.0, [&] { alwaysGearOne = alwaysGearOne && g.controller().gear() == 1; });
       EXPECT_LT(g.controller().frontLeftWheel->rpm(), -10.0f);
       EXPECT_LT(g.controller().wheelSpeed(), 0.0f);
       EXPECT_LT(g.forwardSpeed(), -1.0f);
       EXPECT_TRUE(alwaysGearOne);
       EXPECT_FALSE(g.controller().engineAudioSource->isPlaying());
       EXPECT_FALSE(g.controller().engineStartAudioSource->isPlaying());
       EXPECT_FALSE(g.controller().startedMoving());
       // The first forward roll starts the engine: the start sound now, the loop 2 s later.
       g.hold(Key::S, false);
       g.hold(Key::Space, true);
       g.run(3.0);
       g.hold(Key::Space, false);
       g.hold(Key::W, true);
       g.run(1.0);
       EXPECT_TRUE(g.controller().startedMoving());
       EXPECT_TRUE(g.controller().engineStartAudioSource->isPlaying());
       EXPECT_FALSE(g.controller().engineAudioSource->isPlaying());
       g.run(2.1);
       EXPECT_TRUE(g.controller().engineAudioSource->isPlaying());
     }},
};

class DrivingFaultTest : public ::testing::TestWithParam<Row> {};

TEST_P(DrivingFaultTest, DoesNotHappen) {
  ProvingGround g;
  GetParam().check(g);
}

INSTANTIATE_TEST_SUITE_P(Vehicle0, DrivingFaultTest, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The same drive at three step rates: the outcome must not depend on the step.
TEST(DrivingStepRateTest, StoppingDistanceAndTopSpeedAgreeAt30_50And120Hz) {
  std::vector<DriveResult> results;
  for (float hz : {30.0f, 50.0f, 120.0f}) {
    ProvingGround g(0, hz);
    results.push_back(throttleThenBrake(g, 6.0));
  }
  const DriveResult& ref = results[1];
  ASSERT_GT(ref.topSpeed, 5.0f);
  ASSERT_GT(ref.stoppingDistance, 2.0f);
  for (const DriveResult& r : results) {
    EXPECT_NEAR(r.topSpeed, ref.topSpeed, 0.05f * ref.topSpeed);
    EXPECT_NEAR(r.stoppingDistance, ref.stoppingDistance, 0.05f * ref.stoppingDistance);
  }
}

// Every vehicle of the garage settles, drives forward and stops.
TEST(GarageVehiclesTest, EachSettlesDrivesAndStops) {
  for (int v = 0; v < catalogue::kVehicleCount; ++v) {
    SCOPED_TRACE(catalogue::kVehicles[static_cast<std::size_t>(v)].name);
    ProvingGround g(v);
    g.place({0, 0, 0});
    g.run(2.0);
    EXPECT_LT(g.speed(), 0.02f);
    const DriveResult r = throttleThenBrake(g, 5.0);
    std::printf("%-8s top %.1f m/s in 5 s, stops in %.1f m, gear %d\n",
                catalogue::kVehicles[static_cast<std::size_t>(v)].name, r.topSpeed, r.stoppingDistance,
                g.controller().gear());
    EXPECT_GT(r.topSpeed, 8.0f);
    EXPECT_LT(g.speed(), 0.02f);
    EXPECT_LT(r.stoppingDistance, 60.0f);
  }
}

// The ground's SwitchVehicle button brings out each of the five in turn, owned
// or not, at the start pose; the cameras follow it, the siren button shows on
// the vehicle with a siren only, and the stored choice stays as it was.
TEST(ProvingGroundControlsTest, SwitchVehicleCyclesAllFiveWithoutTouchingTheStoredChoice) {
  ProvingGround g(2);
  g.run(0.5);
  platform::Engine& engine = g.engine();
  auto one = [&](const std::string& path) -> SceneObject& { return *engine.findObjects(path).at(0); };
  auto active = [&] {
    std::vector<int> out;
    for (int k = 0; k < catalogue::kVehicleCount; ++k)
      if (one("Truck[" + std::to_string(k) + "]").activeSelf()) out.push_back(k);
    return out;
  };
  int sirens = 0;
  for (int k = 0; k < catalogue::kVehicleCount; ++k)
    sirens += one("Truck[" + std::to_string(k) + "]").get<JSPoliceSiren>() != nullptr;
  ASSERT_EQ(sirens, 1);  // so the button's showing depends on the vehicle

  SceneObject& siren = one("DrivingPanel/sirenButton");
  platform::Button& button = *one("DrivingPanel/SwitchVehicle").get<platform::Button>();
  const platform::Text& caption = *one("DrivingPanel/SwitchVehicle/Label").get<platform::Text>();
  const Vec3 start = one("SpawnTruck").position();
  EXPECT_EQ(active(), std::vector<int>{2});
  EXPECT_EQ(caption.text(), "Patrol");
  EXPECT_EQ(siren.activeSelf(), one("Truck[2]").get<JSPoliceSiren>() != nullptr);
  for (int expected : {3, 4, 0, 1, 2, 3}) {
    SCOPED_TRACE(expected);
    button.click();
    g.run(0.1);
    ASSERT_EQ(active(), std::vector<int>{expected});
    SceneObject& truck = one("Truck[" + std::to_string(expected) + "]");
    EXPECT_EQ(siren.activeSelf(), truck.get<JSPoliceSiren>() != nullptr);
    EXPECT_EQ(caption.text(), catalogue::kVehicles[static_cast<std::size_t>(expected)].name);
    EXPECT_EQ(one("ChaseCamera").get<JSFollowCamera>()->target, &truck);
    EXPECT_EQ(one("OrbitCamera").get<JSOrbitCamera>()->target, &truck);
    EXPECT_LT(glm::length(Vec3(truck.position().x - start.x, 0, truck.position().z - start.z)), 0.5f);
    EXPECT_EQ(engine.settings().getInt(keys::player), 2);
  }
}

TEST(ProvingGroundControlsTest, EscapeGoesBackToTheMenu) {
  ProvingGround g(0);
  g.run(0.2);
  EXPECT_EQ(g.engine().sceneName(), scenes::Proving);
  g.engine().input().postKey(Key::Escape, true);
  g.run(0.5);
  EXPECT_EQ(g.engine().sceneName(), scenes::Menu);
}

}  // namespace

}  // namespace provinggroundtest
