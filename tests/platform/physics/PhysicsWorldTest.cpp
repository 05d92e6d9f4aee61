// Rigid bodies, colliders, triggers, contact events and ray casts of the
// physics world, driven through whole engine frames.

#include <btBulletDynamicsCommon.h>

#include <glm/gtc/constants.hpp>
#include <stdexcept>

#include "PhysicsFixture.h"
#include "support/BulletRounding.h"

namespace physicstest::physicsworldtest {
namespace {

using platform::BoxCollider;
using platform::Collider;
using platform::PhysicsWorld;
using platform::Quat;
using platform::QueryTriggers;
using platform::RigidBody;
using platform::SceneObject;

// ---------------------------------------------------------------- falling and resting

struct RestCase {
  const char* name;
  std::function<void(SceneObject&)> addShape;
  float restHeight;  // of the object's origin above the ground
  bool upright;      // whether it comes to rest as it fell, not rolled over
  // How far it may end from where it fell, along x and along z.
  float drift = 0.25f;
};

// Joins the physics helpers to GoogleTest's parameter access, so one test body can use both
// ground() and GetParam().
class RestTest : public PhysicsFixture, public ::testing::WithParamInterface<RestCase> {};

TEST_P(RestTest, FallsAndComesToRestOnTheGround) {
  ground();
  auto& o = scene().create("Body");
  o.setPosition(Vec3(0, 3, 0));
  auto& body = o.add<RigidBody>(2.0f);
  GetParam().addShape(o);

  frames(10);
  EXPECT_LT(body.linearVelocity().y, -1.0f) << "falls under gravity";
  simulate(4);
  EXPECT_NEAR(o.position().y, GetParam().restHeight, 0.03f);
  EXPECT_LT(glm::length(body.linearVelocity()), 0.02f);
  EXPECT_NEAR(o.position().x, 0, GetParam().drift) << "round shapes may roll a little";
  EXPECT_NEAR(o.position().z, 0, GetParam().drift);
  if (GetParam().upright) {
    EXPECT_GT(o.up().y, 0.9999f) << "it stands as it fell";
  }
  simulate(3);
  EXPECT_TRUE(body.isSleeping()) << "a body at rest falls asleep";
  EXPECT_NEAR(o.position().y, GetParam().restHeight, 0.03f);
}

// The standing cylinder's drift: its flat face lands on the ground's at 7 m/s, 0.12 m deep in one step. Bullet's
// test of a convex pair gives one contact point a step, and between two parallel faces where on the rim it lies
// is decided by the last bits of its arithmetic: the off-centre first impulse tips the cylinder by some 8
// degrees, and it walks on its rim for half a second before it settles, upright. Measured, it ends at (x, z) =
// (0.052, -0.139) on x86-64 and (0.133, -0.286) on aarch64, whose Bullet fuses multiply-adds.
INSTANTIATE_TEST_SUITE_P(
    Shapes, RestTest,
    ::testing::Values(RestCase{"Box", [](SceneObject& o) { o.add<BoxCollider>(Vec3(1, 0.6f, 1)); }, 0.3f, true},
                      RestCase{"Sphere", [](SceneObject& o) { o.add<platform::SphereCollider>(0.4f); }, 0.4f, false},
                      RestCase{"CapsuleLying",
                               [](SceneObject& o) { o.add<platform::CapsuleCollider>(0.3f, 2.0f, platform::Axis::X); },
                               0.3f, false},
                      RestCase{"CylinderStanding",
                               [](SceneObject& o) { o.add<platform::CylinderCollider>(0.5f, 0.8f); }, 0.4f, true, 0.4f},
                      RestCase{"ConvexHullCube",
                               [](SceneObject& o) {
                                 std::vector<Vec3> pts;
                                 for (int i = 0; i < 8; ++i)
                                   pts.emplace_back(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.25f : -0.25f, i & 4 ? 0.5f : -0.5f);
                                 o.add<platform::ConvexHullCollider>(pts);
                               },
                               0.25f + 0.01f, true},
                      RestCase{"CompoundOfChildren",
                               [](SceneObject& o) {
                                 // Two boxes on child objects, side by side, bottoms at -0.2.
                                 auto& a = o.createChild("A");
                                 a.setLocalPosition(Vec3(-0.5f, 0, 0));
                                 a.add<BoxCollider>(Vec3(1, 0.4f, 1));
                                 auto& b = o.createChild("B");
                                 b.setLocalPosition(Vec3(0.5f, 0.1f, 0));
                                 b.add<BoxCollider>(Vec3(1, 0.6f, 1));
                               },
                               0.2f, true},
                      RestCase{"ScaledBox",
                               [](SceneObject& o) {
                                 o.setLocalScale(Vec3(2, 0.5f, 2));
                                 o.add<BoxCollider>(Vec3(1));
                               },
                               0.25f, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsFixture, ColliderWithoutBodyIsStaticAndStopsFallingBodies) {
  auto& shelf = scene().create("Shelf");
  shelf.setPosition(Vec3(0, 1, 0));
  shelf.add<BoxCollider>(Vec3(2, 0.2f, 2));
  auto& o = box("Crate", Vec3(0, 3, 0), Vec3(0.5f));
  simulate(3);
  // The shelf's top is at 1 + 0.2 / 2 = 1.1 and the crate's half height is 0.25, so the crate
  // stops at 1.35. There is no ground here: without the shelf it would keep falling.
  EXPECT_NEAR(o.position().y, 1.1f + 0.25f, 0.03f);
  EXPECT_EQ(shelf.position(), Vec3(0, 1, 0));
}

TEST_F(PhysicsFixture, MoreTouchingPairsThanTheContactPoolHoldsAllCollide) {
  // 400 crates on the ground at once: more contact manifolds than the world
  // keeps made up front, so the rest come from the heap and hold the same.
  ground();
  std::vector<platform::SceneObject*> crates;
  for (int i = 0; i < 400; ++i)
    crates.push_back(&box("Crate" + std::to_string(i), Vec3(float(i % 20) * 2 - 19, 0.6f, float(i / 20) * 2 - 19)));
  simulate(2);
  int resting = 0;
  for (const platform::SceneObject* c : crates) resting += std::abs(c->position().y - 0.5f) < 0.03f ? 1 : 0;
  EXPECT_EQ(resting, 400);
}

// Moves a settled crate by its object's position and rotation rather than by the body, then checks
// that physics carries on from the new pose instead of writing the old one back.
TEST_F(PhysicsFixture, ObjectMovedByGameCodeTeleportsItsBody) {
  ground();
  auto& o = box("Crate", Vec3(0, 0.5f, 0));
  auto& body = *o.get<RigidBody>();
  simulate(2);
  body.setLinearVelocity(Vec3(2, 0, 0));
  o.setPosition(Vec3(10, 5, -3));
  o.setRotation(glm::angleAxis(glm::radians(90.0f), platform::kUp));
  frames(1);
  // One step at the kept 2 m/s adds 2 × 0.02 = 0.04 m to the 10 m set above. A lost velocity would
  // leave x at 10, outside the tolerance.
  EXPECT_NEAR(o.position().x, 10.04f, 0.01f) << "moved there, velocity kept";
  EXPECT_NEAR(o.position().z, -3, 0.01f);
  EXPECT_GT(o.position().y, 4.9f);
  simulate(3);
  EXPECT_NEAR(o.position().y, 0.5f, 0.03f) << "falls from the new place";
  // After a quarter turn about the up axis the object's forward lies along the world's right axis,
  // one way or the other; the absolute value accepts both senses.
  EXPECT_NEAR(std::abs(glm::dot(o.rotation() * platform::kForward, platform::kRight)), 1.0f, 0.01f);
}

TEST_F(PhysicsFixture, KinematicBodyFollowsItsObjectAndPushesDynamicOnes) {
  ground();
  auto& pusher = scene().create("Pusher");
  pusher.setPosition(Vec3(-3, 0.5f, 0));
  pusher.add<RigidBody>(100.0f).setKinematic(true);
  pusher.add<BoxCollider>(Vec3(1));
  auto& crate = box("Crate", Vec3(0, 0.5f, 0));
  simulate(1);
  // The pusher covers 100 × 0.04 = 4 m, from x = −3 to 1. Its front face meets the crate's at x =
  // −0.5 after about 50 frames, and the rest of the way it drives the crate before it. The object
  // has to be moved a little per frame: one jump would be a teleport, not a push.
  for (int i = 0; i < 100; ++i) {
    pusher.setPosition(pusher.position() + Vec3(0.04f, 0, 0));  // 2 m/s
    frames(1);
  }
  EXPECT_NEAR(pusher.position().x, 1.0f, 1e-4f) << "no physics moves a kinematic body";
  EXPECT_NEAR(pusher.position().y, 0.5f, 1e-4f);
  // The pusher's face ends at x = 1.5 and the crate is half a metre deep on that side, so its
  // centre should be near 2 or beyond; 1.4 leaves room for overlap.
  EXPECT_GT(crate.position().x, 1.4f) << "pushed ahead";
}

TEST_F(PhysicsFixture, CenterOfMassIsSetInBodyCoordinatesWithoutMovingTheObject) {
  ground();
  auto& o = box("Plank", Vec3(0, 0.1f, 0), Vec3(4, 0.2f, 1), 10);
  auto& body = *o.get<RigidBody>();
  simulate(2);
  EXPECT_NEAR(glm::length(body.centerOfMass()), 0, 1e-4f) << "default: the middle of the collider";
  body.setCenterOfMass(Vec3(1.5f, 0, 0));
  frames(1);
  EXPECT_NEAR(glm::distance(o.position(), Vec3(0, 0.1f, 0)), 0, 0.01f);
  EXPECT_NEAR(glm::distance(body.worldCenterOfMass(), o.transformPoint(Vec3(1.5f, 0, 0))), 0, 1e-3f);

  // Over a ledge: with the mass at the supported end the plank stays; with
  // the mass at the free end it tips over.
  auto& ledge = scene().create("Ledge");
  ledge.setPosition(Vec3(20, 1, 0));
  ledge.add<BoxCollider>(Vec3(2, 2, 2));
  // Lays the same plank back level and still before each run, so the runs differ only in the
  // centre of mass. The plank spans x = 19.5 to 23.5 and the ledge ends at 21: −1.5 puts the mass
  // at x = 20, over the ledge, and 1.5 puts it at 23, beyond the edge. The plank starts 1 cm above
  // the ledge's top to avoid beginning in overlap.
  auto drop = [&](float comX) {
    o.setPosition(Vec3(21.5f, 2.11f, 0));  // left end over the ledge, 2.5 m hanging out to the right
    o.setRotation(Quat(1, 0, 0, 0));
    body.setLinearVelocity(Vec3(0));
    body.setAngularVelocity(Vec3(0));
    body.setCenterOfMass(Vec3(comX, 0, 0));
    simulate(3);
    return o.position().y;
  };
  EXPECT_NEAR(drop(-1.5f), 2.1f, 0.05f);
  EXPECT_LT(drop(1.5f), 1.5f);
}

// A 2 kg unit cube floating without gravity: each push changes its motion by
// exactly what Newton says, at the point where it acts.
TEST_F(PhysicsFixture, ForcesImpulsesAndInertiaMoveABodyAsNewtonSays) {
  // floatingBox runs a frame before it returns, which is why the body can be expected in the world
  // at once. With gravity, damping and sleep off, the velocities below come from the pushes alone.
  auto& body = floatingBox("Cube", Vec3(0, 5, 0), Vec3(1), 2);
  ASSERT_TRUE(body.inWorld());
  // m (a² + b²) / 12 with m = 2 and both sides 1 gives 1/3. A cube has the same moment about every
  // axis through its middle, so the small turns made along the way do not alter the later results.
  const float inertia = 2.0f * (1 + 1) / 12;  // a cube's principal moment, kg·m²
  EXPECT_NEAR(body.inertiaTensor().x, inertia, 1e-4f);

  // Compares by the distance between the vectors, so one tolerance covers all three components,
  // and prints the value found when it fails.
  const auto expectVec = [](const Vec3& got, const Vec3& want, const char* what) {
    EXPECT_NEAR(glm::distance(got, want), 0, 1e-3f) << what << ": (" << got.x << ", " << got.y << ", " << got.z << ")";
  };
  body.addImpulse(Vec3(4, 0, 0));
  expectVec(body.linearVelocity(), Vec3(2, 0, 0), "an impulse changes the velocity at once by j/m");
  body.setLinearVelocity(Vec3(0));
  body.addForce(Vec3(0, 0, 10));
  expectVec(body.linearVelocity(), Vec3(0), "a force waits for the step");
  frames(1);
  expectVec(body.linearVelocity(), Vec3(0, 0, 10 / 2.0f * 0.02f), "F/m over one 0.02 s step");
  // A second frame with no new force: had the first force been kept, the velocity would now be 0.2
  // instead of 0.1.
  frames(1);
  expectVec(body.linearVelocity(), Vec3(0, 0, 0.1f), "and only that step");

  body.setLinearVelocity(Vec3(0));
  body.addTorque(Vec3(0, 3, 0));
  frames(1);
  // 3 / (1/3) × 0.02 = 0.18 rad/s.
  expectVec(body.angularVelocity(), Vec3(0, 3 / inertia * 0.02f, 0), "torque over the moment of inertia");

  // Off the centre an impulse also spins: ω = I⁻¹ (r × j).
  body.setAngularVelocity(Vec3(0));
  const Vec3 com = body.worldCenterOfMass();
  // Here r = (0.5, 0, 0) and j = (0, 0, 1), so r × j = (0, −0.5, 0) and the spin about y is −0.5 /
  // (1/3) = −1.5 rad/s. The minus sign catches a cross product taken in the wrong order.
  body.addImpulseAtPosition(Vec3(0, 0, 1), com + Vec3(0.5f, 0, 0));
  expectVec(body.linearVelocity(), Vec3(0, 0, 0.5f), "the centre moves by j/m");
  expectVec(body.angularVelocity(), Vec3(0, -0.5f / inertia, 0), "and the body turns");
  const Vec3 rim = com + Vec3(0.5f, 0, 0);
  // With a spin of −1.5 about y, ω × r adds 0.75 along z, so the rim moves at 0.5 + 0.75 = 1.25
  // m/s.
  expectVec(body.velocityAt(rim), Vec3(0, 0, 0.5f) + glm::cross(body.angularVelocity(), Vec3(0.5f, 0, 0)),
            "a point on the body moves with v + ω × r");

  // A force off the centre turns it the same way over a step.
  body.setLinearVelocity(Vec3(0));
  body.setAngularVelocity(Vec3(0));
  // 50 N over 0.02 s is the same 1 N·s as the impulse above, at the same arm, so the spin comes
  // out at −1.5 rad/s again.
  body.addForceAtPosition(Vec3(0, 0, 50), body.worldCenterOfMass() + Vec3(0.5f, 0, 0));
  frames(1);
  EXPECT_NEAR(body.angularVelocity().y, -0.5f * 50 / inertia * 0.02f, 0.02f);

  // A moment of inertia set by hand, and back to the colliders' own.
  body.setAngularVelocity(Vec3(0));
  body.setInertiaTensor(Vec3(10));
  frames(1);
  body.addTorque(Vec3(0, 5, 0));
  frames(1);
  // The moment set by hand gives 5 / 10 × 0.02 = 0.01 rad/s; the cube's own 1/3 would have given
  // 0.3, so the two cannot be confused.
  EXPECT_NEAR(body.angularVelocity().y, 5 / 10.0f * 0.02f, 1e-4f);
  body.resetInertiaTensor();
  frames(1);
  EXPECT_NEAR(body.inertiaTensor().y, inertia, 1e-4f);
}

// A body in free flight, tumbling about no axis of its own, under gravity,
// damping, a force and a torque each step: step by step the same velocities
// and pose, to the last bit, as a bare Bullet world with its own solver and
// the same body gives.
TEST_F(PhysicsFixture, AFreeBodyMovesAsBulletsOwnSolverMovesIt) {
  auto& body = floatingBox("Brick", Vec3(0, 50, 0), Vec3(1.8f, 0.6f, 4.2f), 1500);
  body.setUseGravity(true);
  body.setDamping(0.1f, 0.05f);
  body.setAngularVelocity(Vec3(2, 5, 1));
  body.setLinearVelocity(Vec3(3, 1, -2));
  frames(1);
  btRigidBody& ours = *body.bullet();
  ASSERT_NE(ours.getFlags() & BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY, 0) << "the gyroscopic term is on";

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld bare(&dispatcher, &broadphase, &solver, &config);
  btRigidBody theirs(btRigidBody::btRigidBodyConstructionInfo(1 / ours.getInvMass(), nullptr, ours.getCollisionShape(),
                                                              ours.getLocalInertia()));
  theirs.setFlags(ours.getFlags());
  theirs.setDamping(ours.getLinearDamping(), ours.getAngularDamping());
  theirs.setCenterOfMassTransform(ours.getCenterOfMassTransform());
  theirs.setLinearVelocity(ours.getLinearVelocity());
  theirs.setAngularVelocity(ours.getAngularVelocity());
  bare.addRigidBody(&theirs);
  theirs.setGravity(ours.getGravity());
  theirs.forceActivationState(DISABLE_DEACTIVATION);

  const auto same = [](const btVector3& a, const btVector3& b) {
    return testsupport::sameAsBullet(a.x(), b.x()) && testsupport::sameAsBullet(a.y(), b.y()) &&
           testsupport::sameAsBullet(a.z(), b.z());
  };
  for (int i = 0; i < 100; ++i) {
    const Vec3 force(100.0f * i, 20000, -50), torque(300, -40.0f * i, 700);
    body.addForce(force);
    body.addTorque(torque);
    theirs.applyCentralForce(btVector3(force.x, force.y, force.z));
    theirs.applyTorque(btVector3(torque.x, torque.y, torque.z));
    world().step(0.02f);
    bare.stepSimulation(0.02f, 1, 0.02f);
    ASSERT_TRUE(same(ours.getLinearVelocity(), theirs.getLinearVelocity())) << "step " << i;
    ASSERT_TRUE(same(ours.getAngularVelocity(), theirs.getAngularVelocity())) << "step " << i;
    ASSERT_TRUE(same(ours.getWorldTransform().getOrigin(), theirs.getWorldTransform().getOrigin())) << "step " << i;
    for (int r = 0; r < 3; ++r)
      ASSERT_TRUE(same(ours.getWorldTransform().getBasis()[r], theirs.getWorldTransform().getBasis()[r]))
          << "step " << i;
  }
  EXPECT_GT(glm::length(body.angularVelocity()), 1.0f) << "still tumbling";
  bare.removeRigidBody(&theirs);
}

// Kept awake, a body takes the solver again as soon as it touches something.
TEST_F(PhysicsFixture, ABodyKeptAwakeStillLandsAndRestsOnTheGround) {
  ground();
  auto& body = floatingBox("Cube", Vec3(0, 2, 0), Vec3(1), 2);
  body.setUseGravity(true);
  // Falling the 1.5 m to the ground takes about 0.55 s of these 2 s, so the body also spends a
  // good while resting with sleep forbidden. That is the case of interest: contact has to hold it
  // up although it stays active.
  frames(100);
  EXPECT_NEAR(body.object().position().y, 0.5f, 0.02f);
  EXPECT_LT(glm::length(body.linearVelocity()), 0.05f);
  EXPECT_FALSE(body.isSleeping());
}

TEST_F(PhysicsFixture, KinematicBodiesIgnorePushesAndSleepHoldsABodyUntilWoken) {
  auto& k = box("Kinematic", Vec3(0, 5, 0));
  auto& kinematic = *k.get<RigidBody>();
  kinematic.setKinematic(true);
  auto& o = box("Cube", Vec3(10, 5, 0));
  auto& body = *o.get<RigidBody>();
  body.setUseGravity(false);
  frames(1);
  // One push of each kind, since they are separate calls; the five frames after them would show a
  // force or torque that was merely stored for the next step.
  kinematic.addImpulse(Vec3(5, 0, 0));
  kinematic.addForce(Vec3(5, 0, 0));
  kinematic.addTorque(Vec3(5, 0, 0));
  frames(5);
  EXPECT_NEAR(glm::distance(k.position(), Vec3(0, 5, 0)), 0, 1e-5f);

  body.setLinearVelocity(Vec3(1, 0, 0));
  body.sleep();
  EXPECT_TRUE(body.isSleeping());
  // Going to sleep drops the velocity of 1 m/s set just before, so the body does not resume that
  // motion when it is woken.
  EXPECT_EQ(body.linearVelocity(), Vec3(0));
  const Vec3 at = o.position();
  frames(10);
  EXPECT_EQ(o.position(), at) << "asleep, nothing moves it";
  body.wakeUp();
  EXPECT_FALSE(body.isSleeping());
  body.addImpulse(Vec3(1, 0, 0));
  frames(10);
  // 1 N·s on 1 kg gives 1 m/s, about 0.2 m in ten frames; half of that is asked for, which leaves
  // room for damping.
  EXPECT_GT(o.position().x, at.x + 0.1f);

  // A body that may not sleep refuses to.
  body.setSleepingAllowed(false);
  frames(1);
  body.sleep();
  EXPECT_FALSE(body.isSleeping());
}

TEST_F(PhysicsFixture, ContinuousCollisionStopsAFastBodyAtAThinWall) {
  auto& wall = scene().create("Wall");
  wall.setPosition(Vec3(0, 0, 10));
  wall.add<BoxCollider>(Vec3(10, 10, 0.1f));
  // Without gravity the spheres fly straight along z and meet the wall at the height they were
  // shot from.
  world().setGravity(Vec3(0));
  // Fires one sphere with the sweep on or off, each along its own line at x = 2 or −2 so the two
  // cannot meet. The wall fills z = 9.95 to 10.05, and steps of 6 m put the sphere at 6 and then
  // 12, with no step in which it overlaps the wall.
  auto shoot = [&](bool ccd, const std::string& name) {
    auto& o = scene().create(name);
    o.setPosition(Vec3(ccd ? 2.0f : -2.0f, 0, 0));
    auto& b = o.add<RigidBody>(1.0f);
    o.add<platform::SphereCollider>(0.1f);
    b.setContinuousCollision(ccd);
    b.setLinearVelocity(Vec3(0, 0, 300));  // 6 m a step
    simulate(0.2);
    return o.position().z;
  };
  EXPECT_GT(shoot(false, "Plain"), 10.0f) << "without it the sphere tunnels (so the test shows something)";
  EXPECT_LT(shoot(true, "Swept"), 10.0f);
}

// ---------------------------------------------------------------- contact events

TEST_F(PhysicsFixture, CollisionBeginsOnceForBothObjects) {
  auto& g = ground();
  g.add<ContactRecorder>(trace);
  auto& crate = box("Crate", Vec3(0, 2, 0));
  auto& rec = crate.add<ContactRecorder>(trace);
  simulate(4);  // falls, bounces a little, rests
  // Comparing the whole trace also shows that bounces and the long rest add no further begin
  // events, and that the ground, created first, is told first.
  EXPECT_EQ(trace, (Trace{"Ground.onCollisionBegin Crate", "Crate.onCollisionBegin Ground"}));
  EXPECT_EQ(rec.last().otherCollider, g.get<Collider>());
  EXPECT_NEAR(rec.last().normal.y, 1, 0.01f) << "from the ground towards the crate";
  // From a centre height of 2 m to 0.5 m the crate falls 1.5 m, reaching √(2 × 9.81 × 1.5) ≈ 5.4
  // m/s.
  EXPECT_GT(rec.last().relativeSpeed, 4.0f) << "about the impact speed";
  EXPECT_NEAR(rec.last().point.y, 0, 0.05f);

  // Lifted off and dropped again: a second contact.
  trace.clear();
  crate.setPosition(Vec3(0, 2, 0));
  simulate(3);
  EXPECT_EQ(trace, (Trace{"Ground.onCollisionBegin Crate", "Crate.onCollisionBegin Ground"}));
}

TEST_F(PhysicsFixture, TriggerBeginsOnceForBothObjectsAndDoesNotPush) {
  ground();
  auto& zone = scene().create("Zone");
  zone.setPosition(Vec3(0, 1, 0));
  zone.add<BoxCollider>(Vec3(4, 2, 4)).setTrigger(true);
  zone.add<ContactRecorder>(trace);
  auto& crate = box("Crate", Vec3(0, 5, 0));
  crate.add<ContactRecorder>(trace);
  simulate(4);
  // The zone reaches from the ground up to y = 2, so the crate enters it before it lands. Zone and
  // ground touch at y = 0, yet neither has a body and no event is expected between them.
  EXPECT_EQ(trace, (Trace{"Zone.onTriggerBegin Crate", "Crate.onTriggerBegin Zone", "Crate.onCollisionBegin Ground"}));
  EXPECT_NEAR(crate.position().y, 0.5f, 0.03f) << "fell through the trigger onto the ground";
}

TEST_F(PhysicsFixture, ContactOnAChildColliderReachesTheBodysObjectToo) {
  ground();
  auto& zone = scene().create("Zone");
  zone.setPosition(Vec3(0, 1, 0));
  zone.add<BoxCollider>(Vec3(4, 2, 4)).setTrigger(true);
  auto& car = scene().create("Car");
  car.setPosition(Vec3(0, 5, 0));
  car.add<RigidBody>(10.0f);
  car.add<ContactRecorder>(trace);
  auto& shell = car.createChild("Shell");
  shell.add<BoxCollider>(Vec3(1));
  shell.add<ContactRecorder>(trace);
  simulate(3);
  // The object carrying the collider hears of a contact first, then the object carrying the body.
  // Zone and ground have no recorder here, so their side is missing from the trace.
  EXPECT_EQ(trace, (Trace{"Shell.onTriggerBegin Zone", "Car.onTriggerBegin Zone", "Shell.onCollisionBegin Ground",
                          "Car.onCollisionBegin Ground"}));
}

TEST_F(PhysicsFixture, ABodyOfSeveralCollidersBeginsOneContactUntilTheLastOfThemLeaves) {
  auto& g = ground();
  g.add<ContactRecorder>(trace);
  auto& zone = scene().create("Zone");
  zone.setPosition(Vec3(0, 1, 0));
  zone.add<BoxCollider>(Vec3(4, 2, 4)).setTrigger(true);
  zone.add<ContactRecorder>(trace);
  auto& car = scene().create("Car");
  car.setPosition(Vec3(0, 5, 0));
  car.add<RigidBody>(10.0f);
  car.add<ContactRecorder>(trace);
  for (const char* name : {"Front", "Rear"}) {
    auto& part = car.createChild(name);
    // Offsets of 0.6 leave a gap of 0.2 m between the two 1 m boxes, so one of them can be outside
    // the zone while the other is still in it.
    part.setLocalPosition(Vec3(0, 0, std::string(name) == "Front" ? 0.6f : -0.6f));
    part.add<BoxCollider>(Vec3(1));
  }
  simulate(3);  // both boxes enter the zone and land on the ground together
  // Four collider pairs touch, but there is one begin per body and partner. The zone and the
  // ground are given the name of the first child, Front, and nothing is reported for Rear.
  EXPECT_EQ(trace, (Trace{"Zone.onTriggerBegin Front", "Car.onTriggerBegin Zone", "Ground.onCollisionBegin Front",
                          "Car.onCollisionBegin Ground"}));

  // Half out (the rear box still inside), then back: the same contact.
  trace.clear();
  car.setPosition(Vec3(0, 0.5f, 2.4f));
  // At z = 2.4 the front box covers 2.5 to 3.5, past the zone's edge at 2, while the rear one
  // covers 1.3 to 2.3 and still overlaps it.
  simulate(0.2);
  car.setPosition(Vec3(0, 0.5f, 0));
  simulate(0.2);
  EXPECT_EQ(trace, Trace{});
  // Wholly out, then back: a new one.
  car.setPosition(Vec3(0, 0.5f, 8));
  // At z = 8 the rear box starts at 7.4 − 0.5 = 6.9, far beyond the zone. The car is still on the
  // ground, so its ground contact goes on and does not appear in the trace below.
  simulate(0.2);
  car.setPosition(Vec3(0, 0.5f, 0));
  simulate(0.2);
  EXPECT_EQ(trace, (Trace{"Zone.onTriggerBegin Front", "Car.onTriggerBegin Zone"}));
}

// Whoever touches "First" collects `collect` at once (a checkpoint taken).
class Collector : public platform::Behaviour {
  OFFROAD_CLASS(Collector)

 public:
  // Has to be set before the first contact with "First": the hook uses it without a null check.
  platform::SceneObject* collect = nullptr;
  void onTriggerBegin(const platform::ContactInfo& c) override {
    if (c.other && c.other->name() == "First") collect->setActive(false);
  }
};

// Both triggers lie in the same place, so the probe enters them in one step and both contacts are
// due for delivery together. The probe's own hook for First deactivates Second in between, which
// must cancel the second contact for both sides.
TEST_F(PhysicsFixture, AnObjectDeactivatedByAContactHandlerGetsNoMoreContactsThatStep) {
  world().setGravity(Vec3(0));
  platform::SceneObject* second = nullptr;
  for (const char* name : {"First", "Second"}) {
    auto& t = scene().create(name);
    t.add<BoxCollider>(Vec3(1)).setTrigger(true);
    t.add<ContactRecorder>(trace);
    // Overwritten on each pass, so after the loop it points to the last object made, "Second".
    second = &t;
  }
  auto& probe = box("Probe", Vec3(0, 0, 5), Vec3(0.5f));
  probe.add<Collector>().collect = second;
  probe.add<ContactRecorder>(trace);
  // A frame with the probe 5 m away puts it into the world apart from the triggers, so the move
  // below is what begins the contacts.
  frames(1);
  probe.setPosition(Vec3(0, 0, 0));
  frames(1);
  EXPECT_EQ(trace, (Trace{"First.onTriggerBegin Probe", "Probe.onTriggerBegin First"}));
}

TEST_F(PhysicsFixture, ContactsOfOneStepArriveInColliderOrder) {
  world().setGravity(Vec3(0));
  // Three triggers created in the order C, A, B; one body sweeps into all
  // three in the same step.
  for (const char* name : {"C", "A", "B"}) {
    auto& t = scene().create(name);
    t.setPosition(Vec3(0, 0, 0));
    t.add<BoxCollider>(Vec3(1)).setTrigger(true);
    t.add<ContactRecorder>(trace);
  }
  auto& probe = box("Probe", Vec3(0, 0, 5), Vec3(0.5f));
  probe.add<ContactRecorder>(trace);
  frames(1);
  probe.setPosition(Vec3(0, 0, 0));
  frames(1);
  // The expected order is that of creation. The names are deliberately not alphabetical, so
  // sorting by name would fail, as would whatever order Bullet happens to find the pairs in.
  // Within a contact the trigger, created earlier, is told first.
  EXPECT_EQ(trace, (Trace{"C.onTriggerBegin Probe", "Probe.onTriggerBegin C", "A.onTriggerBegin Probe",
                          "Probe.onTriggerBegin A", "B.onTriggerBegin Probe", "Probe.onTriggerBegin B"}));
}

TEST_F(PhysicsFixture, ResumedContactAfterLeavingAndReturningBeginsAgain) {
  ground();
  auto& zone = scene().create("Zone");
  zone.add<BoxCollider>(Vec3(2)).setTrigger(true);
  zone.setPosition(Vec3(0, 5, 0));
  auto& crate = box("Crate", Vec3(0, 0.5f, 0));
  crate.add<ContactRecorder>(trace);
  simulate(1);
  // Drops the crate's first contact with the ground, which is not the subject here.
  trace.clear();
  zone.setActive(false);
  zone.setPosition(Vec3(0, 0.5f, 0));  // over the crate while inactive: no contact
  simulate(0.5);
  EXPECT_TRUE(trace.empty());
  zone.setActive(true);
  simulate(0.5);
  // The crate rested on the ground throughout, so the zone's return is the one new contact.
  EXPECT_EQ(trace, (Trace{"Crate.onTriggerBegin Zone"}));
}

class Thrower : public platform::Behaviour {
  OFFROAD_CLASS(Thrower)

 public:
  void onCollisionBegin(const platform::ContactInfo&) override { throw std::runtime_error("boom"); }
};

// The ground's hook is called first and throws; the crate's hook for the same contact has to run
// all the same.
TEST_F(PhysicsFixture, AThrowingContactHookIsLoggedAndTheOthersStillRun) {
  auto& g = ground();
  g.add<Thrower>();
  auto& crate = box("Crate", Vec3(0, 1, 0));
  crate.add<ContactRecorder>(trace);
  simulate(2);
  EXPECT_EQ(trace, (Trace{"Crate.onCollisionBegin Ground"}));
  // Exactly one entry: the failing hook was called once, and the contact was not delivered again
  // because of the exception.
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_NE(errors()[0].find("Thrower onCollisionBegin failed: boom"), std::string::npos);
}

// ---------------------------------------------------------------- activity

TEST_F(PhysicsFixture, InactiveObjectsLeaveTheWorldAndComeBack) {
  ground();
  auto& crate = box("Crate", Vec3(0, 0.5f, 0));
  auto& body = *crate.get<RigidBody>();
  simulate(1);
  const int all = world().collisionObjectCount();
  EXPECT_EQ(all, 2);
  // Asserted before the next line reads through the result, which is empty when nothing is hit.
  ASSERT_TRUE(world().raycast(Vec3(0, 5, 0), -platform::kUp));
  EXPECT_EQ(world().raycast(Vec3(0, 5, 0), -platform::kUp)->object, &crate);

  crate.setActive(false);
  EXPECT_EQ(world().collisionObjectCount(), 1) << "leaves at once";
  EXPECT_FALSE(body.inWorld());
  EXPECT_EQ(world().raycast(Vec3(0, 5, 0), -platform::kUp)->object->name(), "Ground");
  crate.setPosition(Vec3(0, 3, 0));
  simulate(1);
  // Exact equality, since a full second in the world would have moved it by metres.
  EXPECT_EQ(crate.position(), Vec3(0, 3, 0)) << "an inactive body does not fall";

  crate.setActive(true);
  simulate(2);
  EXPECT_EQ(world().collisionObjectCount(), 2);
  EXPECT_NEAR(crate.position().y, 0.5f, 0.03f) << "back, and falls from where it was put";

  engine.destroy(crate);
  // Unlike the deactivation above, which is checked straight away, destruction is given a frame
  // before the count is read.
  frames(1);
  EXPECT_EQ(world().collisionObjectCount(), 1) << "destroyed: gone for good";
  simulate(1);
  EXPECT_EQ(world().raycast(Vec3(0, 5, 0), -platform::kUp)->object->name(), "Ground");
}

TEST_F(PhysicsFixture, DisabledColliderOfABodyLeavesItsCompound) {
  ground();
  auto& car = scene().create("Car");
  car.setPosition(Vec3(0, 0.5f, 0));
  car.add<RigidBody>(10.0f);
  auto& left = car.createChild("Left");
  left.setLocalPosition(Vec3(-1, 0, 0));
  left.add<BoxCollider>(Vec3(1));
  auto& right = car.createChild("Right");
  right.setLocalPosition(Vec3(1, 0, 0));
  auto& rightBox = right.add<BoxCollider>(Vec3(1));
  simulate(1);
  EXPECT_EQ(world().raycast(Vec3(1, 5, 0), -platform::kUp)->object, &right);
  // No frame runs between switching and casting, so the casts have to see the changed compound at
  // once, and the car has no time to tip towards its missing side.
  rightBox.setEnabled(false);
  EXPECT_EQ(world().raycast(Vec3(1, 5, 0), -platform::kUp)->object->name(), "Ground");
  EXPECT_EQ(world().raycast(Vec3(-1, 5, 0), -platform::kUp)->object, &left);
  rightBox.setEnabled(true);
  EXPECT_EQ(world().raycast(Vec3(1, 5, 0), -platform::kUp)->object, &right);
  // The count is of Bullet objects, not colliders: the car's two boxes are parts of a single one.
  EXPECT_EQ(world().collisionObjectCount(), 2) << "one body, one ground";
}

TEST_F(PhysicsFixture, BodyOfAnInactiveParentTakesItsChildCollidersAlong) {
  ground();
  auto& car = scene().create("Car");
  car.setPosition(Vec3(0, 0.5f, 0));
  car.add<RigidBody>(10.0f);
  car.createChild("Shell").add<BoxCollider>(Vec3(1));
  simulate(0.5);
  car.setActive(false);
  // The collider sits on the child while the parent is switched off, so the count shows that
  // inactivity reaches down to it.
  EXPECT_EQ(world().collisionObjectCount(), 1);
  EXPECT_EQ(world().raycast(Vec3(0, 5, 0), -platform::kUp)->object->name(), "Ground");
  car.setActive(true);
  frames(1);
  EXPECT_EQ(world().raycast(Vec3(0, 5, 0), -platform::kUp)->object->name(), "Shell");
}

// ---------------------------------------------------------------- ray casts

TEST_F(PhysicsFixture, RaycastReturnsTheFirstColliderHit) {
  auto& near = scene().create("Near");
  near.setPosition(Vec3(0, 0, 5));
  near.add<BoxCollider>(Vec3(2, 2, 1));
  auto& far = scene().create("Far");
  far.setPosition(Vec3(0, 0, 10));
  far.add<BoxCollider>(Vec3(2, 2, 1));
  frames(1);

  // The direction has length 2, yet the distance expected below is 4.5, the metres to the near
  // box's front face at 5 − 0.5, not a multiple of the given vector.
  auto hit = world().raycast(Vec3(0.3f, 0.2f, 0), Vec3(0, 0, 2));  // direction need not be unit
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, &near);
  EXPECT_EQ(hit->collider, near.get<Collider>());
  EXPECT_EQ(hit->collider, platform::colliderOn(near));
  // The box has no RigidBody, so a hit on static geometry carries a null body that callers have to
  // expect.
  EXPECT_EQ(hit->body, nullptr);
  EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
  EXPECT_NEAR(glm::distance(hit->point, Vec3(0.3f, 0.2f, 4.5f)), 0, 1e-3f);
  EXPECT_NEAR(glm::distance(hit->normal, Vec3(0, 0, -1)), 0, 1e-3f);

  // The face is 4.5 m away, so reaches of 4.0 and 4.6 lie on either side of it.
  EXPECT_FALSE(world().raycast(Vec3(0, 0, 0), platform::kForward, 4.0f)) << "out of reach";
  EXPECT_TRUE(world().raycast(Vec3(0, 0, 0), platform::kForward, 4.6f));
  // Starts between the boxes, past the near one's back at 5.5 and before the far one's front at
  // 9.5.
  EXPECT_EQ(world().raycast(Vec3(0, 0, 7), platform::kForward)->object, &far);
  EXPECT_FALSE(world().raycast(Vec3(0, 0, 0), -platform::kForward));
  EXPECT_FALSE(world().raycast(Vec3(0, 0, 0), Vec3(0))) << "no direction";
  EXPECT_EQ(platform::raycast(engine, Vec3(0, 0, 0), platform::kForward)->object, &near);
}

TEST_F(PhysicsFixture, RaycastIgnoresTriggersUnlessAsked) {
  auto& zone = scene().create("Zone");
  zone.setPosition(Vec3(0, 0, 3));
  zone.add<BoxCollider>(Vec3(2)).setTrigger(true);
  auto& wall = scene().create("Wall");
  wall.setPosition(Vec3(0, 0, 8));
  wall.add<BoxCollider>(Vec3(2));
  frames(1);
  EXPECT_EQ(world().raycast(Vec3(0), platform::kForward)->object, &wall);
  auto hit = world().raycast(Vec3(0), platform::kForward, platform::kInfinity, QueryTriggers::Collide);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, &zone);
  // The zone's front face is at 3 − 1 = 2; the wall's, at 7, is what the default cast finds behind
  // it.
  EXPECT_NEAR(hit->distance, 2, 1e-3f);
}

TEST_F(PhysicsFixture, RaycastNamesTheChildColliderOfABodyAndBulletObjectsMapBack) {
  world().setGravity(Vec3(0));
  auto& car = scene().create("Car");
  car.add<RigidBody>(100.0f);
  auto& body = car.createChild("Body");
  body.add<BoxCollider>(Vec3(2, 1, 4));
  auto& door = car.createChild("Door");
  door.setLocalPosition(Vec3(1.1f, 0, 0));
  auto& doorBox = door.add<BoxCollider>(Vec3(0.2f, 1, 1.5f));
  car.setPosition(Vec3(0, 0, 0));
  frames(1);

  auto hit = world().raycast(Vec3(10, 0, 0), -platform::kRight);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, &doorBox);
  EXPECT_EQ(hit->object, &door);
  EXPECT_EQ(hit->body, car.get<RigidBody>());
  // The door's outer face is at 1.1 + 0.2 / 2 = 1.2 from the car's middle, so the ray from x = 10
  // travels 8.8 m.
  EXPECT_NEAR(hit->distance, 10 - 1.2f, 1e-3f);
  // Runs along x = 0, clear of the door at x = 1.0 to 1.2, and so meets the other child of the
  // same body.
  hit = world().raycast(Vec3(0, 0, 10), -platform::kForward);
  EXPECT_EQ(hit->object, &body);

