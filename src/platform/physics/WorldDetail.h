#pragma once

// Helpers the physics world's units share. Internal to the physics layer.

#include <algorithm>
#include <vector>

#include "platform/SceneObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsTypes.h"

namespace platform::physics_detail {

template <class T>
void eraseOne(std::vector<T*>& list, T* item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end()) list.erase(it);
}

// Where a collider's own Bullet object sits.
inline Pose ownPoseOf(const Collider& c, const Vec3& scale, const Vec3& shapeOrigin) {
  const Pose p = worldPoseOf(c.object());
  return {p.position + p.rotation * (scale * c.center() + shapeOrigin), p.rotation};
}

}  // namespace platform::physics_detail
