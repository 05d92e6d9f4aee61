#pragma once

#include <limits>

#include "platform/Math.h"

namespace platform {

class Collider;
class RigidBody;
class SceneObject;

// A position and a rotation in world space.
struct Pose {
  Vec3 position{0};
  Quat rotation{1, 0, 0, 0};

  bool operator==(const Pose& other) const = default;
};

// Whether a query sees trigger colliders.
enum class QueryTriggers { Ignore, Collide };

// The local axis a capsule or a cylinder runs along.
enum class Axis { X, Y, Z };

// The first collider a ray met.
struct RaycastHit {
  Vec3 point{0};       // world
  Vec3 normal{0};      // world, unit, facing the ray's origin side
  float distance = 0;  // m from the ray's origin
  Collider* collider = nullptr;
  SceneObject* object = nullptr;  // the collider's scene object
  RigidBody* body = nullptr;      // the body the collider moves with, if any
};

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The world pose of an object, composed down its parents from local values
// (no matrix inverse; the same inputs always give the same bits).
Pose worldPoseOf(const SceneObject& object);
// The product of the local scales from the root down (rotations ignored).
Vec3 worldScaleOf(const SceneObject& object);

}  // namespace platform
