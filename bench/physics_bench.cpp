// Benchmarks of the physics layer: one vehicle on course-sized terrain.
//
// The terrain is a 257 x 257 heightfield, 1 m apart, with gentle hills. The
// vehicle is a 1500 kg box body on four wheels, front-wheel drive. The same
// driver steers both vehicles round the same 15 m circle at 6 m/s (a cruise
// control on the front wheels' torque, a path follower on their steer), so
// both do the same work: same path, same speed, same terrain under the same
// four wheel rays, never asleep. Each iteration is one fixed step of 0.02 s:
//
//   BM_WheelColliderVehicle  our world: PhysicsWorld::step (sync, poses in,
//                            the Bullet step with our wheel colliders inside,
//                            poses out, contact scan)
//   BM_BulletRaycastVehicle  a bare Bullet world with Bullet's own
//                            btRaycastVehicle on the same terrain
//   BM_VehiclePair           both, alternately in the same loop, with the
//                            ratio ours / Bullet's as a counter
//
// After the loop each benchmark checks that its vehicle is at the set speed,
// on the circle and still on its wheels (the pair also that both kept the set
// speed on average), so a vehicle that fell asleep, fell through, flipped or
// drove elsewhere fails instead of reporting a flattering figure.

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/SettingsStore.h"
#include "platform/physics/Physics.h"

namespace {

using platform::Vec3;

constexpr int kGrid = 257;
constexpr float kSpacing = 1.0f;
constexpr float kStep = 0.02f;
constexpr float kMass = 1500;
constexpr float kRadius = 0.4f;
constexpr float kTravel = 0.3f;
constexpr float kDrag = 0.1f;  // share of the velocity lost per second
constexpr float kWheelbase = 2.6f;
constexpr float kCircle = 15;  // m, radius of the path
constexpr float kSpeed = 6;    // m/s along it
constexpr int kWarmUpSteps = 250;
const Vec3 kChassis{1.8f, 0.6f, 4.2f};
const Vec3 kMounts[4] = {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};

// Gentle hills, up to about 3 m, slopes under 15°.
std::vector<float> hills() {
  std::vector<float> h;
  h.reserve(static_cast<std::size_t>(kGrid) * kGrid);
  for (int j = 0; j < kGrid; ++j)
    for (int i = 0; i < kGrid; ++i) {
      const float x = static_cast<float>(i) * kSpacing, z = static_cast<float>(j) * kSpacing;
      h.push_back(1.5f * std::sin(x / 23.0f) * std::cos(z / 31.0f) + 0.8f * std::sin((x + z) / 17.0f) + 2.0f);
    }
  return h;
}

// The terrain height under a point (bilinear; close enough to place a vehicle).
float heightAt(const std::vector<float>& h, float x, float z) {
  const int i = static_cast<int>(x / kSpacing), j = static_cast<int>(z / kSpacing);
  const float fx = x / kSpacing - static_cast<float>(i), fz = z / kSpacing - static_cast<float>(j);
  auto at = [&](int a, int b) { return h[static_cast<std::size_t>(b * kGrid + a)]; };
  return (at(i, j) * (1 - fx) + at(i + 1, j) * fx) * (1 - fz) + (at(i, j + 1) * (1 - fx) + at(i + 1, j + 1) * fx) * fz;
}

// Bullet's gyroscopic terms: a body's velocity update each step costs more with
// them, so both chassis must carry the same ones for equal work.
constexpr int kGyroscopic = BT_ENABLE_GYROSCOPIC_FORCE_EXPLICIT | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_WORLD |
                            BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;

const Vec3 kStart{128, 0, 110};
// Both start heading along +z; the circle turns right, towards +x.
const Vec3 kCentre = kStart + Vec3(kCircle, 0, 0);

// Drives round the circle at the set speed: front-wheel torque from a cruise
// control (proportional and integral), steer from the heading and the
// distance to the circle. Steer in degrees, positive to the right.
struct Driver {
  float integral = 0;

