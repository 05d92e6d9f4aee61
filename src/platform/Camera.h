#pragma once

#include <vector>

#include "platform/AudioListener.h"
#include "platform/Behaviour.h"
#include "platform/Math.h"
#include "platform/Ray.h"

namespace platform {

// A perspective camera on a scene object: it looks along the object's forward
// axis (+z) with the object's up (+y); the object's scale is ignored. The
// enabled cameras draw in order of depth, the highest last (on top).
//
// Screen points are in pixels with the origin at the bottom-left corner and y
// up, like the input's mouse and touch positions and the UI's rectangles.
class Camera : public Behaviour {
  OFFROAD_CLASS(Camera)

 public:
  // The tag that marks the main camera.
  static constexpr const char* kMainCameraTag = "MainCamera";

  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClip = 0.3f;      // metres
  float farClip = 1000.0f;    // metres
  int depth = 0;              // higher draws later (on top)

  // World to camera space: +x right, +y up, +z forward (the view direction).
  Mat4 viewMatrix() const;
  // Camera space to clip space for a screen of `screen` pixels (depth -1 at
  // the near plane, +1 at the far one).
  Mat4 projectionMatrix(Vec2 screen) const;
  // For the engine's current screen size.
  Mat4 projectionMatrix() const;
  float aspect(Vec2 screen) const;

  // The ray from the near plane through a screen point (pixels, bottom-left
  // origin), in world space, with a unit direction.
  Ray screenPointToRay(Vec2 screenPoint, Vec2 screen) const;
  Ray screenPointToRay(Vec2 screenPoint) const;
  // A world point on the screen: x, y in pixels (bottom-left origin), z its
  // depth in metres along the view direction (negative: behind the camera).
  Vec3 worldToScreen(const Vec3& world, Vec2 screen) const;
  Vec3 worldToScreen(const Vec3& world) const;

  // The first enabled camera on an active object tagged "MainCamera", else
  // the first enabled camera on an active object (hierarchy order), else nullptr.
  static Camera* main(const Engine& engine);
  // Every enabled camera on an active object, in drawing order: ascending
  // depth, ties in hierarchy order.
  static std::vector<Camera*> drawOrder(const Engine& engine);
};

}  // namespace platform
