// Bounds of the level's ground: a vehicle that falls off comes back to the
// start pose, at rest, with one log line; on the real proving ground and on a
// plain scene.

#include <gtest/gtest.h>

#include <string>

#include "level/GroundBounds.h"
#include "platform/physics/RigidBody.h"
#include "support/EngineFixture.h"
#include "vehicle/ProvingGroundFixture.h"

namespace groundboundstest {

namespace {

using namespace provingtest;
using platform::Key;
using platform::Quat;
using platform::SceneObject;
using platform::Vec3;

bool sameRotation(const Quat& a, const Quat& b) {
  return std::abs(glm::dot(a, b)) > 1 - 1e-4f;
}

struct FallCase {
  const char* name;
  Vec3 ground;    // where the vehicle is put
  Vec3 euler;     // its heading there
  bool drive;     // full throttle from there
  bool fallsOff;  // it goes over the ground's edge
};

void PrintTo(const FallCase& c, std::ostream* os) {
  *os << c.name;
}

class ProvingGroundBoundsTest : public ::testing::TestWithParam<FallCase> {};

TEST_P(ProvingGroundBoundsTest, AVehicleOffTheGroundComesBackToTheStartOnce) {
  const FallCase& c = GetParam();
  ProvingGround g(0);
  const SceneObject& start = *g.engine().findObjects("SpawnTruck").at(0);
  const std::string line = "proving ground: Truck[0] fell off, back to the start";
  platform::Log& log = g.engine().log();
  ASSERT_FALSE(log.contains("fell off"));

  g.place(c.ground, c.euler, c.fallsOff && !c.drive ? 1.0f : 0.02f);
  if (c.drive) g.hold(Key::W, true);
  float lowest = 1e9f;
  bool backAtRest = false;
  g.run(12.0, [&] {
    lowest = std::min(lowest, g.truck().position().y);
    // The frame of the line: put back at the start pose with no motion left
    // but one step of gravity.
    if (log.count(line) == 1 && !backAtRest) {
      backAtRest = true;
      g.hold(Key::W, false);
      EXPECT_LT(glm::length(g.truck().position() - start.position()), 0.05f);
      EXPECT_TRUE(sameRotation(g.truck().rotation(), start.rotation()));
      EXPECT_LT(g.speed(), 0.25f);
      EXPECT_LT(glm::length(g.body().angularVelocity()), 0.05f);
    }
  });
  g.hold(Key::W, false);
  if (!c.fallsOff) {
    EXPECT_EQ(log.count("fell off"), 0u);
    EXPECT_GT(lowest, -1.0f);
    EXPECT_LT(g.truck().position().y, 1.0f) << "down from the ledge onto the ground";
    return;
  }
  EXPECT_TRUE(backAtRest);
  EXPECT_LT(lowest, content::proving::kFloorHeight);
  EXPECT_GT(lowest, content::proving::kFloorHeight - 1.0f) << "caught on its way down";
  // It stays there, settled on its wheels, and the line came once.
  g.run(3.0);
  EXPECT_EQ(log.count("fell off"), 1u);
  EXPECT_LT(g.speed(), 0.02f);
  EXPECT_LT(glm::length(g.truck().position() - start.position()), 0.3f);
  EXPECT_TRUE(sameRotation(g.truck().rotation(), start.rotation()));
}

const float kEdge = content::proving::kGroundHalfSize;

INSTANTIATE_TEST_SUITE_P(
    Rows, ProvingGroundBoundsTest,
    ::testing::Values(FallCase{"DrivenOffTheSideEdge", {kEdge - 30, 0, 0}, {0, 90, 0}, true, true},
                      FallCase{"DrivenOffTheFarCornerTurned", {kEdge - 20, 0, kEdge - 20}, {0, 45, 0}, true, true},
                      FallCase{"DroppedBeyondTheEdge", {0, 0, -kEdge - 5}, {0, 0, 0}, false, true},
                      FallCase{
                          "DownTheTwoMetreDropStaysWhereItLands",
                          {content::proving::kDropX, content::proving::kDropHeight, content::proving::kDropRampZ + 12},
                          {0, 0, 0},
                          true,
                          false}),
    [](const auto& info) { return std::string(info.param.name); });

// The behaviour alone: two bodies, one of them inactive and one with a wheel,
// and a start object.
class GroundBoundsTest : public testsupport::EngineFixture {
 protected:
  GroundBounds* bounds = nullptr;
  SceneObject* start = nullptr;
  SceneObject* a = nullptr;
  SceneObject* b = nullptr;
  platform::WheelCollider* wheel = nullptr;

