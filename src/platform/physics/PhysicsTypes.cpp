/*
 * Climbs an object's parent chain, folding each ancestor's local values into a world pose or
 * scale.
 */
#include "platform/physics/PhysicsTypes.h"

#include "platform/SceneObject.h"

namespace platform {

Pose worldPoseOf(const SceneObject& object) {
  Pose p{object.localPosition(), object.localRotation()};
  for (const SceneObject* parent = object.parent(); parent; parent = parent->parent()) {
    // Scale, rotate, then shift: an unturned parent at x 5 with scale 2 takes x 1 to 7.
    p.position = parent->localPosition() + parent->localRotation() * (parent->localScale() * p.position);
    p.rotation = parent->localRotation() * p.rotation;
  }
  // Rounding in the chained products can pull the length away from 1.
  p.rotation = glm::normalize(p.rotation);
  return p;
}

Vec3 worldScaleOf(const SceneObject& object) {
  Vec3 s = object.localScale();
  // Multiplied axis by axis; without a parent the local scale stands.
  for (const SceneObject* parent = object.parent(); parent; parent = parent->parent()) s *= parent->localScale();
  return s;
}

}  // namespace platform