  void drive(const Vec3& position, const Vec3& forward, const Vec3& velocity, float& torque, float& steer) {
    const float error = kSpeed - glm::dot(velocity, forward);
    integral = std::clamp(integral + 1000.0f * error * kStep, -800.0f, 800.0f);
    torque = std::clamp(1500.0f * error + integral, -1500.0f, 1500.0f);

    auto rightOf = [](float x, float z) { return glm::vec2(z, -x); };
    const glm::vec2 heading = glm::normalize(glm::vec2(forward.x, forward.z));
    const glm::vec2 out(position.x - kCentre.x, position.z - kCentre.z);
    const float distance = glm::length(out);
    const glm::vec2 tangent = rightOf(out.x / distance, out.y / distance);
    const glm::vec2 right = rightOf(heading.x, heading.y);
    const float headingError = std::atan2(glm::dot(tangent, right), glm::dot(tangent, heading));
    const float radians = std::atan(kWheelbase / kCircle) + headingError + 0.3f * (distance - kCircle);
    steer = std::clamp(glm::degrees(radians), -25.0f, 25.0f);
  }
};

float offCircle(const Vec3& p) {
  return std::abs(glm::length(glm::vec2(p.x - kCentre.x, p.z - kCentre.z)) - kCircle);
}

// ---------------------------------------------------------------- ours

platform::Log& quiet(platform::Log& log) {
  log.setCapture(false);
  return log;
}

struct OurVehicle {
  platform::Log log;
  platform::SettingsStore store;
  platform::Engine engine;
  platform::SceneObject* root = nullptr;
  std::vector<platform::WheelCollider*> wheels;
  Driver driver;

  OurVehicle() : store("", quiet(log)), engine(log, store) {
    engine.registerScene("Bench", [](platform::Scene&) {});
    engine.loadSceneNow("Bench");
    platform::Scene& scene = *engine.scene();
    const std::vector<float> h = hills();
    scene.create("Terrain").add<platform::HeightfieldCollider>(kGrid, kGrid, kSpacing, h);
    root = &scene.create("Vehicle");
    root->setPosition(kStart + Vec3(0, heightAt(h, kStart.x, kStart.z) + kTravel + kRadius + 0.2f, 0));
    auto& body = root->add<platform::RigidBody>(kMass);
    body.setSleepingAllowed(false);
    body.setDamping(kDrag, 0.05f);
    auto& chassis = root->createChild("Chassis");
    chassis.setLocalPosition(Vec3(0, kChassis.y / 2, 0));
    chassis.add<platform::BoxCollider>(kChassis);
    for (int i = 0; i < 4; ++i) {
      auto& w = root->createChild("Wheel" + std::to_string(i));
      w.setLocalPosition(kMounts[i]);
      platform::WheelSettings ws;
      ws.radius = kRadius;
      ws.suspensionDistance = kTravel;
      wheels.push_back(&w.add<platform::WheelCollider>(ws));
    }
    // Settle and get up to speed on the circle before timing.
    for (int i = 0; i < kWarmUpSteps; ++i) step();
  }
  void step() {
    float torque = 0, steer = 0;
    driver.drive(position(), root->forward(), velocity(), torque, steer);
    for (int i = 0; i < 2; ++i) {
      wheels[static_cast<std::size_t>(i)]->setMotorTorque(torque);
      wheels[static_cast<std::size_t>(i)]->setSteerAngle(steer);
    }
    platform::PhysicsWorld::of(engine).step(kStep);
  }
  Vec3 position() const { return root->position(); }
  bool upright() const { return glm::dot(root->up(), platform::kUp) > 0.7f; }
  Vec3 velocity() const { return root->get<platform::RigidBody>()->linearVelocity(); }
  float speed() const { return glm::length(velocity()); }
  int gyroscopicFlags() const { return root->get<platform::RigidBody>()->bullet()->getFlags() & kGyroscopic; }
};

// ---------------------------------------------------------------- Bullet's own

struct BulletVehicle {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<float> heights = hills();
  std::unique_ptr<btHeightfieldTerrainShape> terrainShape;
  std::unique_ptr<btRigidBody> terrain;  // Bullet's vehicle drives on rigid bodies only
  btBoxShape chassisBox{btVector3(kChassis.x / 2, kChassis.y / 2, kChassis.z / 2)};
  btCompoundShape chassisShape;
  std::unique_ptr<btDefaultMotionState> motion;
  std::unique_ptr<btRigidBody> chassis;
  btRaycastVehicle::btVehicleTuning tuning;
  std::unique_ptr<btDefaultVehicleRaycaster> raycaster;
  std::unique_ptr<btRaycastVehicle> vehicle;
  Driver driver;

