#include <btBulletDynamicsCommon.h>

#include "platform/physics/BulletSupport.h"
#include "platform/physics/Physics.h"

// Fast bodies: Bullet's own motion clamping takes convex shapes only, so a
// body with continuous collision that moved far in a step has its colliders
// swept along the motion and is stopped at the first thing they meet.

namespace platform {

using namespace physics_detail;

namespace {

// The first solid object a swept shape of `self` meets, skipping what `self`
// already touches (that contact is the solver's business).
struct SweepForBody : FirstSweepHit {
  SweepForBody(const btCollisionObject* self, btOverlappingPairCache* pairs)
      : FirstSweepHit(kSolidGroups, self), self_(self), pairs_(pairs) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!FirstSweepHit::needsCollision(proxy)) return false;
    const btBroadphasePair* pair =
        pairs_->findPair(const_cast<btBroadphaseProxy*>(self_->getBroadphaseHandle()), proxy);
    if (pair && pair->m_algorithm) {
      btManifoldArray manifolds;
      pair->m_algorithm->getAllContactManifolds(manifolds);
      for (int i = 0; i < manifolds.size(); ++i)
        if (manifolds[i]->getNumContacts() > 0) return false;
    }
    return true;
  }

 private:
  const btCollisionObject* self_;
  btOverlappingPairCache* pairs_;
};

}  // namespace

void PhysicsWorld::clampFastBodies() {
  for (RigidBody* b : bodies_) {
    if (!b->rb_ || b->kinematic_ || b->ccdRadius_ <= 0 || !b->rb_->isActive()) continue;
    btRigidBody& rb = *b->rb_;
    const btTransform end = rb.getWorldTransform();
    const btVector3 from = toBt(b->ccdStart_);
    const btVector3 motion = end.getOrigin() - from;
    if (motion.length2() <= b->ccdRadius_ * b->ccdRadius_) continue;
    // Moved further than a quarter of its thinnest size this step: sweep each
    // solid collider along the motion and stop the body where the first one
    // meets something, without the velocity into it (an inelastic stop).
    // The stop counts as a contact this step.
    const btTransform start(toBt(b->ccdStartRotation_), from);
    float best = 1;
    Collider* mine = nullptr;
    Collider* theirs = nullptr;
    btVector3 point(0, 0, 0), normal(0, 0, 0);
    for (int i = 0; i < b->compound_->getNumChildShapes(); ++i) {
      const btCollisionShape* shape = b->compound_->getChildShape(i);
      if (!shape->isConvex()) continue;
      const btTransform& child = b->compound_->getChildTransform(i);
      SweepForBody cb(&rb, broadphase_->getOverlappingPairCache());
      cb.m_closestHitFraction = best;
      world_->convexSweepTest(static_cast<const btConvexShape*>(shape), start * child, end * child, cb, 0);
      if (!cb.object || cb.m_closestHitFraction >= best) continue;
      best = cb.m_closestHitFraction;
      mine = static_cast<Collider*>(shape->getUserPointer());
      theirs = colliderOf(cb.object, cb.child);
      point = cb.point;
      normal = cb.normal;
    }
    if (best >= 1) continue;
    btTransform t(start.getRotation().slerp(end.getRotation(), best), from + motion * best);
    rb.setWorldTransform(t);
    rb.setInterpolationWorldTransform(t);
    rb.updateInertiaTensor();
    if (normal.length2() > 0) {
      normal.normalize();
      if (normal.dot(motion) > 0) normal = -normal;
      const btVector3 v = rb.getLinearVelocity();
      const float into = v.dot(normal);
      if (into < 0) rb.setLinearVelocity(v - normal * into);
    }
    world_->updateSingleAabb(&rb);
    if (mine && theirs) sweptContacts_.push_back({mine, theirs, toGlm(point), toGlm(normal)});
  }
}

}  // namespace platform
