#pragma once

#include <vector>

#include "platform/Behaviour.h"

namespace platform {
class Camera;
}  // namespace platform

class JSCustomButton;

// The driving panel's one input behaviour: merges the touch buttons with the
// W, S, A, D keys into a throttle value and a smoothed steering value every
// frame, and holds the other buttons and the camera list for the behaviours
// that use them.
class JSInputController : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(JSInputController)

 public:
  // The nine panel buttons, wired in the scene; all required.
  JSCustomButton* accelerateButton = nullptr;
  JSCustomButton* revButton = nullptr;
  JSCustomButton* leftButton = nullptr;
  JSCustomButton* rightButton = nullptr;
  JSCustomButton* brakeButton = nullptr;
  JSCustomButton* headLightsButton = nullptr;
  JSCustomButton* sirenButton = nullptr;
  JSCustomButton* signalLightsButton = nullptr;
  JSCustomButton* extraLightsButton = nullptr;

  // Units per second at which the steering value moves towards its target.
  float steerSpeed = 2;

 private:
  float verticalInput = 0;    // throttle of this frame: -1, 0 or +1
  float horizontalInput = 0;  // smoothed steering, -1 (left) ... +1 (right)

 public:
  // The cameras the camera switcher cycles through; only held here.
  std::vector<platform::Camera*> cameras;

  float GetVerticalInput() const;
  float GetHorizontalInput() const;

  void onUpdate() override;
};
