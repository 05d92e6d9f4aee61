#pragma once

#include "platform/Behaviour.h"
#include "platform/Math.h"

// Spins its object steadily about an axis of the object's own.
class JSObjectRotator : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(JSObjectRotator)

 public:
  platform::Vec3 rotationAxis{0, 1, 0};  // in the object's local coordinates
  float rotationSpeed = 10;              // degrees per second of scaled time

  void onUpdate() override;
};
