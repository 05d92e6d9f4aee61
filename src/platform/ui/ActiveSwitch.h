#pragma once

#include "platform/Behaviour.h"

namespace platform {

// Shows and hides its own object from a button: a panel's close button
// binds "Hide", an open button elsewhere binds "Show" (of the panel's switch).
class ActiveSwitch : public Behaviour {
  OFFROAD_BEHAVIOUR(ActiveSwitch)

 public:
  void Show();
  void Hide();
  void Toggle();
};

}  // namespace platform
