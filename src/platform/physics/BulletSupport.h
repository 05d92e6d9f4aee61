#pragma once

// Conversions between glm and Bullet, and the collision groups the world uses.
// Internal to the physics layer.

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <utility>

#include "platform/Math.h"
#include "platform/physics/PhysicsTypes.h"

namespace platform::physics_detail {

inline btVector3 toBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline Vec3 toGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat toGlm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }
inline btTransform toBt(const Pose& p) { return btTransform(toBt(p.rotation), toBt(p.position)); }
inline Pose toPose(const btTransform& t) { return {toGlm(t.getOrigin()), glm::normalize(toGlm(t.getRotation()))}; }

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
    case kStatic: return kDynamic | kBodyTrigger | kQuery;
    case kStaticTrigger: return kDynamic | kKinematic | kBodyTrigger | kQuery;
    case kDynamic: return kStatic | kStaticTrigger | kDynamic | kKinematic | kBodyTrigger | kQuery;
    case kKinematic: return kDynamic | kStaticTrigger | kBodyTrigger | kQuery;
    case kBodyTrigger: return kStatic | kStaticTrigger | kDynamic | kKinematic | kBodyTrigger | kQuery;
    default: return 0;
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
struct FirstRayHit : btCollisionWorld::RayResultCallback {
  FirstRayHit(const btVector3& from, const btVector3& to, int mask, const btCollisionObject* self = nullptr)
      : from_(from), to_(to), self_(self) {
    m_collisionFilterGroup = kQuery;
    m_collisionFilterMask = mask;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (self_ && proxy->m_clientObject == self_) return false;
    return RayResultCallback::needsCollision(proxy);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
    btScalar fraction = r.m_hitFraction;
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    // Boxes, alone or as a compound's child: the exact answer.
    const btCollisionShape* shape = r.m_collisionObject->getCollisionShape();
    btTransform at = r.m_collisionObject->getWorldTransform();
    if (shape->isCompound()) {
      const auto* compound = static_cast<const btCompoundShape*>(shape);
      if (index >= 0 && index < compound->getNumChildShapes()) {
        at = at * compound->getChildTransform(index);
        shape = compound->getChildShape(index);
      }
    }
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
      btScalar exact;
      btVector3 exactNormal;
      if (rayIntoBox(at, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), from_, to_, exact,
                     exactNormal)) {
        fraction = exact;
        n = exactNormal;
      }
    }
    if (fraction > m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = fraction;
    m_collisionObject = r.m_collisionObject;
    normal = n;
    child = index;
    return fraction;
  }
  btVector3 point() const { return from_.lerp(to_, m_closestHitFraction); }

  btVector3 normal{0, 1, 0};
  int child = -1;

 private:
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

}  // namespace platform::physics_detail
