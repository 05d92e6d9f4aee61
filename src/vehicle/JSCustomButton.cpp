/*
 * Turns pointer events into two separate flags: the press follows down and up, while a click is
 * held until it is read.
 */
#include "vehicle/JSCustomButton.h"

OFFROAD_HANDLERS(JSCustomButton, )

bool JSCustomButton::IsButtonPressed() const {
  return isButtonPressed;
}

bool JSCustomButton::IsButtonReleased() const {
  return !isButtonPressed;
}

bool JSCustomButton::IsButtonClicked() {
  if (!isButtonClicked) return false;
  // Cleared on reading, so one click answers true to one caller only.
  isButtonClicked = false;
  return true;
}

void JSCustomButton::onPointerDown(const platform::PointerEvent&) {
  isButtonPressed = true;
}

void JSCustomButton::onPointerUp(const platform::PointerEvent&) {
  isButtonPressed = false;
}

void JSCustomButton::onPointerClick(const platform::PointerEvent&) {
  isButtonClicked = true;
}