  const btCollisionObject* co = doorBox.collisionObject();
  ASSERT_NE(co, nullptr);
  // A child collider has no Bullet object of its own here but shares the body's, so telling the
  // children apart takes the child index as well.
  EXPECT_EQ(co, car.get<RigidBody>()->bullet());
  EXPECT_EQ(world().bodyOf(co), car.get<RigidBody>());
  EXPECT_EQ(world().colliderOf(co, 1), &doorBox) << "the second child, in the order the colliders joined";
  EXPECT_EQ(world().objectOf(co, 0), &body);
}

// ---------------------------------------------------------------- terrain

TEST_F(PhysicsFixture, HeightfieldPointsSitWhereTheirHeightsSay) {
  const int columns = 9, rows = 7;
  const float spacing = 2.5f;
  std::vector<float> heights;
  // Filled row by row with x running fastest, so point (i, j) is entry j × columns + i. The
  // surface waves along x and slopes along z, and the grid is not square, so swapped axes would
  // give wrong heights.
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < columns; ++i) heights.push_back(3.0f * std::sin(0.7f * i) + 0.5f * j - 1.0f);
  auto& terrain = scene().create("Terrain");
  const Vec3 origin(-10, 2, 5);
  terrain.setPosition(origin);
  auto& field = terrain.add<platform::HeightfieldCollider>(columns, rows, spacing, heights);
  frames(1);

  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < columns; ++i) {
      // Bullet's cells are half open: a ray exactly on the far edges misses,
      // so those points are probed a tenth of a millimetre inside.
      const float x = i * spacing - (i == columns - 1 ? 1e-4f : 0.0f);
      const float z = j * spacing - (j == rows - 1 ? 1e-4f : 0.0f);
      const Vec3 above = origin + Vec3(x, 50, z);
      auto hit = world().raycast(above, -platform::kUp);
      ASSERT_TRUE(hit) << i << "," << j;
      EXPECT_EQ(hit->collider, &field);
      // The stored heights are relative to the object, so its y of 2 is added to reach world
      // height.
      EXPECT_NEAR(hit->point.y, origin.y + field.height(i, j), 1e-3f) << i << "," << j;
    }
  // Outside the grid: nothing.
  EXPECT_FALSE(world().raycast(origin + Vec3(-1, 50, 0), -platform::kUp));

  // A ball comes to rest on it at the surface height (flat patch).
  std::vector<float> flat(static_cast<std::size_t>(columns * rows), 1.5f);
  // Replaces the heights of a collider already in the world. The ball then rests at 2 + 1.5 + 0.5
  // = 4, the object's height plus the surface plus the radius.
  field.setHeights(flat);
  auto& ball = scene().create("Ball");
  ball.setPosition(origin + Vec3(8, 5, 6));
  ball.add<RigidBody>(1.0f);
  ball.add<platform::SphereCollider>(0.5f);
  simulate(3);
  EXPECT_NEAR(ball.position().y, origin.y + 1.5f + 0.5f, 0.03f);
}

