#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Handle.h"

namespace platform {
class SceneObject;
class WheelCollider;
}  // namespace platform

// Catches a vehicle that left the level's ground: once an active vehicle's
// origin is below `floorHeight`, it goes back to the start pose (the world
// pose of `startPose`, or of this object), at rest, and the log says so.
// Checked each fixed step, before the physics step moves the body on.
class GroundBounds : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(GroundBounds)

 public:
  std::vector<platform::SceneObject*> vehicles;  // watched; inactive ones are skipped
  platform::SceneObject* startPose = nullptr;    // if not wired, this object
  float floorHeight = -10;                       // world y, m
  std::string levelName = "level";               // names the level in the log line

  // Puts `vehicle` at the start pose with no motion: the body still and its
  // wheels stopped.
  void putBackAtStart(platform::SceneObject& vehicle);

  void onFixedStep() override;

 private:
  // Wheels held by the stopping brake for one step, with the brake they had.
  std::vector<std::pair<platform::Handle<platform::WheelCollider>, float>> stoppedWheels_;
};
