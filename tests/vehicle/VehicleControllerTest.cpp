// The vehicle controller's rules, on the real vehicle: gearbox, engine pitch,
// engine start, dust, brake and throttle together, and a scene without a
// driving input.

#include <cmath>
#include <vector>

#include "ProvingGroundFixture.h"

namespace vehiclecontrollertest {

namespace {

using namespace provingtest;
using platform::Key;
using platform::Vec3;

// Lifts the vehicle off the ground and lets it float there: its wheels spin freely.
void liftOnAStand(ProvingGround& g) {
  g.place({0, 4, 0});
  g.body().setUseGravity(false);
}

// Full throttle from the far end of the centre lane for `seconds`, then off the throttle.
void driveAlongTheCentreLane(ProvingGround& g, double seconds) {
  g.place(kLongRunStart);
  g.run(0.5);
  g.hold(Key::W, true);
  g.run(seconds);
  g.hold(Key::W, false);
}

struct StepLog {
  float speedBefore;  // wheel speed read before the step, as the controller reads it
  int gearBefore;
  int gearAfter;
};

TEST(GearboxTest, ShiftsUpOneGearAtATimeAndNeverPastTheTop) {
  ProvingGround g;
  liftOnAStand(g);
  g.controller().gearRatios = {3.0f, 2.0f, 1.5f};
  g.controller().shiftThreshold = 300;
  g.hold(Key::W, true);
  std::vector<int> gears{g.controller().gear()};
  float topRpmTimesRatio = 0;
  g.run(6.0, [&] {
    if (g.controller().gear() != gears.back()) gears.push_back(g.controller().gear());
    topRpmTimesRatio = std::max(topRpmTimesRatio, g.controller().frontLeftWheel->rpm() * 1.5f);
  });
  EXPECT_EQ(gears, (std::vector<int>{1, 2, 3}));
  // Far above the threshold in top gear, and still no further shift.
  EXPECT_GT(topRpmTimesRatio, 3 * 300.0f);
}

TEST(GearboxTest, ASingleRatioNeverShifts) {
  ProvingGround g;
  liftOnAStand(g);
  g.controller().gearRatios = {2.5f};
  g.controller().shiftThreshold = 10;
  g.hold(Key::W, true);
  bool alwaysOne = true;
  g.run(3.0, [&] { alwaysOne = alwaysOne && g.controller().gear() == 1; });
  EXPECT_TRUE(alwaysOne);
  EXPECT_GT(g.controller().frontLeftWheel->rpm(), 100.0f);
}

TEST(GearboxTest, SlowingDownKeepsTheGearUntilWheelSpeedIsBelowOneThenDropsAGearAStep) {
  ProvingGround g;
  driveAlongTheCentreLane(g, 12.0);
  ASSERT_GE(g.controller().gear(), 3);
  g.hold(Key::Space, true);
  std::vector<StepLog> steps;
  for (int i = 0; i < 500; ++i) {
    const float s = g.controller().wheelSpeed();
    const int before = g.controller().gear();
    g.step();
    steps.push_back({s, before, g.controller().gear()});
  }
  ASSERT_EQ(steps.back().gearAfter, 1);
  for (const StepLog& st : steps) {
    if (st.speedBefore >= 1)
      EXPECT_EQ(st.gearAfter, st.gearBefore) << "no down-shift at wheel speed " << st.speedBefore;
    else
      EXPECT_EQ(st.gearAfter, std::max(1, st.gearBefore - 1)) << "one gear a step below wheel speed 1";
  }
}

// The pitch moves towards its target by 5 × step of the way each step, the
// target following |wheel speed|: checked step by step on a drive forwards,
// backwards and with the wheels spinning free far past 100.
TEST(EnginePitchTest, FollowsTheWheelSpeedTargetEveryStep) {
  auto target = [](float s) {
    if (s >= -0.1f && s <= 0.1f) return 0.5f;
    return 0.5f + 1.5f * std::clamp(std::abs(s) / 100.0f, 0.0f, 1.0f);
  };
  auto checkSteps = [&](ProvingGround& g, int count, float& largestSpeed) {
    auto* engine = g.controller().engineAudioSource;
    for (int i = 0; i < count; ++i) {
      const float s = g.controller().wheelSpeed();
      // π, not 2π: the wheel speed is π × r × rpm × 60 / 1000.
      auto* fl = g.controller().frontLeftWheel;
      ASSERT_NEAR(s, 3.14159265f * fl->radius() * fl->rpm() * 60 / 1000, 1e-3f + 1e-5f * std::abs(s));
      const float before = engine->pitch;
      g.step();
      largestSpeed = std::max(largestSpeed, std::abs(s));
      const float expected = before + (target(s) - before) * std::min(1.0f, 5 * g.dt());
      ASSERT_NEAR(engine->pitch, expected, 1e-5f) << "step " << i << " wheel speed " << s;
    }
  };
  {
    ProvingGround g;
    g.place({0, 0, 0});
    float largest = 0;
    checkSteps(g, 50, largest);  // at rest: towards 0.5
    EXPECT_NEAR(g.controller().engineAudioSource->pitch, 0.5f, 0.01f);
    g.hold(Key::W, true);
    checkSteps(g, 200, largest);
    g.hold(Key::W, false);
    g.hold(Key::S, true);
    checkSteps(g, 400, largest);
    EXPECT_GT(largest, 5.0f);
  }
  {
    ProvingGround g;
    liftOnAStand(g);
    g.hold(Key::W, true);
    float largest = 0;
    checkSteps(g, 400, largest);
    EXPECT_GT(largest, 100.0f);
    EXPECT_NEAR(g.controller().engineAudioSource->pitch, 2.0f, 0.01f);
  }
}

TEST(EngineSoundTest, StartSoundAtTheFirstForwardRollThenTheLoopTwoSecondsLater) {
  ProvingGround g;
  g.place({0, 0, 0});
  g.run(1.0);
  auto& c = g.controller();
  EXPECT_FALSE(c.engineStartAudioSource->isPlaying());
  g.hold(Key::W, true);
  double startedAt = -1, loopAt = -1;
  for (int i = 0; i < 250 && loopAt < 0; ++i) {
    const bool wasMoving = c.startedMoving();
    const float s = c.wheelSpeed();
    g.step();
    if (!wasMoving && c.startedMoving()) {
      startedAt = g.engine().time().time;
      EXPECT_GT(s, 0.1f) << "started by a forward roll";
      EXPECT_TRUE(c.engineStartAudioSource->isPlaying());
      EXPECT_FALSE(c.engineAudioSource->isPlaying());
    }
    if (c.engineAudioSource->isPlaying()) loopAt = g.engine().time().time;
  }
  ASSERT_GE(startedAt, 0);
  ASSERT_GE(loopAt, 0);
  // Two seconds of game time (up to the due tolerance of the summed float
  // frame times), plus the frame in which the routine notices.
  EXPECT_GE(loopAt - startedAt, 2.0 - platform::kDueTolerance);
  EXPECT_LE(loopAt - startedAt, 2.0 + 2 * g.dt());
}

TEST(DustTest, OnlyWithSlipDriftOrSkiddingAboveATenthOfAMetreASecond) {
  {
    // At rest with the brake held: braked, locked wheels, but not moving.
    ProvingGround g;
    g.place({0, 0, 0});
    g.hold(Key::Space, true);
    bool anyDust = false;
    g.run(3.0, [&] { anyDust = anyDust || g.dustPlaying(); });
    EXPECT_FALSE(anyDust);
  }
  {
    // Wheels spinning in the air: no ground, no slip, no dust.
    ProvingGround g;
    liftOnAStand(g);
    g.hold(Key::W, true);
    bool anyDust = false;
    g.run(3.0, [&] { anyDust = anyDust || g.dustPlaying(); });
    EXPECT_FALSE(anyDust);
  }
  {
    // Cruising after the launch: the tyres grip, so the dust ends.
    ProvingGround g;
    driveAlongTheCentreLane(g, 3.0);
    g.run(1.0);
    bool slipping = false;
    for (auto* w : g.wheels())
      if (auto hit = w->groundHit()) slipping = slipping || hit->forwardSlip > 0.1f || hit->sidewaysSlip > 0.1f;
    ASSERT_FALSE(slipping);
    EXPECT_FALSE(g.dustPlaying());
    EXPECT_GT(g.speed(), 5.0f);
  }
}

TEST(BrakeTest, ThrottleAndBrakeTogetherApplyBothTorques) {
  ProvingGround g;
  g.place({0, 0, 0});
  g.run(0.5);
  g.hold(Key::W, true);
  g.hold(Key::Space, true);
  g.run(0.5);
  auto& c = g.controller();
  EXPECT_GT(c.frontLeftWheel->motorTorque(), 0.0f);
  for (auto* w : c.wheelCollidersBrake) EXPECT_EQ(w->brakeTorque(), c.brakeForce);
  g.hold(Key::Space, false);
  g.run(0.1);
  for (auto* w : c.wheelCollidersBrake) EXPECT_EQ(w->brakeTorque(), 0.0f);
}

TEST(BrakeTest, WheelsOffTheBrakeListNeverBrake) {
  // Every garage vehicle brakes all four wheels: the list is cut to the rear
  // pair here, as a tuning with rear brakes only assembles it.
  ProvingGround g(3);
  auto& c = g.controller();
  c.wheelCollidersBrake = {c.rearLeftWheel, c.rearRightWheel};
  g.place({0, 0, 0});
  g.hold(Key::Space, true);
  g.run(0.5);
  EXPECT_EQ(c.frontLeftWheel->brakeTorque(), 0.0f);
  EXPECT_EQ(c.frontRightWheel->brakeTorque(), 0.0f);
  EXPECT_EQ(c.rearLeftWheel->brakeTorque(), c.brakeForce);
  EXPECT_EQ(c.rearRightWheel->brakeTorque(), c.brakeForce);
}

TEST(VehicleWithoutInputTest, OnlyTheSpaceKeyBrakes) {
  ProvingGround g;
  g.engine().findObjects("DrivingPanel").at(0)->setActive(false);
  g.place({0, 0, 0});
  g.hold(Key::W, true);
  g.run(2.0);
  EXPECT_LT(g.speed(), 0.02f);
  EXPECT_EQ(g.controller().frontLeftWheel->motorTorque(), 0.0f);
  g.hold(Key::Space, true);
  g.run(0.2);
  EXPECT_EQ(g.controller().frontLeftWheel->brakeTorque(), g.controller().brakeForce);
}

TEST(WheelPoseTest, MeshesSitOnTheWheelsAndTheRightOnesAreTurnedHalfATurn) {
  ProvingGround g;
  g.place({0, 0, 0});
  g.hold(Key::W, true);
  g.run(1.5);
  auto& c = g.controller();
  struct Pair {
    platform::WheelCollider* wheel;
    platform::SceneObject* mesh;
    bool flipped;
  };
  const Pair pairs[] = {{c.frontLeftWheel, c.frontLeftWheelTransform, false},
                        {c.frontRightWheel, c.frontRightWheelTransform, true},
                        {c.rearLeftWheel, c.rearLeftWheelTransform, false},
                        {c.rearRightWheel, c.rearRightWheelTransform, true}};
  for (const Pair& p : pairs) {
    const platform::Pose pose = p.wheel->worldPose();
    EXPECT_LT(glm::length(p.mesh->position() - pose.position), 1e-4f);
    const platform::Quat expected =
        p.flipped ? pose.rotation * glm::angleAxis(3.14159265f, Vec3(0, 1, 0)) : pose.rotation;
    EXPECT_GT(std::abs(glm::dot(p.mesh->rotation(), expected)), 0.9999f);
  }
}

// Dust follows the slip, not the dust still in the air: skidding, rolling,
// then skidding again within the particles' lifetime starts the emission
// again at once.
TEST(DustTest, SkidRollSkidWithinTheDustsLifetimeEmitsAgainAtOnce) {
  ProvingGround g;
  driveAlongTheCentreLane(g, 3.0);
  platform::ParticleSystem& dust = *g.controller().frontLeftDustParticleSystem;
  // The controller's dust decision for this step is made in the fixed step
  // before its physics: a wheel that locks shows dust one step later.
  auto skids = [&] { return g.controller().IsWheelBraking(g.wheels()[0]) && g.speed() > 0.1f; };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first skid" : "second skid");
    g.hold(Key::Space, true);
    int steps = 0;
    while (!skids() && steps < 25) g.step(), ++steps;
    ASSERT_TRUE(skids()) << "the brake locks the wheels";
    g.step();
    EXPECT_TRUE(dust.isEmitting());
    g.run(0.2);
    EXPECT_TRUE(dust.isEmitting());
    g.hold(Key::Space, false);
    g.run(0.3);  // rolling: the tyres grip again
    EXPECT_FALSE(dust.isEmitting());
    EXPECT_GT(dust.particleCount(), 0u) << "the last dust is still in the air";
  }
  EXPECT_GT(g.speed(), 3.0f);
}

}  // namespace

}  // namespace vehiclecontrollertest
