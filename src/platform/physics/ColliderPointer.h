#pragma once

#include <set>

#include "platform/Engine.h"
#include "platform/Math.h"

namespace platform {

class SceneObject;

// Turns pointers going down in the 3D view into onColliderPointerDown: each
// press of the left mouse button and each finger put down (a tap that began
// and ended within one frame included) casts a ray from the main camera
// through the pointer, and the enabled behaviours on the object of the first
// collider hit get the hook, with that pointer's id (-1 the mouse) and screen
// point. UI elements do not block it. Runs in the input
// phase, after the UI event system when both are used.
class ColliderPointerDispatcher : public InputPhaseHandler {
 public:
  explicit ColliderPointerDispatcher(Engine& engine) : engine_(engine) {}

  void process() override;
  // The object of the first collider under a screen point (pixels, origin
  // bottom-left) seen from the main camera, or nullptr.
  SceneObject* pick(Vec2 screenPoint) const;

 private:
  void pressAt(int pointerId, Vec2 screenPoint);

  Engine& engine_;
  std::set<int> fingersDown_;  // fingers whose press was delivered
};

}  // namespace platform
