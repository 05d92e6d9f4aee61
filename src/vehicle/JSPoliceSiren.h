#pragma once

#include <vector>

#include "platform/Behaviour.h"

namespace platform {
class AudioSource;
class SceneObject;
}  // namespace platform

class JSInputController;

// A siren sound with red and blue lights that flicker while it sounds;
// switched by the P key or the panel's siren button.
class JSPoliceSiren : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(JSPoliceSiren)

 private:
  bool isSirenOn = false;

 public:
  platform::AudioSource* sirenSound = nullptr;  // looping is set on the source
  std::vector<platform::SceneObject*> redLights;
  std::vector<platform::SceneObject*> blueLights;

 private:
  JSInputController* mobileInputController = nullptr;  // looked up until found

 public:
  // Starts the flicker ticks and the sound while the siren is on, else ends both.
  void ToggleSirenLights();
  void ToggleLightsVisibility(const std::vector<platform::SceneObject*>& lights, bool isEnabled);
  // One flicker tick: each red light changes with probability 0.8, each blue one always.
  void FlickerLights();

  void onUpdate() override;

  bool isSirenOnForTests() const { return isSirenOn; }
};
