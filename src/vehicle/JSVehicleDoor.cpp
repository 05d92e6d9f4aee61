/*
 * A press on the door's collider goes through a ray test and, if it passes, flips isOpen, which
 * feeds the animator and picks the sound. The animator found or wired at creation stays disabled
 * until the first accepted press. A missing animator or sound is skipped, and the flag flips all
 * the same.
 */
#include "vehicle/JSVehicleDoor.h"

#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Events.h"
#include "platform/SceneObject.h"
#include "platform/physics/Physics.h"

OFFROAD_HANDLERS(JSVehicleDoor, )

void JSVehicleDoor::onCreate() {
  if (!doorAnimator) doorAnimator = object().get<platform::Animator>();
  // The door keeps its modelled pose until first used.
  if (doorAnimator) doorAnimator->setEnabled(false);
}

void JSVehicleDoor::onColliderPointerDown(const platform::PointerEvent& press) {
  // The pointer that went down on the door, whatever other fingers hold.
  if (!IsClickOnDoor(press.position)) return;
  if (doorAnimator) doorAnimator->setEnabled(true);
  isOpen = !isOpen;
  if (doorAnimator) doorAnimator->setBool("IsOpen", isOpen);
  platform::AudioSource* sound = isOpen ? openSound : closeSound;
  if (sound) sound->play();
}

bool JSVehicleDoor::IsClickOnDoor(platform::Vec2 screenPoint) {
  platform::Camera* camera = platform::Camera::main(engine());
  platform::Collider* own = platform::colliderOn(object());
  if (!camera || !own) return false;
  const platform::Ray ray = camera->screenPointToRay(screenPoint);
  const auto hit = platform::raycast(engine(), ray.origin, ray.direction, platform::kInfinity);
  // A collider nearer to the camera takes the first hit, so a door behind something else ignores
  // the press.
  return hit && hit->collider == own;
}
