#pragma once

#include "platform/Behaviour.h"

namespace platform {
class AudioListener;
class Camera;
}  // namespace platform

class JSInputController;

// Cycles through the input controller's camera list, keeping one camera and
// its audio listener enabled.
class JSCameraSwitcher : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(JSCameraSwitcher)

 public:
  JSInputController* inputController = nullptr;  // its `cameras` list is the cycle; required

  // Moves to the next camera of the list (bound to a UI control).
  void SwitchCamera();

  void onStart() override;

  int currentIndexForTests() const { return currentIndex; }

 private:
  platform::Camera* currentCamera = nullptr;
  platform::AudioListener* currentAudioListener = nullptr;
  int currentIndex = 0;
};
