#pragma once

// The proving ground with one vehicle out, for tests that drive it through
// the real scene: keys go to the driving input, the controller feeds the
// wheel colliders, the physics world steps at the fixed step.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "content/Content.h"
#include "content/ProvingGround.h"
#include "content/Vehicles.h"
#include "platform/AudioSource.h"
#include "platform/Input.h"
#include "platform/ParticleSystem.h"
#include "platform/SceneObject.h"
#include "platform/physics/Physics.h"
#include "state/Keys.h"
#include "support/EngineFixture.h"
#include "support/Wheels.h"
#include "vehicle/JsVehicleController.h"

namespace provingtest {

using platform::Key;
using platform::Quat;
using platform::SceneObject;
using platform::Vec3;
using platform::WheelCollider;

constexpr float kDegrees = 3.14159265f / 180.0f;
// The far end of the centre lane: some 300 m of flat ground up to the wall.
const Vec3 kLongRunStart{0, 0, -content::proving::kGroundHalfSize + 40};

// The proving ground with one vehicle out, at a fixed step of `stepHz`.
class ProvingGround {
 public:
  explicit ProvingGround(int vehicle = 0, float stepHz = 50) : rig_(1) {
    content::registerScenes(rig_.engine);
    rig_.settings.setInt(keys::player, vehicle);
    dt_ = 1.0f / stepHz;
    rig_.frameDt = dt_;
    rig_.engine.setFixedDeltaTime(dt_);
    rig_.engine.loadSceneNow(scenes::Proving);
    truck_ = rig_.engine.findObjects("Truck[" + std::to_string(vehicle) + "]").at(0);
    controller_ = truck_->get<JsVehicleController>();
    body_ = truck_->get<platform::RigidBody>();
    wheels_ = {controller_->frontLeftWheel, controller_->frontRightWheel, controller_->rearLeftWheel,
               controller_->rearRightWheel};
    groundOffset_ = restingGroundOffset(vehicleTunings()[static_cast<std::size_t>(vehicle)]);
  }

  // Puts the vehicle with its tyres `clearance` above the ground point
  // `ground`, turned by `euler` (degrees), at rest.
  void place(Vec3 ground, Vec3 euler = Vec3(0), float clearance = 0.02f) {
    const Quat q = platform::quatFromEuler(euler);
    truck_->setRotation(q);
    truck_->setPosition(ground + q * Vec3(0, groundOffset_ + clearance, 0));
    body_->setLinearVelocity(Vec3(0));
    body_->setAngularVelocity(Vec3(0));
  }

  // One frame of one fixed step.
  void step() { rig_.frame(); }
  void run(double seconds, const std::function<void()>& each = {}) { rig_.simulate(seconds, each); }
  void hold(Key k, bool down) { rig_.engine.input().postKey(k, down); }

  float speed() const { return glm::length(body_->linearVelocity()); }
  // Speed along the vehicle's forward axis (negative backwards).
  float forwardSpeed() const { return glm::dot(body_->linearVelocity(), truck_->forward()); }
  float maxAbsRpm() const { return testsupport::maxAbsRpm(wheels_); }
  float maxAbsSlip() const { return testsupport::maxAbsSlip(wheels_); }
  bool dustPlaying() const { return controller_->frontLeftDustParticleSystem->isEmitting(); }
  // The lowest point of any drawn tyre, from the wheel pose.
  float lowestTyre() const {
    float low = 1e9f;
    for (auto* w : wheels_) low = std::min(low, w->worldPose().position.y - w->radius());
    return low;
  }

  platform::Engine& engine() { return rig_.engine; }
  SceneObject& truck() { return *truck_; }
  JsVehicleController& controller() { return *controller_; }
  platform::RigidBody& body() { return *body_; }
  const std::vector<WheelCollider*>& wheels() const { return wheels_; }
  float dt() const { return dt_; }

 private:
  testsupport::EngineRig rig_;
  float dt_ = 0.02f;
  SceneObject* truck_ = nullptr;
  JsVehicleController* controller_ = nullptr;
  platform::RigidBody* body_ = nullptr;
  std::vector<WheelCollider*> wheels_;
  float groundOffset_ = 0;
};

}  // namespace provingtest
