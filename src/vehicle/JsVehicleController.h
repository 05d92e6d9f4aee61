#pragma once

#include <vector>

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Routine.h"

namespace platform {
class AudioSource;
class ParticleSystem;
class RigidBody;
class SceneObject;
class WheelCollider;
}  // namespace platform

class JSInputController;

// Makes a four-wheeled vehicle drivable: turns the driving input into motor
// torque through an automatic gearbox, steer angle and brake torque on the
// four wheel colliders; poses the wheel meshes, raises dust from wheel slip,
// bends the engine pitch with the wheel speed and starts the engine sound the
// first time the vehicle rolls forward.
class JsVehicleController : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(JsVehicleController)

 public:
  float motorForce = 50;     // N·m per unit of throttle, before the gear ratio
  float maxSteerAngle = 30;  // degrees at full steering input

  platform::WheelCollider* frontLeftWheel = nullptr;
  platform::WheelCollider* frontRightWheel = nullptr;
  platform::WheelCollider* rearLeftWheel = nullptr;
  platform::WheelCollider* rearRightWheel = nullptr;

  platform::SceneObject* frontLeftWheelTransform = nullptr;
  platform::SceneObject* frontRightWheelTransform = nullptr;
  platform::SceneObject* rearLeftWheelTransform = nullptr;
  platform::SceneObject* rearRightWheelTransform = nullptr;

  // Optional marker of the centre of mass; may be destroyed while it runs.
  platform::Handle<platform::SceneObject> centerOfMassObject;

 private:
  platform::RigidBody* rb = nullptr;

 public:
  std::vector<platform::WheelCollider*> wheelCollidersBrake;
  float brakeForce = 500;  // N·m on each listed wheel while braking

  std::vector<float> gearRatios;  // gear 1 first
  float shiftThreshold = 5000;    // up-shift on front-left rpm × ratio

 private:
  int currentGear = 1;

 public:
  bool enable4x4 = false;

 private:
  float stopSpeedThreshold = 1;  // wheel speed below which the gearbox shifts down

 public:
  platform::ParticleSystem* frontLeftDustParticleSystem = nullptr;
  platform::ParticleSystem* frontRightDustParticleSystem = nullptr;
  platform::ParticleSystem* rearLeftDustParticleSystem = nullptr;
  platform::ParticleSystem* rearRightDustParticleSystem = nullptr;

 private:
  JSInputController* mobileInputController = nullptr;

 public:
  platform::AudioSource* engineAudioSource = nullptr;
  platform::AudioSource* engineStartAudioSource = nullptr;

 private:
  bool hasStartedMoving = false;

 public:
  platform::Routine DelayedEngineSound();
  void UpdateWheelPoses();
  void UpdateWheelPose(platform::WheelCollider* collider, platform::SceneObject* transform, bool flip);
  bool IsWheelSlipping(const platform::WheelCollider* wheel) const;
  bool IsWheelDrifting(const platform::WheelCollider* wheel) const;
  bool IsWheelBraking(const platform::WheelCollider* wheel) const;
  void SetDustParticleSystemState(platform::ParticleSystem* dustParticleSystem, bool shouldPlay);

  // Read-outs for tests, tools and the dashboard.
  int gear() const { return currentGear; }
  bool startedMoving() const { return hasStartedMoving; }
  // Front-left wheel speed as the gearbox sees it: π × r × rpm × 60 / 1000.
  float wheelSpeed() const;

  void onStart() override;
  void onUpdate() override;
  void onFixedStep() override;
};
