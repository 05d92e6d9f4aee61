#pragma once

#include "platform/Behaviour.h"

// Hides its object `time` seconds (scaled) after the object first became
// active. The timer runs once in the behaviour's life.
class CloseObts : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(CloseObts)

 public:
  int time = 4;  // whole seconds until the object hides itself

  // Deactivates this behaviour's object; reached through the delayed call.
  void func();

  void onStart() override;
};