  BulletVehicle() {
    world.setGravity(btVector3(0, -9.81f, 0));
    float lo = heights[0], hi = heights[0];
    for (float v : heights) {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    terrainShape = std::make_unique<btHeightfieldTerrainShape>(kGrid, kGrid, heights.data(), lo, hi, 1, false);
    terrainShape->setLocalScaling(btVector3(kSpacing, 1, kSpacing));
    terrainShape->buildAccelerator();
    const float half = 0.5f * static_cast<float>(kGrid - 1) * kSpacing;
    terrain = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, terrainShape.get()));
    terrain->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(half, 0.5f * (lo + hi), half)));
    world.addRigidBody(terrain.get());

    // The chassis box sits on the mounts, as in our vehicle.
    chassisShape.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, kChassis.y / 2, 0)), &chassisBox);
    btVector3 inertia;
    chassisBox.calculateLocalInertia(kMass, inertia);
    const float ground = heightAt(heights, kStart.x, kStart.z);
    motion = std::make_unique<btDefaultMotionState>(
        btTransform(btQuaternion::getIdentity(), btVector3(kStart.x, ground + kTravel + kRadius + 0.2f, kStart.z)));
    chassis = std::make_unique<btRigidBody>(
        btRigidBody::btRigidBodyConstructionInfo(kMass, motion.get(), &chassisShape, inertia));
    chassis->setActivationState(DISABLE_DEACTIVATION);
    chassis->setDamping(kDrag, 0.05f);
    world.addRigidBody(chassis.get());

    tuning.m_suspensionStiffness = 20;
    tuning.m_suspensionCompression = 4.4f;
    tuning.m_suspensionDamping = 2.3f;
    tuning.m_maxSuspensionTravelCm = kTravel * 100;
    tuning.m_frictionSlip = 1.0f;
    raycaster = std::make_unique<btDefaultVehicleRaycaster>(&world);
    vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis.get(), raycaster.get());
    vehicle->setCoordinateSystem(0, 1, 2);
    world.addAction(vehicle.get());
    for (int i = 0; i < 4; ++i) {
      const Vec3& m = kMounts[i];
      vehicle->addWheel(btVector3(m.x, m.y, m.z), btVector3(0, -1, 0), btVector3(-1, 0, 0), kTravel, kRadius, tuning,
                        i < 2);
    }
    for (int i = 0; i < kWarmUpSteps; ++i) step();
  }
  ~BulletVehicle() {
    world.removeAction(vehicle.get());
    world.removeRigidBody(chassis.get());
    world.removeRigidBody(terrain.get());
  }
  void step() {
    float torque = 0, steer = 0;
    const btVector3 f = chassis->getWorldTransform().getBasis().getColumn(2);
    driver.drive(position(), Vec3(f.x(), f.y(), f.z()), velocity(), torque, steer);
    for (int i = 0; i < 2; ++i) {
      vehicle->applyEngineForce(torque / kRadius, i);
      vehicle->setSteeringValue(btRadians(steer), i);
    }
    world.stepSimulation(kStep, 1, kStep);
  }
  Vec3 position() const {
    const btVector3 p = chassis->getWorldTransform().getOrigin();
    return {p.x(), p.y(), p.z()};
  }
  bool upright() const { return chassis->getWorldTransform().getBasis().getColumn(1).y() > 0.7f; }
  Vec3 velocity() const {
    const btVector3 v = chassis->getLinearVelocity();
    return {v.x(), v.y(), v.z()};
  }
  float speed() const { return glm::length(velocity()); }
  int gyroscopicFlags() const { return chassis->getFlags() & kGyroscopic; }
};

