#include "vehicle/JSInputController.h"

#include "platform/Input.h"
#include "platform/Math.h"
#include "platform/Time.h"
#include "vehicle/JSCustomButton.h"

OFFROAD_HANDLERS(JSInputController, )

namespace {

// A button that is not wired counts as not pressed.
bool pressed(const JSCustomButton* button) {
  return button && button->IsButtonPressed();
}

}  // namespace

float JSInputController::GetVerticalInput() const {
  return verticalInput;
}

float JSInputController::GetHorizontalInput() const {
  return horizontalInput;
}

void JSInputController::onUpdate() {
  using platform::Key;
  const platform::Input& in = input();

  // Throttle has no smoothing; forward wins over reverse.
  verticalInput = 0;
  if (in.key(Key::W) || pressed(accelerateButton))
    verticalInput = 1;
  else if (in.key(Key::S) || pressed(revButton))
    verticalInput = -1;

  // Steering moves towards its target at steerSpeed; left wins over right.
  float target = 0;
  if (in.key(Key::A) || pressed(leftButton))
    target = -1;
  else if (in.key(Key::D) || pressed(rightButton))
    target = 1;
  horizontalInput = platform::moveTowards(horizontalInput, target, steerSpeed * time().deltaTime);
}
