/*
 * Turns its object by rotationSpeed times frame time, whatever the frame rate.
 */
#include "vehicle/JSObjectRotator.h"

#include "platform/SceneObject.h"
#include "platform/Time.h"

OFFROAD_HANDLERS(JSObjectRotator, )

void JSObjectRotator::onUpdate() {
  object().rotate(rotationAxis, rotationSpeed * time().deltaTime, true);
}
