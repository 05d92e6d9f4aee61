#include "level/GroundBounds.h"

#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/WheelCollider.h"

OFFROAD_HANDLERS(GroundBounds, )

namespace {

// A brake far beyond any wheel's spin: a braked wheel locks within the step,
// in the air as on the ground, so its spin is gone after one step.
constexpr float kStoppingBrake = 1e9f;

void collectWheels(platform::SceneObject& o, std::vector<platform::WheelCollider*>& out) {
  if (auto* wheel = o.get<platform::WheelCollider>()) out.push_back(wheel);
  for (const auto& child : o.children()) collectWheels(*child, out);
}

}  // namespace

void GroundBounds::onFixedStep() {
  // The stopping brake has had its step: the wheels get their own brake back,
  // unless something set another since.
  for (auto& [wheel, brake] : stoppedWheels_)
    if (platform::WheelCollider* w = wheel.get(); w && w->brakeTorque() == kStoppingBrake) w->setBrakeTorque(brake);
  stoppedWheels_.clear();

  for (platform::SceneObject* vehicle : vehicles)
    if (vehicle && vehicle->activeInHierarchy() && vehicle->position().y < floorHeight) {
      log().info(levelName + ": " + vehicle->name() + " fell off, back to the start");
      putBackAtStart(*vehicle);
    }
}

void GroundBounds::putBackAtStart(platform::SceneObject& vehicle) {
  const platform::SceneObject& start = startPose ? *startPose : object();
  vehicle.setPosition(start.position());
  vehicle.setRotation(start.rotation());
  if (auto* body = vehicle.get<platform::RigidBody>()) {
    body->setLinearVelocity(platform::Vec3(0));
    body->setAngularVelocity(platform::Vec3(0));
  }
  std::vector<platform::WheelCollider*> wheels;
  collectWheels(vehicle, wheels);
  for (platform::WheelCollider* w : wheels) {
    stoppedWheels_.emplace_back(w, w->brakeTorque());
    w->setBrakeTorque(kStoppingBrake);
  }
}
