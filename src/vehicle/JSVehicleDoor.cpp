#include "vehicle/JSVehicleDoor.h"

#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/SceneObject.h"
#include "platform/physics/Physics.h"

OFFROAD_HANDLERS(JSVehicleDoor, )

namespace {

// Where the pointer is: the first finger on a touch screen, else the mouse.
platform::Vec2 pointerPosition(const platform::Input& in) {
  if (in.touchCount() > 0) return in.touches().front().position;
  return in.mousePosition();
}

}  // namespace

void JSVehicleDoor::onCreate() {
  if (!doorAnimator) doorAnimator = object().get<platform::Animator>();
  // The door keeps its modelled pose until first used.
  if (doorAnimator) doorAnimator->setEnabled(false);
}

void JSVehicleDoor::onColliderPointerDown() {
  if (!IsClickOnDoor()) return;
  if (doorAnimator) doorAnimator->setEnabled(true);
  isOpen = !isOpen;
  if (doorAnimator) doorAnimator->setBool("IsOpen", isOpen);
  platform::AudioSource* sound = isOpen ? openSound : closeSound;
  if (sound) sound->play();
}

bool JSVehicleDoor::IsClickOnDoor() {
  platform::Camera* camera = platform::Camera::main(engine());
  platform::Collider* own = platform::colliderOn(object());
  if (!camera || !own) return false;
  const platform::Ray ray = camera->screenPointToRay(pointerPosition(input()));
  const auto hit = platform::raycast(engine(), ray.origin, ray.direction, platform::kInfinity);
  return hit && hit->collider == own;
}
