// The wheel collider on a simple four-wheel rig: a box body and four wheel
// colliders, stepped directly at a chosen rate.

#include <algorithm>
#include <array>
#include <cstdio>
#include <glm/gtc/constants.hpp>

#include "PhysicsFixture.h"
#include "support/Wheels.h"

namespace physicstest::wheelcollidertest {
namespace {

using platform::BoxCollider;
using platform::PhysicsWorld;
using platform::Quat;
using platform::RigidBody;
using platform::SceneObject;
using platform::WheelCollider;
using platform::WheelSettings;

// The rig's measurements are in metres and kilograms. The mounts lie inside the chassis outline:
// 0.8 of its 0.9 m half width and 1.3 of its 2.1 m half length.
constexpr float kMass = 1500;
constexpr Vec3 kChassis{1.8f, 0.6f, 4.2f};  // the box sits on the mounts: its bottom is at the mounts' height
constexpr float kHalfTrack = 0.8f, kHalfBase = 1.3f;

// These index Rig::wheels, so their order must match the names and mounts arrays in buildRig. Left
// is -x and front is +z.
enum Wheel { FL, FR, RL, RR };

// Holds plain pointers to what the scene created, so a copy of a Rig drives the same objects. The
// root sits at mount height, which is also the chassis bottom, and the corner helpers below count
// on that.
struct Rig {
  SceneObject* root = nullptr;
  RigidBody* body = nullptr;
  std::array<WheelCollider*, 4> wheels{};

  Vec3 velocity() const { return body->linearVelocity(); }
  float speed() const { return glm::length(velocity()); }
  // Signed speed along the nose, negative when rolling backwards, unlike speed(), which loses the
  // direction.
  float forwardSpeed() const { return glm::dot(velocity(), root->forward()); }
  // Each call sets the torque of both axles. Leaving out rearToo therefore clears any rear torque
  // an earlier call gave, and motor(0) lets the whole rig coast.
  void motor(float nm, bool rearToo = false) {
    wheels[FL]->setMotorTorque(nm);
    wheels[FR]->setMotorTorque(nm);
    wheels[RL]->setMotorTorque(rearToo ? nm : 0);
    wheels[RR]->setMotorTorque(rearToo ? nm : 0);
  }
  void brake(float nm) {
    for (auto* w : wheels) w->setBrakeTorque(nm);
  }
  void steer(float degrees) {
    wheels[FL]->setSteerAngle(degrees);
    wheels[FR]->setSteerAngle(degrees);
  }
  float maxAbsRpm() const { return testsupport::maxAbsRpm(wheels); }
  float maxAbsSlip() const { return testsupport::maxAbsSlip(wheels); }
  bool allGrounded() const {
    return std::all_of(wheels.begin(), wheels.end(), [](const WheelCollider* w) { return w->isGrounded(); });
  }
  // Lowest corner of the chassis box.
  float chassisBottom() const {
    // Starts above any real corner so the first one replaces it. The three bits of i pick the
    // sides: i = 5 (binary 101) gives x = +0.9, y = 0, z = +2.1 in the root's frame. The y choices
    // are 0 and the full height, not plus and minus half, because the root lies on the box's
    // bottom face.
    float lo = 1e9f;
    for (int i = 0; i < 8; ++i) {
      const Vec3 c((i & 1 ? 0.5f : -0.5f) * kChassis.x, i & 2 ? kChassis.y : 0.0f, (i & 4 ? 0.5f : -0.5f) * kChassis.z);
      lo = std::min(lo, root->transformPoint(c).y);
    }
    return lo;
  }
  // Furthest corner of the chassis box along +z.
  float chassisFront() const {
    // Walks the same eight corners as chassisBottom, in world space, so a rig that has yawed or
    // pitched on impact still reports the corner that reaches furthest.
    float hi = -1e9f;
    for (int i = 0; i < 8; ++i) {
      const Vec3 c((i & 1 ? 0.5f : -0.5f) * kChassis.x, i & 2 ? kChassis.y : 0.0f, (i & 4 ? 0.5f : -0.5f) * kChassis.z);
      hi = std::max(hi, root->transformPoint(c).z);
    }
    return hi;
  }
  float lowestWheelBottom() const {
    // Takes the radius straight down from the wheel's centre, which is the tyre's lowest point as
    // long as the wheel stands upright.
    float lo = 1e9f;
    for (auto* w : wheels) lo = std::min(lo, w->worldPose().position.y - w->radius());
    return lo;
  }
};

// The rig in `scene`, its mounts at `position` (the chassis bottom is at the
// mounts' height), turned by `rotation`.
Rig buildRig(platform::Scene& scene, const Vec3& position, const Quat& rotation = Quat(1, 0, 0, 0),
             const WheelSettings& ws = {}) {
  Rig rig;
  rig.root = &scene.create("Rig");
  rig.root->setPosition(position);
  rig.root->setRotation(rotation);
  rig.body = &rig.root->add<RigidBody>(kMass);
  rig.body->setSleepingAllowed(false);  // the wheel model itself must hold the rig still
  // At 40 m/s and 0.02 s a step the rig moves 0.8 m between steps, more than the 0.5 m wall in the
  // impact test is thick. Checks at the step positions alone could miss such a wall.
  rig.body->setContinuousCollision(true);
  auto& chassis = rig.root->createChild("Chassis");
  // Raises the box's centre by half its height, 0.3 m, which puts its bottom face at the root's
  // origin.
  chassis.setLocalPosition(Vec3(0, kChassis.y / 2, 0));
  chassis.add<BoxCollider>(kChassis);
  const char* names[] = {"FL", "FR", "RL", "RR"};
  const Vec3 mounts[] = {{-kHalfTrack, 0, kHalfBase},
                         {kHalfTrack, 0, kHalfBase},
                         {-kHalfTrack, 0, -kHalfBase},
                         {kHalfTrack, 0, -kHalfBase}};
  // One index serves names, mounts and rig.wheels. Reordering one of them without the others and
  // the Wheel enum would send torque and steering to the wrong corners.
  for (int i = 0; i < 4; ++i) {
    auto& w = rig.root->createChild(names[i]);
    w.setLocalPosition(mounts[i]);
    rig.wheels[static_cast<std::size_t>(i)] = &w.add<WheelCollider>(ws);
  }
  return rig;
}

class WheelRig : public PhysicsFixture {
 protected:
  Rig build(const Vec3& position, const Quat& rotation = Quat(1, 0, 0, 0), const WheelSettings& ws = {}) {
    return buildRig(scene(), position, rotation, ws);
  }
  // Mount height for a wheel bottom `gap` above flat ground at full extension.
  static float mountFor(float gap, const WheelSettings& ws = {}) { return gap + ws.suspensionDistance + ws.radius; }

