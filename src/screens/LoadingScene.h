#pragma once

#include "platform/Behaviour.h"

// Leaves the boot scene for "Menu" after a fixed wait.
class LoadingScene : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(LoadingScene)

 public:
  // How long the boot screen stays up, in scaled game time.
  static constexpr double kBootSeconds = 9.9;

  // Loads "Menu"; reached through the delayed call set before the first frame.
  void LoadScene();

  void onStart() override;
};
