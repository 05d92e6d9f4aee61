#pragma once

#include "platform/Math.h"

namespace platform {

class SceneObject;
class Component;

// A UI pointer event: the mouse (pointerId -1) or one finger (its finger id).
struct PointerEvent {
  int pointerId = -1;
  Vec2 position{0};               // screen pixels, origin bottom-left
  Vec2 pressPosition{0};          // where this pointer went down
  SceneObject* target = nullptr;  // the element the event is delivered to
};

// A trigger or collision contact that began in the last physics step.
struct ContactInfo {
  SceneObject* other = nullptr;  // the other object's scene object
  Component* otherCollider = nullptr;
  Vec3 point{0};
  Vec3 normal{0};
  float relativeSpeed = 0;
};

}  // namespace platform
