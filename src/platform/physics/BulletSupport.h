#pragma once

// Conversions between glm and Bullet, and the collision groups the world uses.
// Internal to the physics layer.

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <utility>

#include "platform/Math.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/TerrainShape.h"

namespace platform {
class Collider;
}

namespace platform::physics_detail {

inline btVector3 toBt(const Vec3& v) {
  return {v.x, v.y, v.z};
}
inline Vec3 toGlm(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
inline btQuaternion toBt(const Quat& q) {
  return {q.x, q.y, q.z, q.w};
}
inline Quat toGlm(const btQuaternion& q) {
  return {q.w(), q.x(), q.y(), q.z()};
}
inline btTransform toBt(const Pose& p) {
  return btTransform(toBt(p.rotation), toBt(p.position));
}
inline Pose toPose(const btTransform& t) {
  return {toGlm(t.getOrigin()), glm::normalize(toGlm(t.getRotation()))};
}

// Collision groups. Static colliders never test against each other, nor
// against kinematic bodies; triggers test against everything that moves.
// Queries (rays, wheel casts) carry their own group, which every mask lets in.
enum Group : int {
  kStatic = 1,
  kDynamic = 2,
  kKinematic = 4,
  kStaticTrigger = 8,
  kBodyTrigger = 16,
  kQuery = 32,
};
inline constexpr int kSolidGroups = kStatic | kDynamic | kKinematic;
inline constexpr int kTriggerGroups = kStaticTrigger | kBodyTrigger;

inline int maskFor(int group) {
  switch (group) {
    case kStatic:
      return kDynamic | kBodyTrigger | kQuery;
    case kStaticTrigger:
      return kDynamic | kKinematic | kBodyTrigger | kQuery;
    case kDynamic:
      return kStatic | kStaticTrigger | kDynamic | kKinematic | kBodyTrigger | kQuery;
    case kKinematic:
      return kDynamic | kStaticTrigger | kBodyTrigger | kQuery;
    case kBodyTrigger:
      return kStatic | kStaticTrigger | kDynamic | kKinematic | kBodyTrigger | kQuery;
    default:
      return 0;
  }
}

}  // namespace platform::physics_detail

namespace platform::physics_detail {

// Where a ray from `from` to `to` enters a box (half extents `half`, placed at
// `box`): the fraction along the ray and the face's normal. Bullet's own ray
// test against boxes is iterative and its error grows with the box's size (a
// few millimetres on a 400 m ground), which a suspension feels.
inline bool rayIntoBox(const btTransform& box, const btVector3& half, const btVector3& from, const btVector3& to,
                       btScalar& fraction, btVector3& normal) {
  const btTransform inv = box.inverse();
  const btVector3 a = inv * from, d = inv * to - a;
  btScalar enter = 0, leave = 1;
  int axis = -1;
  btScalar side = 0;
  for (int k = 0; k < 3; ++k) {
    if (btFabs(d[k]) < btScalar(1e-12)) {
      if (a[k] < -half[k] || a[k] > half[k]) return false;
      continue;
    }
    btScalar t1 = (-half[k] - a[k]) / d[k], t2 = (half[k] - a[k]) / d[k];
    btScalar s = -1;
    if (t1 > t2) {
      std::swap(t1, t2);
      s = 1;
    }
    if (t1 > enter) {
      enter = t1;
      axis = k;
      side = s;
    }
    leave = std::min(leave, t2);
    if (enter > leave) return false;
  }
  if (axis < 0) return false;  // starts inside
  btVector3 local(0, 0, 0);
  local[axis] = side;
  fraction = enter;
  normal = box.getBasis() * local;
  return true;
}

// The nearest hit of a ray, with the compound child it hit; `self` is skipped.
// Boxes (alone or as compound children) are tested here exactly rather than
// by Bullet's iterative test, which on a large box misses now and then and
// is off by millimetres otherwise.
struct FirstRayHit : btCollisionWorld::RayResultCallback {
  FirstRayHit(const btVector3& from, const btVector3& to, int mask, const btCollisionObject* self = nullptr)
      : from_(from), to_(to), self_(self) {
    m_collisionFilterGroup = kQuery;
    m_collisionFilterMask = mask;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (self_ && proxy->m_clientObject == self_) return false;
    if (!RayResultCallback::needsCollision(proxy)) return false;
    const auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const btCollisionShape* shape = co->getCollisionShape();
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
      testBox(co, -1, co->getWorldTransform(), shape);
      return false;
    }
    if (shape->getShapeType() == TERRAIN_SHAPE_PROXYTYPE && shape->getUserIndex() == TerrainShape::kMarker)
      return !testTerrain(co, static_cast<const TerrainShape*>(shape));
    if (!shape->isCompound()) return true;
    const auto* compound = static_cast<const btCompoundShape*>(shape);
    bool others = false;
    for (int i = 0; i < compound->getNumChildShapes(); ++i) {
      const btCollisionShape* child = compound->getChildShape(i);
      if (child->getShapeType() == BOX_SHAPE_PROXYTYPE)
        testBox(co, i, co->getWorldTransform() * compound->getChildTransform(i), child);
      else
        others = true;
    }
    return others;  // Bullet tests the rest (and the boxes again, see below)
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    const btCollisionShape* shape = r.m_collisionObject->getCollisionShape();
    if (shape->isCompound()) {
      const auto* compound = static_cast<const btCompoundShape*>(shape);
      if (index >= 0 && index < compound->getNumChildShapes() &&
          compound->getChildShape(index)->getShapeType() == BOX_SHAPE_PROXYTYPE)
        return m_closestHitFraction;  // already done exactly
    }
    if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    normal = normalInWorldSpace ? r.m_hitNormalLocal
                                : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    child = index;
    return r.m_hitFraction;
  }
  btVector3 point() const { return from_.lerp(to_, m_closestHitFraction); }