// A body lifted clear of a terrain it rests on leaves its contact: the pair
// is passed over while clear, but not before its old points are dropped, so
// it falls freely and its landing begins a contact again.
TEST_F(PhysicsFixture, ABodyLiftedOffATerrainFallsAndLandsAgain) {
  auto& terrain = scene().create("Terrain");
  terrain.setPosition(Vec3(-10, 0, -10));
  // Flat, but for a spire in a far corner: the terrain's bounds reach above
  // the lifted body, so their pair stays in the broadphase.
  std::vector<float> heights(21 * 21, 1.0f);
  // Entry 0 is the corner at x = −10, z = −10, far from the crate. Its 10 m lift the terrain's
  // bounding box above the crate's later position at y = 4.
  heights[0] = 10;
  terrain.add<platform::HeightfieldCollider>(21, 21, 1.0f, heights);
  auto& crate = box("Crate", Vec3(0, 1.5f, 0));
  crate.add<ContactRecorder>(trace);
  simulate(1);
  EXPECT_EQ(trace, (Trace{"Crate.onCollisionBegin Terrain"}));
  EXPECT_NEAR(crate.position().y, 1.5f, 0.01f);
  trace.clear();

  crate.setPosition(Vec3(0, 4, 0));
  simulate(0.2);
  EXPECT_TRUE(trace.empty());
  // Falling under gravity alone: 4 m less g·t²/2 after 0.2 s.
  EXPECT_NEAR(crate.position().y, 4 - 0.5f * 9.81f * 0.2f * 0.2f, 0.05f);
  simulate(1.5);
  // A second begin event proves that the first contact had ended. From y = 4 down to 1.5 takes
  // about 0.71 s, well within the 1.7 s simulated.
  EXPECT_EQ(trace, (Trace{"Crate.onCollisionBegin Terrain"}));
  EXPECT_NEAR(crate.position().y, 1.5f, 0.01f);
}

