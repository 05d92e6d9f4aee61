#pragma once

#include <vector>

#include "platform/Behaviour.h"
#include "platform/Math.h"

namespace platform {
class SceneObject;
}  // namespace platform

// The chase camera: every fixed step a damped spring in the horizontal plane
// pulls the camera towards `offset` in the vehicle's frame, the height snaps
// to the vehicle's plus offset.y, and the camera looks at the vehicle.
class JSFollowCamera : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(JSFollowCamera)

 public:
  platform::SceneObject* target = nullptr;  // the vehicle; set from `Truck` before the first frame
  platform::Vec3 offset{0};                 // goal point in the vehicle's local coordinates
  float horizontalSpringConstant = 0.5f;    // k, per second squared
  float horizontalDampingConstant = 0.3f;   // d, per second

 private:
  platform::Vec3 velocity{0};  // horizontal; y stays 0

 public:
  // The level's vehicles, indexed by the stored "player" choice.
  std::vector<platform::SceneObject*> Truck;

  void onStart() override;
  void onFixedStep() override;

  platform::Vec3 velocityForTests() const { return velocity; }
};
