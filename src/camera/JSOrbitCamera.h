#pragma once

#include "platform/Behaviour.h"
#include "platform/Math.h"
#include "platform/Routine.h"

namespace platform {
class SceneObject;
}  // namespace platform

// A camera that circles `target`: dragging a pointer or two fingers inside the
// central area of the screen turns it, the mouse wheel or a pinch changes the
// distance (animated by ZoomToTarget). Heading and tilt follow their goals
// with critically damped smoothing.
class JSOrbitCamera : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(JSOrbitCamera)

 public:
  platform::SceneObject* target = nullptr;  // circled and looked at; required
  float rotationSpeed = 5;                  // degrees per pointer-axis unit or per pixel of finger movement
  float rotationSmoothTime = 0.1f;          // seconds
  float zoomSpeed = 10;                     // distance per wheel unit; pinch: per pixel of spacing per second
  float minZoom = 5;
  float maxZoom = 15;
  float zoomTime = 0.5f;  // seconds per zoom animation
  float distance = 0;     // from the target's origin; 0 measures it at start-up

  // The central touch area's share of the screen's width and height (set per object).
  float middleAreaPercentage = 0.3f;

  // Animates `distance` linearly from its current value to `targetZoom` over zoomTime.
  platform::Routine ZoomToTarget(float targetZoom);

  void onStart() override;
  void onUpdate() override;

  float yawForTests() const { return yaw; }
  float pitchForTests() const { return pitch; }
  platform::RoutineHandle zoomRoutineForTests() const { return zoomRoutine; }

 private:
  // Stops the running zoom and starts one towards z clamped to the limits.
  void requestZoom(float z);
  bool insideMiddleArea(platform::Vec2 point) const;
  // The heading the camera shows, from its Euler angles `euler`.
  float shownHeading(const platform::Vec3& euler) const;

  float yaw = 0;     // heading goal, unbounded
  float pitch = 45;  // tilt goal, kept within 5 ... 90
  float rotationVelocityX = 0;
  float rotationVelocityY = 0;
  platform::RoutineHandle zoomRoutine;  // the zoom started last; never cleared
};
