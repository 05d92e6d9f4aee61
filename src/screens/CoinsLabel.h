#pragma once

#include "platform/Behaviour.h"

// Keeps a coin label on its object current: whenever the label is shown (its
// page opened, the scene started with it in view) the object's Text shows the
// balance "coins", so a balance changed on another page (a purchase, a coin
// offer's payment, a coin unlock) is never shown stale. Changes made while
// the label is in view are set by the behaviour that makes them (or Show()).
class CoinsLabel : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(CoinsLabel)

 public:
  // Sets the object's Text to the balance; a label without a Text is skipped.
  void Show();

  void onEnable() override;
};