  void SetUp() override {
    frameDt = 0.02f;
    platform::PhysicsWorld::of(engine);
    loadNow("plain", [this](platform::Scene& s) {
      start = &s.create("Start");
      start->setPosition({3, 2, 1});
      start->setEulerAngles({0, 30, 0});
      for (SceneObject** o : {&a, &b}) {
        *o = &s.create(o == &a ? "A" : "B");
        (*o)->add<platform::BoxCollider>(Vec3(1));
        (*o)->add<platform::RigidBody>(100.0f);
      }
      SceneObject& mount = a->createChild("Wheel");
      mount.setLocalPosition({0, -0.5f, 0});
      wheel = &mount.add<platform::WheelCollider>();
      wheel->setBrakeTorque(7);
      b->setPosition({10, 0, 0});
      b->setActive(false);
      SceneObject& holder = s.create("Bounds");
      holder.setPosition({-5, 0, 0});
      bounds = &holder.add<GroundBounds>();
      bounds->vehicles = {nullptr, a, b};
      bounds->startPose = start;
      bounds->floorHeight = -4;
      bounds->levelName = "plain";
    });
  }
};

TEST_F(GroundBoundsTest, AFallingBodyGoesBackToTheStartPoseWithNoMotionEachTimeItFalls) {
  a->get<platform::RigidBody>()->setAngularVelocity({0, 0, 3});
  int fallFrames = 0;
  while (!log.contains("fell off") && fallFrames < 200) frames(1), ++fallFrames;
  ASSERT_TRUE(log.contains("plain: A fell off, back to the start"));
  // Free fall to 4 m below: some 0.9 s.
  EXPECT_NEAR(fallFrames * 0.02f, std::sqrt(2 * 4 / 9.81f), 0.1f);
  // Put back before the step: one step of gravity since.
  EXPECT_NEAR(a->position().x, 3, 1e-4f);
  EXPECT_NEAR(a->position().z, 1, 1e-4f);
  EXPECT_NEAR(a->position().y, 2, 0.02f);
  EXPECT_TRUE(sameRotation(a->rotation(), start->rotation()));
  EXPECT_LT(glm::length(a->get<platform::RigidBody>()->linearVelocity()), 0.25f);
  EXPECT_LT(glm::length(a->get<platform::RigidBody>()->angularVelocity()), 1e-3f);
  // Its wheel was stopped by a brake for that one step, then got its own back.
  EXPECT_GT(wheel->brakeTorque(), 1e6f);
  frames(1);
  EXPECT_EQ(wheel->brakeTorque(), 7.0f);
  // Nothing under it: it falls again, and again comes back.
  frames(30);
  EXPECT_EQ(log.count("fell off"), 1u);
  frames(40);
  EXPECT_EQ(log.count("plain: A fell off"), 2u);
  // The inactive one is never looked at.
  EXPECT_EQ(log.count("B fell off"), 0u);
  EXPECT_EQ(b->position(), Vec3(10, 0, 0));
}

TEST_F(GroundBoundsTest, WithoutAStartObjectItsOwnObjectIsTheStart) {
  bounds->startPose = nullptr;
  a->get<platform::RigidBody>()->setLinearVelocity({0, -40, 0});
  frames(10);
  ASSERT_EQ(log.count("A fell off"), 1u);
  EXPECT_NEAR(a->position().x, -5, 1e-4f);
  EXPECT_GT(a->position().y, -0.5f);
}

TEST_F(GroundBoundsTest, TheWheelsStopSpinningAndKeepABrakeSetMeanwhile) {
  wheel->setMotorTorque(200);
  frames(30);
  ASSERT_GT(wheel->angularVelocity(), 50.0f) << "spinning in the air";
  wheel->setMotorTorque(0);
  while (!log.contains("fell off")) frames(1);
  EXPECT_EQ(wheel->angularVelocity(), 0.0f);
  // A brake set by the vehicle's own controls in the meantime stays.
  wheel->setBrakeTorque(300);
  frames(1);
  EXPECT_EQ(wheel->brakeTorque(), 300.0f);
}

}  // namespace

}  // namespace groundboundstest
