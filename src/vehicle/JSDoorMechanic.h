#pragma once

#include "platform/Behaviour.h"
#include "platform/Input.h"
#include "platform/Math.h"
#include "platform/Routine.h"

namespace platform {
class AudioSource;
}  // namespace platform

// Swings the object it sits on open and closed about the up axis when its
// key goes down, with an optional sound for each way.
class JSDoorMechanic : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(JSDoorMechanic)

 public:
  float angle = 90;  // degrees added to the yaw when open
  float speed = 90;  // the swing fraction grows by speed x frame time: a swing lasts 1 / speed seconds
  platform::Key toggleKey = platform::Key::Space;
  platform::AudioSource* openSound = nullptr;   // optional
  platform::AudioSource* closeSound = nullptr;  // optional

 private:
  bool isOpen = false;
  platform::Quat closedRotation{1, 0, 0, 0};  // local rotation at start
  platform::Vec3 initialRotation{0};          // world Euler angles (degrees) at start

 public:
  // Swings the local rotation from one rotation to the other, one step a frame.
  platform::Routine RotateDoor(platform::Quat startRotation, platform::Quat targetRotation);
  // Plays the source's own clip once, overlapping what it plays; nothing without a source.
  void PlaySound(platform::AudioSource* sound);

  void onStart() override;
  void onUpdate() override;

  bool isOpenForTests() const { return isOpen; }
};
