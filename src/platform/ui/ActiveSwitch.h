#pragma once

#include "platform/Behaviour.h"

namespace platform {

// Shows and hides its own object from a button: a panel's close button
// binds "Hide", an open button elsewhere binds "Show" (of the panel's switch).
// With hideAfter above 0 the object also hides itself that many seconds of
// game time after each time it is shown (a banner).
class ActiveSwitch : public Behaviour {
  OFFROAD_BEHAVIOUR(ActiveSwitch)

 public:
  float hideAfter = 0;  // s of game time; 0: stays until hidden

  void Show();
  void Hide();
  void Toggle();

  void onEnable() override;
};

}  // namespace platform
