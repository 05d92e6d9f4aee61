#pragma once

#include <array>

#include "level/GhostRecord.h"
#include "platform/Behaviour.h"

namespace platform {
class SceneObject;
}  // namespace platform

// Plays a recorded run on the object it sits on (the translucent `Ghost`):
// at each physics step it takes the pose the recorded vehicle had after the
// same step, and keeps the last one once the recording ends. It moves
// nothing but its own object and wheels, reads no input and has no collider.
//
// The scene wires: wheels (the ghost's wheel meshes, children of its object,
// in the recorder's order) and gives the recording to play().
class GhostPlayback : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(GhostPlayback)

 public:
  std::array<platform::SceneObject*, ghost::kWheelCount> wheels{};

  // The run to play from the level's first step; poses the ghost at its start.
  void play(ghost::Record record);
  void onFixedStep() override;

  // How many steps have been played.
  std::size_t stepsPlayed() const { return step_; }
  const ghost::Record& record() const { return record_; }

 private:
  void pose(const ghost::Frame& frame);

  ghost::Record record_;
  std::size_t step_ = 0;
};
