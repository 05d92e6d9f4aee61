#pragma once

#include <array>

#include "level/GhostRecord.h"
#include "platform/Behaviour.h"

namespace platform {
class SceneObject;
}  // namespace platform

// Records the run of the vehicle it sits on: every physics step, before the
// step, the body's world pose and the four wheel meshes' poses on the body
// (as the player sees them), until stop() or ghost::kMaxFrames steps. The
// mission rules stop it at the finish and keep what it holds with a new best.
//
// The scene wires: wheels (the wheel meshes the vehicle controller poses, in
// its order) and vehicle (the vehicle's index in the garage's order).
class GhostRecorder : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(GhostRecorder)

 public:
  std::array<platform::SceneObject*, ghost::kWheelCount> wheels{};
  int vehicle = 0;

  void onFixedStep() override;

  // Ends the recording; the steps recorded stay.
  void stop() { stopped_ = true; }
  bool stopped() const { return stopped_; }
  const ghost::Record& record() const { return record_; }

 private:
  ghost::Record record_;
  bool stopped_ = false;
};