TEST_F(PhysicsFixture, TerrainUnderABodyIsRefusedWithAnError) {
  auto& o = scene().create("Odd");
  o.add<RigidBody>(1.0f);
  o.add<platform::HeightfieldCollider>(3, 3, 1.0f, std::vector<float>(9, 0.0f));
  frames(1);
  // Refusal is reported through the error log and not by an exception from add(), so the test
  // looks there after a frame.
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_NE(errors()[0].find("terrain colliders cannot move with a body"), std::string::npos);
}

}  // namespace
// A static collider is posed again when any object above it moves (here the
// grandparent, then the parent's scale), and stays put while they stay.
TEST_F(PhysicsFixture, AStaticColliderFollowsEveryParentAboveIt) {
  auto& top = scene().create("Top");
  auto& middle = top.createChild("Middle");
  auto& wall = middle.createChild("Wall");
  wall.setLocalPosition(Vec3(0, 0, 5));
  wall.add<BoxCollider>(Vec3(2, 2, 1));
  frames(1);
  auto hitAt = [&](const Vec3& from) {
    auto hit = world().raycast(from, platform::kForward);
    return hit && hit->object == &wall ? hit->distance : -1.0f;
  };
  EXPECT_NEAR(hitAt(Vec3(0)), 4.5f, 1e-3f);

  top.setPosition(Vec3(0, 0, 3));
  frames(1);
  EXPECT_NEAR(hitAt(Vec3(0)), 7.5f, 1e-3f) << "moved with its grandparent";
  middle.setLocalScale(Vec3(2));
  frames(1);
  EXPECT_NEAR(hitAt(Vec3(0)), 12.5f, 1e-3f) << "its offset scaled by its parent (its size as built)";
  frames(3);
  EXPECT_NEAR(hitAt(Vec3(0)), 12.5f, 1e-3f);
}

// A static collider moved under a body becomes part of it at the next change
// of the world, although nothing told the world about the move itself; and
// back at the root it is static again.
TEST_F(PhysicsFixture, AColliderMovedUnderABodyJoinsItAndLeavesItWhenMovedOut) {
  auto& body = box("Body", Vec3(0, 10, 0));
  auto& rock = scene().create("Rock");
  rock.setPosition(Vec3(5, 10, 0));
  auto& collider = rock.add<BoxCollider>(Vec3(1));
  frames(1);
  EXPECT_EQ(collider.attachedBody(), nullptr);

  rock.setParent(&body);
  body.get<RigidBody>()->setMass(2);
  frames(1);
  EXPECT_EQ(collider.attachedBody(), body.get<RigidBody>()) << "joined the body's compound";

  rock.setParent(nullptr);
  body.get<RigidBody>()->setMass(3);
  frames(1);
  EXPECT_EQ(collider.attachedBody(), nullptr) << "static again";
  EXPECT_TRUE(collider.inWorld());
}

}  // namespace physicstest::physicsworldtest