  mutable btVector3 normal{0, 1, 0};
  mutable int child = -1;

 private:
  void testBox(const btCollisionObject* co, int index, const btTransform& at, const btCollisionShape* box) const {
    btScalar f;
    btVector3 n;
    if (!rayIntoBox(at, static_cast<const btBoxShape*>(box)->getHalfExtentsWithMargin(), from_, to_, f, n)) return;
    if (f >= m_closestHitFraction) return;
    auto* self = const_cast<FirstRayHit*>(this);
    self->m_closestHitFraction = f;
    self->m_collisionObject = co;
    normal = n;
    child = index;
  }

  // The grid under a short ray, read directly; false when it is Bullet's to walk.
  bool testTerrain(const btCollisionObject* co, const TerrainShape* terrain) const {
    const btTransform& at = co->getWorldTransform();
    // A terrain is nearly always placed unturned: then the shape's
    // coordinates are the world's less its origin, to the bit.
    const bool unturned = at.getBasis() == btMatrix3x3::getIdentity();
    const btTransform inv = unturned ? btTransform::getIdentity() : at.inverse();
    const btVector3 from = unturned ? from_ - at.getOrigin() : inv * from_;
    const btVector3 to = unturned ? to_ - at.getOrigin() : inv * to_;
    btScalar f;
    btVector3 n;
    bool handled = false;
    if (!terrain->raycast(from, to, m_closestHitFraction, f, n, handled)) return handled;
    auto* self = const_cast<FirstRayHit*>(this);
    self->m_closestHitFraction = f;
    self->m_collisionObject = co;
    normal = unturned ? n : at.getBasis() * n;
    child = -1;
    return true;
  }

  btVector3 from_, to_;
  const btCollisionObject* self_;
};

// The nearest hit of a swept sphere (or other convex shape), `self` skipped.
struct FirstSweepHit : btCollisionWorld::ConvexResultCallback {
  FirstSweepHit(int mask, const btCollisionObject* self) : self_(self) {
    m_collisionFilterGroup = kQuery;
    m_collisionFilterMask = mask;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (self_ && proxy->m_clientObject == self_) return false;
    return ConvexResultCallback::needsCollision(proxy);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    object = r.m_hitCollisionObject;
    point = r.m_hitPointLocal;
    normal = normalInWorldSpace ? r.m_hitNormalLocal
                                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return r.m_hitFraction;
  }

  const btCollisionObject* object = nullptr;
  btVector3 point{0, 0, 0};
  btVector3 normal{0, 1, 0};
  int child = -1;

 private:
  const btCollisionObject* self_;
};

// What a Bullet object's user pointer holds (its user index tells).
enum UserKind : int { kUserNone = 0, kUserBody = 1, kUserCollider = 2 };

// The collider a Bullet object carries (childIndex: the compound child, as
// Bullet reports it in contact points and ray results; out of range, the
// first), null for an object of no collider.
inline Collider* colliderOf(const btCollisionObject* object, int childIndex) {
  if (!object || object->getUserIndex() == kUserNone) return nullptr;
  const btCollisionShape* shape = object->getCollisionShape();
  if (!shape) return nullptr;
  if (shape->isCompound()) {
    const auto* compound = static_cast<const btCompoundShape*>(shape);
    const int n = compound->getNumChildShapes();
    if (n == 0) return nullptr;
    if (childIndex < 0 || childIndex >= n) childIndex = 0;
    return static_cast<Collider*>(compound->getChildShape(childIndex)->getUserPointer());
  }
  return static_cast<Collider*>(shape->getUserPointer());
}

}  // namespace platform::physics_detail