  // A static slope through the origin rising `degrees` along +z.
  Quat slope(float degrees) {
    // A positive turn about +x would lower the +z side, hence the minus sign. At 10 degrees the
    // surface rises about 0.17 m for each metre along it.
    const Quat tilt = glm::angleAxis(glm::radians(-degrees), platform::kRight);
    auto& g = scene().create("Slope");
    g.setRotation(tilt);
    // Moves the centre half the 1 m thickness down along the tilted normal, so the top face passes
    // through the world origin. Callers can then place things with tilt * Vec3(0, height, 0), a
    // height measured square to the slope.
    g.setPosition(tilt * Vec3(0, -0.5f, 0));
    g.add<BoxCollider>(Vec3(300, 1, 300));
    return tilt;
  }
};

// ---------------------------------------------------------------- at rest

enum class Ground { Box, HugeBox, Heightfield };

// One row of the settling test. Rows that leave out the last field get a ray cast.
struct SettleCase {
  const char* name;
  Ground ground;
  float mass;    // kg
  float radius;  // m
  platform::WheelCast cast = platform::WheelCast::Ray;
};

class SettleTest : public WheelRig, public ::testing::WithParamInterface<SettleCase> {};

TEST_P(SettleTest, SettlesAfterAHalfMetreDropAndStaysStill) {
  const SettleCase& c = GetParam();
  switch (c.ground) {
    case Ground::Box:
      ground();
      break;
    case Ground::HugeBox:
      ground(0, Vec3(4000, 1, 4000));
      break;
    case Ground::Heightfield: {
      auto& t = scene().create("Ground");
      // 101 points 2 m apart span 200 m, and the grid starts at its object's position, so this
      // shift puts the middle point (50, 50) at the world origin. The rig at x = 3, z = -7 is then
      // over column 51.5, row 46.5, far from the borders.
      t.setPosition(Vec3(-100, 0, -100));
      t.add<platform::HeightfieldCollider>(101, 101, 2.0f, std::vector<float>(101 * 101, 0.0f));
      break;
    }
  }
  WheelSettings ws;
  ws.radius = c.radius;
  ws.cast = c.cast;
  Rig rig = build(Vec3(3, mountFor(0.5f, ws), -7), Quat(1, 0, 0, 0), ws);
  // buildRig makes the body with kMass; the row's own mass replaces it before the first step.
  rig.body->setMass(c.mass);
  stepWorld(world(), 3.0, 0.02f);
  EXPECT_TRUE(rig.allGrounded());
  EXPECT_LT(rig.speed(), 0.01f);
  EXPECT_LT(glm::length(rig.body->angularVelocity()), 0.01f);
  EXPECT_LT(rig.maxAbsRpm(), 1.0f);
  EXPECT_LT(rig.maxAbsSlip(), 0.01f);
  // No oscillation afterwards: it stays put and quiet.
  const Vec3 at = rig.root->position();
  // The rig has already had 3 s to settle, so from here on a movement counts as a fault of the
  // resting state and not as part of the landing.
  float worst = 0;
  stepWorld(world(), 5.0, 0.02f, [&](double) { worst = std::max(worst, rig.speed()); });
  std::printf("[ figure ] %s: fastest after settling %.6f m/s\n", c.name, worst);
  EXPECT_LT(worst, 0.01f);
  EXPECT_LT(glm::distance(rig.root->position(), at), 0.001f);
  EXPECT_LT(rig.maxAbsSlip(), 0.01f);
  // The springs carry the weight: loads sum to m·g, each wheel sags alike.
  float load = 0;
  // For 1500 kg the four loads should add up to 14715 N, about 3679 N a wheel, and the check
  // allows 1 % of the total, 147 N.
  for (auto* w : rig.wheels) load += w->groundHit()->force;
  EXPECT_NEAR(load, c.mass * 9.81f, c.mass * 9.81f * 0.01f);
  // These two wheels are diagonal opposites, differing in both axle and side, so a lean to one
  // side or one end shows up as a difference. The next two checks keep the spring in its working
  // range: loaded, but not pressed to the end of its travel.
  EXPECT_NEAR(rig.wheels[FL]->compression(), rig.wheels[RR]->compression(), 0.005f);
  EXPECT_GT(rig.wheels[FL]->compression(), 0.02f);
  EXPECT_LT(rig.wheels[FL]->compression(), ws.suspensionDistance);
  EXPECT_NEAR(rig.wheels[FL]->worldPose().position.y, c.radius, 0.002f) << "the tyre stands on the ground";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SettleTest,
    ::testing::Values(SettleCase{"Box", Ground::Box, kMass, 0.4f}, SettleCase{"HugeBox", Ground::HugeBox, kMass, 0.4f},
                      SettleCase{"Heightfield", Ground::Heightfield, kMass, 0.4f},
                      SettleCase{"LightSmallWheels", Ground::Box, 1000, 0.35f},
                      SettleCase{"HeavyBigWheels", Ground::Heightfield, 2500, 0.55f},
                      SettleCase{"SphereCastOnBox", Ground::Box, kMass, 0.4f, platform::WheelCast::Sphere},
                      SettleCase{"SphereCastOnHeightfield", Ground::Heightfield, kMass, 0.4f,
                                 platform::WheelCast::Sphere}),
    [](const auto& info) { return std::string(info.param.name); });

// Holding the 1500 kg rig on 10 degrees takes 1500 * 9.81 * sin(10°), about 2555 N. With 0.4 m
// wheels that is 1022 N·m, or some 256 N·m for each of four wheels. The 500 N·m row is above that
// and the 40 N·m row far below it.
struct SlopeCase {
  const char* name;
  float yawDegrees;  // 0: nose up the slope; 90: across it
  float brake;       // N·m on every wheel
  bool shouldHold;
};

class SlopeTest : public WheelRig, public ::testing::WithParamInterface<SlopeCase> {};

TEST_P(SlopeTest, BrakedOnATenDegreeSlope) {
  const SlopeCase& c = GetParam();
  const Quat tilt = slope(10);
  // The yaw applies first, about the rig's own up axis, and the tilt then lays the result on the
  // slope. In the other order the tilt would be turned along with the rig, and at 90 degrees the
  // wheels would no longer lie flush with the surface.
  const Quat facing = tilt * glm::angleAxis(glm::radians(c.yawDegrees), platform::kUp);
  Rig rig = build(tilt * Vec3(0, mountFor(0.05f), 0), facing);
  rig.brake(c.brake);
  stepWorld(world(), 3.0, 0.02f);
  ASSERT_TRUE(rig.allGrounded());
  // Measured from after the landing, so the sag of the springs and the first slide are not counted
  // as creep.
  const Vec3 start = rig.root->position();
  stepWorld(world(), 10.0, 0.02f);
  const float moved = glm::distance(rig.root->position(), start);
  std::printf("[ figure ] %s: moved %.4f m in 10 s\n", c.name, moved);
  if (c.shouldHold) {
    // The creep docs/vehicle-physics.md gives for this rig (0.5 mm nose up,
    // 0.4 mm sideways), with room for rounding: ten times that fails.
    EXPECT_LT(moved, 0.001f);
    for (auto* w : rig.wheels) EXPECT_LT(std::abs(w->rpm()), 1.0f);
  } else {
    EXPECT_GT(moved, 2.0f) << "a weak brake lets it roll";
    // The slope rises along +z, so rolling down it makes z smaller.
    EXPECT_LT(rig.root->position().z, start.z) << "downhill";
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, SlopeTest,
                         ::testing::Values(SlopeCase{"NoseUp", 0, 1500, true}, SlopeCase{"Sideways", 90, 1500, true},
                                           SlopeCase{"NoseUpLightBrake", 0, 500, true},
                                           SlopeCase{"WeakBrakeRolls", 0, 40, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- driving

TEST_F(WheelRig, ConstantMotorTorqueRollsWithoutSlipOnTheFlat) {
  ground();
  Rig rig = build(Vec3(0, mountFor(0.02f), 0));
  stepWorld(world(), 1.0, 0.02f);
  rig.motor(300);
  float worst = 0;
  stepWorld(world(), 8.0, 0.02f, [&](double t) {
    // The ratio below divides by the forward speed, which is near zero as the rig pulls away and
    // would blow up there. The first 2 s are left out for that reason.
    if (t < 2.0) return;
    for (auto* w : rig.wheels) {
      const float v = rig.forwardSpeed();
      // The tyre's surface speed against the ground speed, as a fraction: 10.3 m/s at the rim on a
      // rig doing 10 m/s gives 0.03, inside the 0.05 limit. The next line puts the wheel's own
      // slip reading under the same limit.
      worst = std::max(worst, std::abs(w->angularVelocity() * w->radius() - v) / v);
      worst = std::max(worst, std::abs(w->groundHit()->forwardSlip));
    }
  });
  std::printf("[ figure ] worst |wr - v| / v while driving: %.4f\n", worst);
  // Two wheels at 300 N·m and 0.4 m radius push with 1500 N, which is 1 m/s² for 1500 kg. That is
  // about 8 m/s after 8 s before losses, so 5 leaves room.
  EXPECT_GT(rig.forwardSpeed(), 5.0f);
  EXPECT_LT(worst, 0.05f);
  EXPECT_GT(rig.wheels[FL]->rpm(), 0);
  EXPECT_NEAR(rig.root->position().x, 0, 0.05f) << "straight ahead";
}

TEST_F(WheelRig, ReverseTorqueFromRestGivesNegativeRpm) {
  ground();
  Rig rig = build(Vec3(0, mountFor(0.02f), 0));
  stepWorld(world(), 1.0, 0.02f);
  rig.motor(-300);
  stepWorld(world(), 1.5, 0.02f);
  // The rear wheels get no torque, so their negative rpm comes from the ground turning them as the
  // rig backs away.
  for (auto* w : {rig.wheels[FL], rig.wheels[FR], rig.wheels[RL], rig.wheels[RR]}) EXPECT_LT(w->rpm(), -1.0f);
  EXPECT_LT(rig.forwardSpeed(), -0.5f);
  EXPECT_LT(rig.root->position().z, -0.3f);
}

TEST_F(WheelRig, PositiveSteerTurnsRight) {
  ground();
  Rig rig = build(Vec3(0, mountFor(0.02f), 0));
  stepWorld(world(), 1.0, 0.02f);
  rig.motor(300);
  rig.steer(20);
  stepWorld(world(), 4.0, 0.02f);
  EXPECT_GT(rig.root->position().x, 1.0f);
  EXPECT_GT(glm::dot(rig.root->forward(), platform::kRight), 0.3f);
  // The wheel pose carries the steer: its forward leans right of the body's.
  const Quat pose = rig.wheels[FL]->worldPose().rotation;
  // The axle is the one direction of the wheel's pose that spin leaves alone, since the wheel
  // turns about it. Its cross product with the body's up gives the way the wheel points. At 20
  // degrees of steer the share of that to the right is sin(20°), about 0.34, hence the limit of
  // 0.25.
  const Vec3 axle = pose * platform::kRight;
  EXPECT_GT(glm::dot(glm::cross(axle, rig.root->up()), rig.root->right()), 0.25f);
}

TEST_F(WheelRig, HardBrakeAtSpeedLocksTheWheelsAndSkidsToAStop) {
  ground();
  Rig rig = build(Vec3(0, mountFor(0.02f), 0));
  stepWorld(world(), 1.0, 0.02f);
  rig.body->setLinearVelocity(Vec3(0, 0, 15));
  for (auto* w : rig.wheels) w->angularVelocity();  // rolling starts from the ground within a step
  stepWorld(world(), 0.5, 0.02f);
  rig.brake(3000);
  bool locked = false;
  float lowestRpm = 1e9f;
  stepWorld(world(), 0.5, 0.02f, [&](double) {
    // Holds once some step finds all four wheels under 1 rpm at the same moment.
    locked = locked || rig.maxAbsRpm() < 1.0f;
    for (auto* w : rig.wheels) lowestRpm = std::min(lowestRpm, w->rpm());
  });
  EXPECT_GE(lowestRpm, 0.0f) << "a brake never turns a wheel backwards";
  EXPECT_TRUE(locked);
  // The lock must happen while the rig still moves, or it would show no skid. Braking at a full g
  // takes only about 4.9 m/s off the 15 in half a second.
  EXPECT_GT(rig.speed(), 5.0f);
  const auto hit = rig.wheels[RL]->groundHit();
  ASSERT_TRUE(hit);
  // The rim stands still while the ground passes at v, so the slip is (0 - v) / v = -1. It has to
  // be read here, before the further 4 s bring the rig to rest.
  EXPECT_NEAR(hit->forwardSlip, -1.0f, 0.01f) << "a locked wheel sliding forwards";
  EXPECT_EQ(rig.wheels[RL]->brakeTorque(), 3000);
  stepWorld(world(), 4.0, 0.02f);
  EXPECT_LT(rig.speed(), 0.01f);
}

TEST_F(WheelRig, SlipReadingsAreSigned) {
  ground();
  Rig rig = build(Vec3(0, mountFor(0.02f), 0));
  stepWorld(world(), 1.0, 0.02f);
  // Shoved to the right: every tyre slides towards its right.
  rig.body->setLinearVelocity(Vec3(3, 0, 0));
  // A single step, so the reading is taken while the body still slides sideways. The 2 s after it
  // let that motion die out, so the shove the other way starts from rest.
  world().step(0.02f);
  for (auto* w : rig.wheels) EXPECT_GT(w->groundHit()->sidewaysSlip, 0.1f);
  stepWorld(world(), 2.0, 0.02f);
  rig.body->setLinearVelocity(Vec3(-3, 0, 0));
  world().step(0.02f);
  for (auto* w : rig.wheels) EXPECT_LT(w->groundHit()->sidewaysSlip, -0.1f);
  stepWorld(world(), 2.0, 0.02f);
  // Full torque from rest spins the driven wheels: forward slip above 0.1.
  rig.motor(2500);
  // 2500 N·m on a 0.4 m wheel asks the tyre for 6250 N while it carries about 3679 N. It would
  // need a friction coefficient near 1.7 to hold, so the front wheels spin up within these two
  // steps.
  world().step(0.02f);
  world().step(0.02f);
  EXPECT_GT(rig.wheels[FL]->groundHit()->forwardSlip, 0.1f);
  EXPECT_NEAR(rig.wheels[RL]->groundHit()->forwardSlip, 0.0f, 0.1f) << "undriven";
}

struct CurbCase {
  const char* name;
  platform::WheelCast cast;
};

class CurbTest : public WheelRig, public ::testing::WithParamInterface<CurbCase> {};

TEST_P(CurbTest, RollsUpAKerb) {
  ground();
  auto& kerb = scene().create("Kerb");
  // Centred at half its 0.12 m height, the kerb stands on the ground with its top at 0.12.
  kerb.setPosition(Vec3(0, 0.06f, 115));
  kerb.add<BoxCollider>(Vec3(10, 0.12f, 200));  // from z = 15 on
  WheelSettings ws;
  ws.cast = GetParam().cast;
  Rig rig = build(Vec3(0, mountFor(0.02f), 0), Quat(1, 0, 0, 0), ws);
  stepWorld(world(), 1.0, 0.02f);
  rig.motor(400);
  float worstSpin = 0;
  stepWorld(world(), 8.0, 0.02f,
            [&](double) { worstSpin = std::max(worstSpin, glm::length(rig.body->angularVelocity())); });
  std::printf("[ figure ] %s cast up a 12 cm kerb: fastest body rotation %.3f rad/s\n", GetParam().name, worstSpin);
  // At z = 20 the rear mounts are at 18.7, past the kerb's edge at 15, so both axles have climbed
  // it.
  EXPECT_GT(rig.root->position().z, 20.0f) << "on top";
  EXPECT_NEAR(rig.root->position().x, 0, 0.5f) << "and still straight";
  EXPECT_TRUE(rig.allGrounded());
  EXPECT_NEAR(rig.wheels[RL]->worldPose().position.y, 0.12f + ws.radius, 0.02f);
  EXPECT_LT(worstSpin, 1.0f) << "no violent kick";
}

INSTANTIATE_TEST_SUITE_P(Casts, CurbTest,
                         ::testing::Values(CurbCase{"Ray", platform::WheelCast::Ray},
                                           CurbCase{"Sphere", platform::WheelCast::Sphere}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- drops and impacts

class DropTest : public WheelRig, public ::testing::WithParamInterface<float> {};

TEST_P(DropTest, NeverGoesThroughTheGround) {
  const float height = GetParam();
  ground();
  // The height is the gap under the wheels. From 6 m the rig lands at about 10.8 m/s, which is
  // some 0.22 m in one step.
  Rig rig = build(Vec3(0, mountFor(height), 0));
  float lowestChassis = 1e9f, lowestWheel = 1e9f, highestAfter = -1e9f;
  bool landed = false;
  stepWorld(world(), 6.0, 0.02f, [&](double) {
    lowestChassis = std::min(lowestChassis, rig.chassisBottom());
    lowestWheel = std::min(lowestWheel, rig.lowestWheelBottom());
    landed = landed || rig.allGrounded();
    // Counts heights only once all four wheels have touched together, because the drop height
    // itself would otherwise be the highest. A rebound above that would mean the springs gave back
    // more energy than the fall put in.
    if (landed) highestAfter = std::max(highestAfter, rig.root->position().y);
  });
  std::printf(
      "[ figure ] %.0f m drop: lowest chassis %.3f m, lowest wheel bottom %.3f m, highest after landing %.3f m\n",
      height, lowestChassis, lowestWheel, highestAfter);
  EXPECT_GT(lowestChassis, 0.0f) << "the chassis never touches the ground";
  EXPECT_GT(lowestWheel, -0.02f) << "a wheel never sinks into it";
  EXPECT_LT(highestAfter, mountFor(height)) << "never flies off";
  EXPECT_LT(rig.speed(), 0.01f);
  EXPECT_LT(rig.maxAbsRpm(), 1.0f);
  EXPECT_GT(rig.lowestWheelBottom(), -0.01f);
}

INSTANTIATE_TEST_SUITE_P(Heights, DropTest, ::testing::Values(2.0f, 6.0f),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param)) + "m"; });

TEST_F(WheelRig, FortyMetresPerSecondIntoAWallDoesNotPassThrough) {
  ground();
  auto& wall = scene().create("Wall");
  const float face = 30.0f, thickness = 0.5f;
  // Puts the near face at z = 30 and the far one at 30.5.
  wall.setPosition(Vec3(0, 1.5f, face + thickness / 2));
  wall.add<BoxCollider>(Vec3(20, 3, thickness));
  wall.add<ContactRecorder>(trace);
  Rig rig = build(Vec3(0, mountFor(0.02f), 0));
  rig.root->add<ContactRecorder>(trace);
  // The recorders must have started before the crash, or its begin events would be missing from
  // the trace compared at the end.
  frames(1);  // the recorders start
  stepWorld(world(), 0.5, 0.02f);
  rig.body->setLinearVelocity(Vec3(0, 0, 40));
  // Negative while the chassis is short of the wall. From z = 2.1 the front needs about 0.7 s at
  // 40 m/s to reach the face, so the 3 s that follow cover the hit and the rebound.
  float deepest = -1e9f;
  stepWorld(world(), 3.0, 0.02f, [&](double) { deepest = std::max(deepest, rig.chassisFront() - face); });
  std::printf("[ figure ] 40 m/s into a 0.5 m wall: the chassis went %.3f m into it at most\n", deepest);
  // Past the middle of the wall the shortest way out is through the far side, and a contact could
  // then push the chassis on through instead of back.
  EXPECT_LT(deepest, thickness / 2) << "never half way through";
  EXPECT_LT(rig.chassisFront(), face + 0.01f) << "ends on the near side";
  EXPECT_LT(rig.velocity().z, 1.0f);
  // The stop is a collision, reported once to both sides.
  EXPECT_EQ(trace, (Trace{"Wall.onCollisionBegin Chassis", "Rig.onCollisionBegin Wall"}));
}

// ---------------------------------------------------------------- step rate

struct DriveResult {
  float topSpeed = 0;
  float stoppingDistance = 0;
};

// On flat ground in a fresh engine, stepped at `hz`: settle, full motor
// torque on the front wheels for 6 s against some drag, then every wheel
// braked hard until it stops.
DriveResult driveAndBrake(float hz) {
  // Each run has an engine of its own, so the two step rates compared share no bodies, contacts or
  // leftover time.
  testsupport::EngineRig fresh;
  fresh.log.setCapture(false);
  platform::Engine& engine = fresh.engine;
  engine.registerScene("Physics", [](platform::Scene&) {});
  // A failed load gives zeros, which the test turns down by its lower limits on the reference run.
  if (!engine.loadSceneNow("Physics")) return {};
  auto& g = engine.scene()->create("Ground");
  g.setPosition(Vec3(0, -0.5f, 0));
  g.add<BoxCollider>(Vec3(400, 1, 400));
  // The sum mountFor makes, written out because this function is outside the fixture: a 0.02 m
  // gap, then suspension travel and wheel radius, 0.72 m in all. Other WheelSettings defaults
  // would change the gap here.
  Rig rig = buildRig(*engine.scene(), Vec3(0, 0.02f + 0.3f + 0.4f, 0));
  rig.body->setDamping(0.1f, 0.05f);
  PhysicsWorld& world = PhysicsWorld::of(engine);
  const float dt = 1.0f / hz;
  stepWorld(world, 1.0, dt);
  rig.motor(1000);
  DriveResult run;
  stepWorld(world, 6.0, dt, [&](double) { run.topSpeed = std::max(run.topSpeed, rig.speed()); });
  rig.motor(0);
  rig.brake(3000);
  const Vec3 from = rig.root->position();
  stepWorld(world, 6.0, dt);
  // The straight line from where the brakes went on, not the path driven; the rig is never
  // steered, so the two should agree.
  run.stoppingDistance = glm::distance(rig.root->position(), from);
  return run;
}

class StepRateTest : public ::testing::TestWithParam<float> {};

TEST_P(StepRateTest, SameDriveGivesTheSameTopSpeedAndStoppingDistance) {
  const DriveResult reference = driveAndBrake(50);
  const DriveResult other = driveAndBrake(GetParam());
  std::printf("[ figure ] %.0f Hz: top speed %.3f m/s (50 Hz %.3f), stopping distance %.3f m (50 Hz %.3f)\n",
              GetParam(), other.topSpeed, reference.topSpeed, other.stoppingDistance, reference.stoppingDistance);
  // Without these limits two rigs that never moved would agree perfectly. The tolerances below are
  // relative: at a reference of 20 m/s, 5 % allows 1 m/s either way.
  EXPECT_GT(reference.topSpeed, 10.0f);
  EXPECT_GT(reference.stoppingDistance, 5.0f);
  EXPECT_NEAR(other.topSpeed, reference.topSpeed, 0.05f * reference.topSpeed);
  EXPECT_NEAR(other.stoppingDistance, reference.stoppingDistance, 0.05f * reference.stoppingDistance);
}

INSTANTIATE_TEST_SUITE_P(Rates, StepRateTest, ::testing::Values(30.0f, 120.0f),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param)) + "Hz"; });

// ---------------------------------------------------------------- readings and life

TEST_F(WheelRig, WheelPoseFollowsSuspensionAndSpin) {
  ground();
  Rig rig = build(Vec3(0, mountFor(1.0f), 0));
  // One step of free fall covers only millimetres of the 1 m gap, so the wheels are still clear of
  // the ground and should hang at full extension.
  world().step(0.02f);
  WheelCollider& w = *rig.wheels[FR];
  EXPECT_FALSE(w.isGrounded());
  EXPECT_FALSE(w.groundHit());
  const Vec3 mount = w.object().position();
  EXPECT_NEAR(glm::distance(w.worldPose().position, mount - Vec3(0, WheelSettings{}.suspensionDistance, 0)), 0, 1e-4f)
      << "hangs at full extension in the air";
  stepWorld(world(), 3.0, 0.02f);
  ASSERT_TRUE(w.isGrounded());
  const auto hit = w.groundHit();
  EXPECT_NEAR(w.worldPose().position.y, w.radius(), 0.005f) << "the tyre stands on the ground";
  EXPECT_NEAR(hit->point.y, 0, 1e-3f);
  EXPECT_NEAR(hit->normal.y, 1, 1e-4f);
  EXPECT_EQ(hit->object->name(), "Ground");
  EXPECT_EQ(hit->collider, platform::colliderOn(*hit->object));
  // Rolling forwards turns the top of the wheel forwards.
  rig.motor(200);
  // The test follows the point that began at the top of the wheel, which moves forwards only while
  // it is on the upper half. At 200 N·m the rig gains about 0.67 m/s², so 0.3 s rolls it some 0.03
  // m, a turn of under 0.1 rad. After a quarter turn the check would come out the other way round.
  stepWorld(world(), 0.3, 0.02f);
  const Quat before = w.worldPose().rotation;
  world().step(0.02f);
  const Quat after = w.worldPose().rotation;
  const Vec3 topBefore = before * platform::kUp, topAfter = after * platform::kUp;
  EXPECT_GT(glm::dot(topAfter - topBefore, rig.root->forward()), 0);
}

TEST_F(WheelRig, ParkedRigSleepsAndMotorTorqueWakesIt) {
  ground();
  Rig rig = build(Vec3(0, mountFor(0.05f), 0));
  // Undoes what buildRig sets; with sleeping forbidden the body could not pass the next check.
  rig.body->setSleepingAllowed(true);
  stepWorld(world(), 6.0, 0.02f);
  EXPECT_TRUE(rig.body->isSleeping());
  rig.motor(300);
  stepWorld(world(), 1.0, 0.02f);
  EXPECT_FALSE(rig.body->isSleeping());
  EXPECT_GT(rig.forwardSpeed(), 0.3f);
}

TEST_F(WheelRig, WheelOfAnInactiveRigStopsAndComesBack) {
  ground();
  Rig rig = build(Vec3(0, mountFor(0.05f), 0));
  stepWorld(world(), 2.0, 0.02f);
  ASSERT_TRUE(rig.allGrounded());
  rig.root->setActive(false);
  // Read before any step, so switching the rig off must itself clear the contact and the link to
  // the body, not wait for the next simulation step.
  EXPECT_FALSE(rig.wheels[FL]->isGrounded());
  EXPECT_EQ(rig.wheels[FL]->body(), nullptr);
  stepWorld(world(), 1.0, 0.02f);
  rig.root->setActive(true);
  stepWorld(world(), 2.0, 0.02f);
  EXPECT_TRUE(rig.allGrounded());
  EXPECT_LT(rig.speed(), 0.01f);
}

TEST_F(WheelRig, DrivesOverHeightfieldHills) {
  const int n = 65;
  std::vector<float> heights;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) heights.push_back(0.6f * std::sin(0.25f * i) * std::cos(0.2f * j));
  auto& terrain = scene().create("Terrain");
  // 65 points 1 m apart span 64 m, so this centres the hills on the origin. They reach at most 0.6
  // m, and the rig starts above them at z = -20.
  terrain.setPosition(Vec3(-32, 0, -32));
  terrain.add<platform::HeightfieldCollider>(n, n, 1.0f, heights);
  Rig rig = build(Vec3(0, 2.5f, -20));
  stepWorld(world(), 1.5, 0.02f);
  rig.motor(400);
  float lowestGap = 1e9f;
  stepWorld(world(), 6.0, 0.02f, [&](double) {
    for (auto* w : rig.wheels) {
      const Vec3 c = w->worldPose().position;
      // From below, so the rig's own chassis is not in the way.
      auto ground = world().raycast(Vec3(c.x, -5, c.z), platform::kUp);
      // The gap is taken straight down from the wheel's centre, and a ray that finds nothing
      // leaves the figure as it was. Zero or less would mean a centre sunk below the surface.
      if (ground) lowestGap = std::min(lowestGap, c.y - ground->point.y);
    }
  });
  // Two wheels at 400 N·m give about 1.3 m/s², some 24 m in 6 s on the flat, against the 20 m
  // asked for here.
  EXPECT_GT(rig.root->position().z, 0.0f) << "got over the hills";
  EXPECT_GT(lowestGap, 0.0f) << "wheel centres stay above the terrain";
  EXPECT_GT(glm::dot(rig.root->up(), platform::kUp), 0.9f) << "upright";
}

// A floor of square tiles: a few under the rig's wheels, or more of them
// than the wheels' one broadphase query keeps (each ray then asks the world
// on its own). Either way every wheel stands on the tile under it, rolling
// from tile to tile, and the rig rests and drives alike.
struct TileCase {
  const char* name;
  float size;  // m
};

class TileTest : public WheelRig, public ::testing::WithParamInterface<TileCase> {};

TEST_P(TileTest, EveryWheelStandsOnTheTileUnderIt) {
  const float size = GetParam().size;
  const float x0 = -2, z0 = -3;
  // Tiles cover x from -2 to 2 and z from -3 to 12. Size 1 gives 4 by 15, 60 tiles, and size 0.25
  // gives 16 by 60, 960 tiles. Rounding to the nearest keeps a quotient just under a whole number
  // from losing a row.
  const int across = static_cast<int>(std::lround(4 / size)), along = static_cast<int>(std::lround(15 / size));
  std::vector<platform::Collider*> tiles;
  for (int j = 0; j < along; ++j)
    for (int i = 0; i < across; ++i) {
      auto& t = scene().create("Tile");
      t.setPosition(
          Vec3(x0 + (static_cast<float>(i) + 0.5f) * size, -0.5f, z0 + (static_cast<float>(j) + 0.5f) * size));
      // Stored row by row along z, the order tileUnder's j * across + i relies on.
      tiles.push_back(&t.add<BoxCollider>(Vec3(size, 1, size)));
    }
  auto tileUnder = [&](const Vec3& p) -> platform::Collider* {
    // Floor, not a plain cast, so a point just outside the near edge gives -1 and is turned away
    // below instead of being cut to tile 0. The front left mount at (-0.8, 1.3) with 1 m tiles
    // gives i = 1, j = 4, so tile 17.
    const int i = static_cast<int>(std::floor((p.x - x0) / size)), j = static_cast<int>(std::floor((p.z - z0) / size));
    if (i < 0 || j < 0 || i >= across || j >= along) return nullptr;
    return tiles[static_cast<std::size_t>(j * across + i)];
  };
  auto standsOnItsTile = [&](const Rig& rig) {
    for (auto* w : rig.wheels) {
      const auto hit = w->groundHit();
      // A fatal check here leaves only this lambda. It keeps the next line from reading an empty
      // hit, while the test itself goes on.
      ASSERT_TRUE(hit.has_value());
      EXPECT_EQ(hit->collider, tileUnder(hit->point)) << w->object().name();
    }
  };

  Rig rig = build(Vec3(0, mountFor(0.1f), 0));
  stepWorld(world(), 2.0, 0.02f);
  EXPECT_TRUE(rig.allGrounded());
  EXPECT_LT(rig.speed(), 0.01f);
  standsOnItsTile(rig);

  rig.motor(300);
  stepWorld(world(), 3.0, 0.02f);
  // At about 1 m/s² the rig covers some 4.5 m in 3 s, which puts the front wheels near z = 5.8,
  // well before the floor ends at 12.
  EXPECT_GT(rig.root->position().z, 3.0f) << "rolled over many tiles";
  EXPECT_TRUE(rig.allGrounded());
  standsOnItsTile(rig);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TileTest, ::testing::Values(TileCase{"Few", 1.0f}, TileCase{"Many", 0.25f}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace physicstest::wheelcollidertest
