#pragma once

#include "platform/Behaviour.h"

// One touch button of the driving panel: records whether a pointer holds it
// and whether it was clicked since a reader last asked.
class JSCustomButton : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(JSCustomButton)

 public:
  // True from a pointer going down on the element until a pointer-up arrives.
  // One flag for all pointers: the first pointer up clears it.
  bool isButtonPressed = false;
  // Set by a click; cleared only when a reader consumes it.
  bool isButtonClicked = false;

  bool IsButtonPressed() const;
  bool IsButtonReleased() const;
  // Answers whether a click is pending and consumes it.
  bool IsButtonClicked();

  bool handlesPointer() const override { return true; }
  void onPointerDown(const platform::PointerEvent& e) override;
  void onPointerUp(const platform::PointerEvent& e) override;
  void onPointerClick(const platform::PointerEvent& e) override;
};
