/*
 * Polls the frame's input and turns each new press into a ray cast whose hit object's behaviours
 * get the hook. Mouse and touch presses share one path, from picking to delivery. The set of
 * fingers already down carries over between frames, so a held finger presses once.
 */
#include "platform/physics/ColliderPointer.h"

#include <vector>

#include "platform/Camera.h"
#include "platform/Events.h"
#include "platform/SceneObject.h"
#include "platform/physics/Physics.h"

namespace platform {

SceneObject* ColliderPointerDispatcher::pick(Vec2 screenPoint) const {
  Camera* camera = Camera::main(engine_);
  if (!camera) return nullptr;
  const Ray ray = camera->screenPointToRay(screenPoint);
  const auto hit = raycast(engine_, ray.origin, ray.direction, kInfinity);
  return hit ? hit->object : nullptr;
}

void ColliderPointerDispatcher::pressAt(int pointerId, Vec2 screenPoint) {
  SceneObject* target = pick(screenPoint);
  if (!target) return;
  const PointerEvent press{pointerId, screenPoint, screenPoint, target};
  // Taken first: a hook may add or remove components.
  std::vector<Handle<Behaviour>> receivers;
  for (const auto& c : target->components())
    if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->isActiveAndEnabled()) receivers.emplace_back(b);
  // Each handle is resolved and checked again here, since an earlier receiver's hook may have
  // removed or disabled a later one.
  for (auto& h : receivers)
    if (Behaviour* b = h.get(); b && b->isActiveAndEnabled())
      engine_.guarded(*b, "onColliderPointerDown", [b, &press] { b->onColliderPointerDown(press); });
}

void ColliderPointerDispatcher::process() {
  const Input& in = engine_.input();
  if (in.mouseButtonDown(0)) pressAt(-1, in.mousePosition());
  // A copy: hooks may post input while this runs.
  const std::vector<Touch> touches = in.touches();
  std::set<int> present;
  for (const Touch& t : touches) {
    present.insert(t.fingerId);
    const bool delivered = fingersDown_.count(t.fingerId) > 0;
    switch (t.phase) {
      case TouchPhase::Began:
        // Recorded even if the ray hits nothing, so lifting the finger is not taken for a new
        // press.
        fingersDown_.insert(t.fingerId);
        pressAt(t.fingerId, t.position);
        break;
      case TouchPhase::Ended:
        // Down and up within one frame: a tap we never saw begin.
        if (!delivered) pressAt(t.fingerId, t.position);
        fingersDown_.erase(t.fingerId);
        break;
      case TouchPhase::Canceled:
        fingersDown_.erase(t.fingerId);
        break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary:
        break;
    }
  }
  // Forgets fingers gone from the input without an end: with 1 and 2 held and only 2 listed, 1 is
  // dropped. Otherwise a later one-frame tap reusing id 1 would count as delivered.
  for (auto it = fingersDown_.begin(); it != fingersDown_.end();)
    it = present.count(*it) ? std::next(it) : fingersDown_.erase(it);
}

}  // namespace platform
