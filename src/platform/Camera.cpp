/*
 * Turns a scene object's pose and the lens fields into matrices, and converts between screen
 * pixels and world space. screenPointToRay() and worldToScreen() share the same half-height and
 * aspect arithmetic in opposite directions, so a change to one must be mirrored in the other. The
 * static functions pick cameras from the engine's live list.
 */
#include "platform/Camera.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"
#include "platform/SceneObject.h"

namespace platform {

namespace {

// A zero-sized screen would divide by zero; treat it as one pixel.
Vec2 safeScreen(Vec2 screen) {
  return {std::max(screen.x, 1.0f), std::max(screen.y, 1.0f)};
}
}  // namespace

AudioListener* activeListener(const Engine& engine) {
  return engine.firstLive<AudioListener>();
}

Mat4 Camera::viewMatrix() const {
  // Rotation applies first, then translation; leaving out the object's scale keeps it from
  // distorting the view.
  const Mat4 cameraToWorld = glm::translate(Mat4(1), object().position()) * glm::mat4_cast(object().rotation());
  return glm::inverse(cameraToWorld);
}

float Camera::aspect(Vec2 screen) const {
  const Vec2 s = safeScreen(screen);
  return s.x / s.y;
}

Mat4 Camera::projectionMatrix(Vec2 screen) const {
  return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect(screen), nearClip, farClip);
}

Mat4 Camera::projectionMatrix() const {
  return projectionMatrix(engine().screenSize());
}

Ray Camera::screenPointToRay(Vec2 screenPoint, Vec2 screen) const {
  const Vec2 s = safeScreen(screen);
  // -1 ... 1 across the screen, then onto the plane one metre ahead.
  const Vec2 ndc = screenPoint / s * 2.0f - 1.0f;
  const float halfHeight = std::tan(glm::radians(fieldOfView) * 0.5f);
  // With a 60 degree field and an 800x600 screen, the point (800, 300) is (1, 0) in ndc;
  // halfHeight is 0.577 and the aspect 1.333, so local is (0.770, 0, 1).
  const Vec3 local{ndc.x * halfHeight * aspect(s), ndc.y * halfHeight, 1.0f};
  const Quat rot = object().rotation();
  Ray ray;
  // local.z is 1, so multiplying by nearClip lands exactly on the near plane; normalizing first
  // would fall short of it off-centre.
  ray.origin = object().position() + rot * (local * nearClip);
  ray.direction = glm::normalize(rot * local);
  return ray;
}

Ray Camera::screenPointToRay(Vec2 screenPoint) const {
  return screenPointToRay(screenPoint, engine().screenSize());
}

Vec3 Camera::worldToScreen(const Vec3& world, Vec2 screen) const {
  const Vec2 s = safeScreen(screen);
  const Vec3 local = glm::inverse(object().rotation()) * (world - object().position());
  const float halfHeight = std::tan(glm::radians(fieldOfView) * 0.5f);
  // Points on the camera plane have no projection; keep them finite.
  const float z = std::abs(local.z) < 1e-6f ? (local.z < 0 ? -1e-6f : 1e-6f) : local.z;
  // Behind the camera z is negative, which mirrors x and y, so callers must check the returned
  // depth before using the pixels.
  const Vec2 ndc{local.x / (z * halfHeight * aspect(s)), local.y / (z * halfHeight)};
  const Vec2 pixels = (ndc + 1.0f) * 0.5f * s;
  // Returns the true depth, not the z kept away from 0 for the division.
  return {pixels.x, pixels.y, local.z};
}

Vec3 Camera::worldToScreen(const Vec3& world) const {
  return worldToScreen(world, engine().screenSize());
}

Camera* Camera::main(const Engine& engine) {
  Camera *tagged = nullptr, *first = nullptr;
  engine.forEachLive<Camera>([&](Camera& c) {
    if (!first) first = &c;
    // The first match wins for both pointers, which keeps the choice in hierarchy order.
    if (!tagged && c.object().tag() == kMainCameraTag) tagged = &c;
  });
  return tagged ? tagged : first;
}

std::vector<Camera*> Camera::drawOrder(const Engine& engine) {
  std::vector<Camera*> all;
  engine.forEachLive<Camera>([&](Camera& c) { all.push_back(&c); });
  // The sort must be stable, or cameras of equal depth could swap places.
  std::stable_sort(all.begin(), all.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  return all;
}

}  // namespace platform
