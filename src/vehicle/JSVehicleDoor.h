#pragma once

#include "platform/Behaviour.h"
#include "platform/Math.h"

namespace platform {
class Animator;
class AudioSource;
}  // namespace platform

// Opens and closes a door through its animator's "IsOpen" parameter when the
// player taps or clicks the door itself, confirmed by a ray from the main
// camera whose first hit must be the door's own collider.
class JSVehicleDoor : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(JSVehicleDoor)

 public:
  platform::Animator* doorAnimator = nullptr;  // if not wired, the one on this object
  platform::AudioSource* openSound = nullptr;
  platform::AudioSource* closeSound = nullptr;

 private:
  bool isOpen = false;

 public:
  // Whether a screen point (pixels, origin bottom-left) is on this door: the
  // main camera's ray through it first hits this object's collider.
  bool IsClickOnDoor(platform::Vec2 screenPoint);

  void onCreate() override;
  void onColliderPointerDown(const platform::PointerEvent& press) override;

  bool isOpenForTests() const { return isOpen; }
};
