/*
 * Places its object each frame on the wheel's forward axis, at the local z saved in onStart.
 */
#include "vehicle/JSLockRotation.h"

#include "platform/SceneObject.h"

OFFROAD_HANDLERS(JSLockRotation, )

void JSLockRotation::onStart() {
  initialPosition = object().localPosition();
}

void JSLockRotation::onUpdate() {
  if (!wheel) return;
  object().setPosition(wheel->position() + wheel->forward() * initialPosition.z);
}
