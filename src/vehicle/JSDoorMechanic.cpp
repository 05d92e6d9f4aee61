#include "vehicle/JSDoorMechanic.h"

#include "platform/AudioSource.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"

OFFROAD_HANDLERS(JSDoorMechanic, )

namespace {

// Normalised linear interpolation between rotations, the fraction clamped to
// 0 ... 1, along the shorter way round.
platform::Quat nlerp(const platform::Quat& a, platform::Quat b, float t) {
  t = platform::clamp01(t);
  if (glm::dot(a, b) < 0) b = -b;
  const platform::Quat q(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
  return glm::normalize(q);
}

}  // namespace

void JSDoorMechanic::onStart() {
  closedRotation = object().localRotation();
  initialRotation = object().eulerAngles();
}

void JSDoorMechanic::onUpdate() {
  if (!input().keyDown(toggleKey)) return;
  isOpen = !isOpen;
  stopAllRoutines();  // a swing in progress halts where it is
  const platform::Quat from = object().localRotation();
  if (isOpen) {
    // Built from the world angles read at start, applied as a local rotation.
    const platform::Quat to =
        platform::quatFromEuler({initialRotation.x, initialRotation.y + angle, initialRotation.z});
    startRoutine(RotateDoor(from, to));
    PlaySound(openSound);
  } else {
    startRoutine(RotateDoor(from, closedRotation));
    PlaySound(closeSound);
  }
}

platform::Routine JSDoorMechanic::RotateDoor(platform::Quat startRotation, platform::Quat targetRotation) {
  float t = 0;
  for (;;) {
    t += time().deltaTime * speed;
    object().setLocalRotation(nlerp(startRotation, targetRotation, t));
    co_await platform::nextFrame();
    if (!(t < 1)) co_return;
  }
}

void JSDoorMechanic::PlaySound(platform::AudioSource* sound) {
  if (sound) sound->playOneShot(sound->clip);
}
