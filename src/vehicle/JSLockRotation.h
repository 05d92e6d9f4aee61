#pragma once

#include "platform/Behaviour.h"
#include "platform/Math.h"

namespace platform {
class SceneObject;
}  // namespace platform

// Keeps its object a fixed distance from `wheel` along the wheel's forward
// axis (the distance is the object's starting local z) without touching the
// object's rotation.
class JSLockRotation : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(JSLockRotation)

 public:
  platform::SceneObject* wheel = nullptr;  // the object followed; required

  void onStart() override;
  void onUpdate() override;

 private:
  platform::Vec3 initialPosition{0};  // own local position at start; only z is used
};