template <class V>
void check(benchmark::State& state, const V& v, const char* prefix = "") {
  state.counters[std::string(prefix) + "speed"] = v.speed();
  state.counters[std::string(prefix) + "off_path"] = offCircle(v.position());
  if (std::abs(v.speed() - kSpeed) > 0.3f)
    state.SkipWithError("the vehicle is not at the set speed");
  else if (offCircle(v.position()) > 0.5f)
    state.SkipWithError("the vehicle left the circle");
  else if (!v.upright())
    state.SkipWithError("the vehicle is not on its wheels");
  else if (v.position().y < 0)
    state.SkipWithError("the vehicle fell through the terrain");
}

void BM_WheelColliderVehicle(benchmark::State& state) {
  OurVehicle v;
  for (auto _ : state) {
    v.step();
    benchmark::ClobberMemory();
  }
  check(state, v);
  bool grounded = false;
  for (auto* w : v.wheels) grounded = grounded || w->isGrounded();
  if (!grounded) state.SkipWithError("no wheel on the ground");
}
BENCHMARK(BM_WheelColliderVehicle)->Unit(benchmark::kMicrosecond);

void BM_BulletRaycastVehicle(benchmark::State& state) {
  BulletVehicle v;
  for (auto _ : state) {
    v.step();
    benchmark::ClobberMemory();
  }
  check(state, v);
}
BENCHMARK(BM_BulletRaycastVehicle)->Unit(benchmark::kMicrosecond);

// Both vehicles stepped alternately; manual timing of each half. Their mean
// speeds over the loop are taken outside the timed halves.
void BM_VehiclePair(benchmark::State& state) {
  OurVehicle ours;
  BulletVehicle theirs;
  double oursSeconds = 0, theirsSeconds = 0, oursSpeed = 0, theirsSpeed = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ours.step();
    const auto t1 = Clock::now();
    theirs.step();
    const auto t2 = Clock::now();
    oursSeconds += std::chrono::duration<double>(t1 - t0).count();
    theirsSeconds += std::chrono::duration<double>(t2 - t1).count();
    oursSpeed += ours.speed();
    theirsSpeed += theirs.speed();
    benchmark::ClobberMemory();
  }
  const double n = static_cast<double>(state.iterations());
  if (n > 0) {
    state.counters["ours_us"] = oursSeconds / n * 1e6;
    state.counters["bullet_us"] = theirsSeconds / n * 1e6;
    state.counters["ratio"] = theirsSeconds > 0 ? oursSeconds / theirsSeconds : 0.0;
    state.counters["ours_mean_speed"] = oursSpeed / n;
    state.counters["bullet_mean_speed"] = theirsSpeed / n;
    // Judged over at least a few laps (a lap is about 800 steps): the hills
    // speed them up and slow them down on the way round.
    if (n >= 4000 && (std::abs(oursSpeed / n - kSpeed) > 0.05 || std::abs(theirsSpeed / n - kSpeed) > 0.05))
      state.SkipWithError("the two vehicles are not at the same speed");
  }
  state.counters["ours_gyroscopic"] = ours.gyroscopicFlags();
  state.counters["bullet_gyroscopic"] = theirs.gyroscopicFlags();
  if (ours.gyroscopicFlags() != theirs.gyroscopicFlags())
    state.SkipWithError("the two chassis do not carry the same gyroscopic terms");
  check(state, ours, "ours_");
  check(state, theirs, "bullet_");
}
BENCHMARK(BM_VehiclePair)->Unit(benchmark::kMicrosecond);

}  // namespace
