#pragma once

#include <vector>

#include "platform/Behaviour.h"

namespace platform {
class SceneObject;
}  // namespace platform

// Brings the vehicle chosen in the garage into the level: activates it and
// moves it onto this object's world position and rotation (the start pose).
class SpawnTruck : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(SpawnTruck)

 public:
  // The vehicles, inactive, in the garage's order: entry k is "player" = k.
  std::vector<platform::SceneObject*> Truck;

  void onCreate() override;
};
