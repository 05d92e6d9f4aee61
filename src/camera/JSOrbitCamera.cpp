#include "camera/JSOrbitCamera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"

OFFROAD_HANDLERS(JSOrbitCamera, )

namespace {

constexpr float kMinPitch = 5;
constexpr float kMaxPitch = 90;
// cos 89 degrees: nearer vertical than this the heading is read from the right axis.
constexpr float kNearVerticalCos = 0.0175f;

// The signed difference target - current taken the short way round, in [-180, 180).
float deltaAngle(float current, float target) {
  float d = std::fmod(target - current, 360.0f);
  if (d >= 180.0f) d -= 360.0f;
  if (d < -180.0f) d += 360.0f;
  return d;
}

// Exact solution of a critically damped spring over dt, with natural
// frequency 2 / smoothTime; `velocity` carries the spring's state.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  const float omega = 2.0f / std::max(smoothTime, 1e-4f);
  const float offset = current - target;
  const float decay = std::exp(-omega * dt);
  const float k = velocity + omega * offset;
  const float next = target + (offset + k * dt) * decay;
  velocity = (velocity - omega * k * dt) * decay;
  return next;
}

// Smoothing of an angle that takes the shorter way around the circle.
float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float dt) {
  return smoothDamp(current, current + deltaAngle(current, target), velocity, smoothTime, dt);
}

}  // namespace

bool JSOrbitCamera::insideMiddleArea(platform::Vec2 point) const {
  const platform::Vec2 screen = engine().screenSize();
  const float p = middleAreaPercentage;
  const float left = (screen.x - p * screen.x) * 0.5f;
  const float bottom = (screen.y - p * screen.y) * 0.5f;
  const float width = p * screen.x;
  const float height = p * screen.y;
  return left <= point.x && point.x < left + width && bottom <= point.y && point.y < bottom + height;
}

float JSOrbitCamera::shownHeading(const platform::Vec3& euler) const {
  // Within a degree of vertical the forward axis barely leaves the vertical
  // and its heading drowns in rounding; the right axis stays level and says
  // where the camera heads.
  if (std::abs(std::cos(glm::radians(euler.x))) > kNearVerticalCos) return euler.y;
  const platform::Vec3 right = object().right();
  return glm::degrees(std::atan2(-right.z, right.x));
}

void JSOrbitCamera::onStart() {
  if (distance == 0 && target) distance = glm::length(object().position() - target->position());
}

void JSOrbitCamera::onUpdate() {
  if (!target) return;
  const platform::Input& in = input();
  const float dt = time().deltaTime;

  // Pointer drag inside the central area turns the camera.
  if (insideMiddleArea(in.mousePosition()) && in.mouseButton(0)) {
    yaw += rotationSpeed * in.axis("Mouse X");
    pitch = std::clamp(pitch - rotationSpeed * in.axis("Mouse Y"), kMinPitch, kMaxPitch);
  }

  const std::vector<platform::Touch>& touches = in.touches();
  if (touches.size() == 2) {
    const platform::Touch& t0 = touches[0];
    const platform::Touch& t1 = touches[1];
    if (insideMiddleArea(t0.position) && insideMiddleArea(t1.position) && t0.phase == platform::TouchPhase::Moved &&
        t1.phase == platform::TouchPhase::Moved) {
      // Pinch: fingers moving apart back the camera away.
      const float before = glm::length((t0.position - t0.deltaPosition) - (t1.position - t1.deltaPosition));
      const float now = glm::length(t0.position - t1.position);
      const float change = (now - before) * zoomSpeed * dt;
      if (change != 0) requestZoom(distance + change);
      // The fingers' average movement turns the camera.
      yaw += rotationSpeed * (t0.deltaPosition.x + t1.deltaPosition.x) * 0.5f;
      pitch =
          std::clamp(pitch - rotationSpeed * (t0.deltaPosition.y + t1.deltaPosition.y) * 0.5f, kMinPitch, kMaxPitch);
    }
  } else {
    // The wheel step is not scaled by the frame's duration.
    const float wheel = in.axis("Mouse ScrollWheel");
    if (wheel != 0) requestZoom(distance - wheel * zoomSpeed);
  }

  // Shown heading and tilt follow their goals from the current orientation.
  const platform::Vec3 euler = object().eulerAngles();
  const float heading = smoothDampAngle(shownHeading(euler), yaw, rotationVelocityX, rotationSmoothTime, dt);
  const float tilt = smoothDampAngle(euler.x, pitch, rotationVelocityY, rotationSmoothTime, dt);

  const platform::Quat rotation = platform::quatFromEuler({tilt, heading, 0});
  const platform::Vec3 focus = target->position();
  object().setPosition(focus - rotation * platform::Vec3(0, 0, distance));
  // The camera's own up as the hint: unlike world up it never lines up with
  // the view, so looking straight down keeps the heading.
  object().lookAt(focus, rotation * platform::kUp);
}

void JSOrbitCamera::requestZoom(float z) {
  const float goal = std::clamp(z, minZoom, maxZoom);
  if (zoomRoutine) stopRoutine(zoomRoutine);
  zoomRoutine = startRoutine(ZoomToTarget(goal));
}

platform::Routine JSOrbitCamera::ZoomToTarget(float targetZoom) {
  const float startZoom = distance;
  const float startTime = static_cast<float>(time().time);
  while (static_cast<float>(time().time) < startTime + zoomTime) {
    distance = std::lerp(startZoom, targetZoom, (static_cast<float>(time().time) - startTime) / zoomTime);
    co_await platform::nextFrame();
  }
  distance = targetZoom;
}
