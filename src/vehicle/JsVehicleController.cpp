#include "vehicle/JsVehicleController.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/AudioSource.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/ParticleSystem.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/WheelCollider.h"
#include "vehicle/JSCustomButton.h"
#include "vehicle/JSInputController.h"

OFFROAD_HANDLERS(JsVehicleController, )

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

float lerpClamped(float a, float b, float t) {
  return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

}  // namespace

void JsVehicleController::onStart() {
  rb = object().get<platform::RigidBody>();
  mobileInputController = engine().findFirst<JSInputController>();
  startRoutine(DelayedEngineSound());
}

platform::Routine JsVehicleController::DelayedEngineSound() {
  while (!hasStartedMoving) co_await platform::nextFrame();
  co_await platform::waitSeconds(2);
  if (engineAudioSource) engineAudioSource->play();
}

float JsVehicleController::wheelSpeed() const {
  if (!frontLeftWheel) return 0;
  // π, not 2π: the wheel speed the gearbox, the pitch and the start sound use.
  return kPi * frontLeftWheel->radius() * frontLeftWheel->rpm() * 60.0f / 1000.0f;
}

void JsVehicleController::onUpdate() {
  if (platform::SceneObject* marker = centerOfMassObject.get(); marker && rb)
    rb->setCenterOfMass(object().inverseTransformPoint(marker->position()));

  UpdateWheelPoses();

  const bool braking =
      input().key(platform::Key::Space) || (mobileInputController && mobileInputController->brakeButton &&
                                            mobileInputController->brakeButton->IsButtonPressed());
  for (platform::WheelCollider* wheel : wheelCollidersBrake)
    if (wheel) wheel->setBrakeTorque(braking ? brakeForce : 0.0f);
}

void JsVehicleController::onFixedStep() {
  // 1. Throttle and steer from the driving input (none without a controller).
  const float v = mobileInputController ? mobileInputController->GetVerticalInput() * motorForce : 0.0f;
  const float st = mobileInputController ? mobileInputController->GetHorizontalInput() * maxSteerAngle : 0.0f;

  // 2. The front-left wheel drives the gearbox.
  const float rpm = frontLeftWheel ? frontLeftWheel->rpm() : 0.0f;
  const float s = wheelSpeed();

  // 3. Gearbox: at most one change a step.
  if (!gearRatios.empty()) {
    const int gears = static_cast<int>(gearRatios.size());
    const int index = std::clamp(currentGear - 1, 0, gears - 1);
    if (rpm * gearRatios[static_cast<std::size_t>(index)] > shiftThreshold && currentGear < gears)
      currentGear += 1;
    else if (s < stopSpeedThreshold && currentGear > 1)
      currentGear -= 1;
  }

  // 4. Torque through the (possibly new) gear; front always, rear with 4x4.
  float torque = 0;
  if (!gearRatios.empty()) {
    const int index = std::clamp(currentGear - 1, 0, static_cast<int>(gearRatios.size()) - 1);
    torque = v * gearRatios[static_cast<std::size_t>(index)];
  }
  if (frontLeftWheel) frontLeftWheel->setMotorTorque(torque);
  if (frontRightWheel) frontRightWheel->setMotorTorque(torque);
  if (rearLeftWheel) rearLeftWheel->setMotorTorque(enable4x4 ? torque : 0.0f);
  if (rearRightWheel) rearRightWheel->setMotorTorque(enable4x4 ? torque : 0.0f);

  // 5. Only the front wheels steer.
  if (frontLeftWheel) frontLeftWheel->setSteerAngle(st);
  if (frontRightWheel) frontRightWheel->setSteerAngle(st);

  // 6.
  UpdateWheelPoses();

  // 7. – 10. Dust from slip, drift, or locked wheels skidding.
  const float u = rb ? glm::length(rb->linearVelocity()) : 0.0f;
  const platform::WheelCollider* wheels[] = {frontLeftWheel, frontRightWheel, rearLeftWheel, rearRightWheel};
  bool slipping = false, drifting = false, brakingWheel = false;
  for (const platform::WheelCollider* w : wheels) {
    const bool a = IsWheelSlipping(w), b = IsWheelDrifting(w), c = IsWheelBraking(w);
    slipping = slipping || a;
    drifting = drifting || b;
    brakingWheel = brakingWheel || c;
  }
  const bool dustOn = slipping || drifting || (u > 0.1f && brakingWheel);
  SetDustParticleSystemState(frontLeftDustParticleSystem, dustOn);
  SetDustParticleSystemState(frontRightDustParticleSystem, dustOn);
  SetDustParticleSystemState(rearLeftDustParticleSystem, dustOn);
  SetDustParticleSystemState(rearRightDustParticleSystem, dustOn);

  // 11. Engine pitch follows the wheel speed, from the first step on.
  const float dt = time().delta();
  if (engineAudioSource) {
    const float target = (s >= -0.1f && s <= 0.1f) ? 0.5f : lerpClamped(0.5f, 2.0f, std::abs(s) / 100.0f);
    engineAudioSource->pitch = lerpClamped(engineAudioSource->pitch, target, 5.0f * dt);
  }

  // 12. The first forward roll starts the engine.
  if (s > 0.1f && !hasStartedMoving) {
    if (engineStartAudioSource) engineStartAudioSource->play();
    hasStartedMoving = true;
  }
}

void JsVehicleController::UpdateWheelPoses() {
  UpdateWheelPose(frontLeftWheel, frontLeftWheelTransform, false);
  UpdateWheelPose(frontRightWheel, frontRightWheelTransform, true);
  UpdateWheelPose(rearLeftWheel, rearLeftWheelTransform, false);
  UpdateWheelPose(rearRightWheel, rearRightWheelTransform, true);
}

void JsVehicleController::UpdateWheelPose(platform::WheelCollider* collider, platform::SceneObject* transform,
                                          bool flip) {
  if (!collider || !transform) return;
  const platform::Pose pose = collider->worldPose();
  platform::Quat rotation = pose.rotation;
  // The right-hand meshes face outwards: half a turn about the wheel's up axis.
  if (flip) rotation = rotation * glm::angleAxis(kPi, platform::Vec3(0, 1, 0));
  transform->setPosition(pose.position);
  transform->setRotation(rotation);
}

bool JsVehicleController::IsWheelSlipping(const platform::WheelCollider* wheel) const {
  if (!wheel) return false;
  const auto hit = wheel->groundHit();
  return hit && hit->sidewaysSlip > 0.1f;  // signed: a negative slip never counts
}

bool JsVehicleController::IsWheelDrifting(const platform::WheelCollider* wheel) const {
  if (!wheel) return false;
  const auto hit = wheel->groundHit();
  return hit && hit->forwardSlip > 0.1f;
}

bool JsVehicleController::IsWheelBraking(const platform::WheelCollider* wheel) const {
  return wheel && wheel->isGrounded() && std::abs(wheel->rpm()) < 1.0f && wheel->brakeTorque() > 0.0f;
}

void JsVehicleController::SetDustParticleSystemState(platform::ParticleSystem* dustParticleSystem, bool shouldPlay) {
  if (!dustParticleSystem) return;
  // Emission, not the live particles: a stopped effect whose dust still
  // hangs in the air starts again as soon as the wheels slip again.
  if (shouldPlay && !dustParticleSystem->isEmitting())
    dustParticleSystem->play(true);
  else if (!shouldPlay && dustParticleSystem->isEmitting())
    dustParticleSystem->stop(true);
}
