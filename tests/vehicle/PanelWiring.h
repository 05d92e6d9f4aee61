#pragma once

#include <vector>

#include "vehicle/JSCustomButton.h"
#include "vehicle/JSInputController.h"

namespace vehicletest {

// Wires up to nine buttons into the input controller in its field order:
// accelerate, reverse, left, right, brake, headlights, siren, signals, extra.
inline void wirePanel(JSInputController& in, const std::vector<JSCustomButton*>& buttons) {
  JSCustomButton* JSInputController::*const fields[] = {
      &JSInputController::accelerateButton, &JSInputController::revButton,
      &JSInputController::leftButton,       &JSInputController::rightButton,
      &JSInputController::brakeButton,      &JSInputController::headLightsButton,
      &JSInputController::sirenButton,      &JSInputController::signalLightsButton,
      &JSInputController::extraLightsButton};
  for (std::size_t i = 0; i < buttons.size() && i < std::size(fields); ++i) in.*fields[i] = buttons[i];
}

}  // namespace vehicletest
