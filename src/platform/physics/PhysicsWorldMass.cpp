#include <btBulletDynamicsCommon.h>

#include <algorithm>

#include "platform/SceneObject.h"
#include "platform/physics/BulletSupport.h"
#include "platform/physics/Physics.h"
#include "platform/physics/WorldDetail.h"

// A body's shape and mass frame: the compound of its colliders about the
// centre of mass, its inertia, and the move of that frame when the mass
// changes.

namespace platform {

using namespace physics_detail;

PhysicsWorld::MassFrame PhysicsWorld::massFrameOf(RigidBody& b, const Pose& bodyPose) {
  const Quat toBody = glm::inverse(bodyPose.rotation);
  MassFrame f;
  // Children relative to the body's object, and their share of the mass.
  auto& kids = f.children;
  float totalVolume = 0;
  for (Collider* c : b.children_) {
    const Vec3 scale = c->builtScale_;
    const Pose p = ownPoseOf(*c, scale, c->shapeOrigin(scale));
    MassFrame::Child k{c, toBody * (p.position - bodyPose.position), glm::normalize(toBody * p.rotation),
                       c->volume(scale)};
    c->childPose_ = {k.position, k.rotation};
    totalVolume += k.volume;
    kids.push_back(k);
  }
  auto massOf = [&](const MassFrame::Child& k) {
    return totalVolume > 0 ? b.mass_ * k.volume / totalVolume : b.mass_ / static_cast<float>(kids.size());
  };

  Vec3& com = f.com;
  if (b.customCom_) {
    com = *b.customCom_;
  } else if (!kids.empty()) {
    for (const MassFrame::Child& k : kids) com += massOf(k) * k.position;
    com /= b.mass_;
  }

  f.inertia = Vec3(0.1f * b.mass_);  // no colliders: a ball of 0.5 m
  if (b.customInertia_) {
    f.inertia = *b.customInertia_;
  } else if (!kids.empty()) {
    // Each child's own inertia turned into the body's axes, moved to the
    // centre of mass; the products of inertia are dropped.
    glm::mat3 sum(0);
    for (const MassFrame::Child& k : kids) {
      const float m = massOf(k);
      btVector3 local;
      k.c->shape_->calculateLocalInertia(m, local);
      const glm::mat3 r = glm::mat3_cast(k.rotation);
      sum += r * glm::mat3(glm::vec3(local.x(), 0, 0), glm::vec3(0, local.y(), 0), glm::vec3(0, 0, local.z())) *
             glm::transpose(r);
      const Vec3 d = k.position - com;
      sum += m * (glm::dot(d, d) * glm::mat3(1) - glm::outerProduct(d, d));
    }
    f.inertia = glm::max(Vec3(sum[0][0], sum[1][1], sum[2][2]), Vec3(1e-4f * b.mass_));
  }
  return f;
}

btTransform PhysicsWorld::takeMassFrame(RigidBody& b, const Pose& bodyPose, const MassFrame& f, btVector3& v,
                                        btVector3& w) {
  // Keep the motion: the centre of mass may have moved within the body.
  const btRigidBody& rb = *b.rb_;
  btTransform t = toBt(bodyPose);
  const btVector3 oldCom = t * toBt(b.com_);
  w = rb.getAngularVelocity();
  t.setOrigin(t * toBt(f.com));
  v = rb.getLinearVelocity() + w.cross(t.getOrigin() - oldCom);
  b.com_ = f.com;
  b.inertia_ = f.inertia;
  return t;
}

void PhysicsWorld::moveMassFrame(RigidBody& b) {
  btRigidBody& rb = *b.rb_;
  const Pose bodyPose = worldPoseOf(b.object());
  const MassFrame f = massFrameOf(b, bodyPose);
  if (static_cast<int>(f.children.size()) != b.compound_->getNumChildShapes()) {
    rebuildShape(b);  // the shape itself changed too
    return;
  }
  const Vec3 shift = f.com - b.com_;  // in the body's axes
  btVector3 v, w;
  const btTransform t = takeMassFrame(b, bodyPose, f, v, w);

  // The shape keeps its place in the world: only its children's offsets from
  // the centre of mass change.
  const int n = b.compound_->getNumChildShapes();
  for (int i = 0; i < n; ++i) {
    const MassFrame::Child& k = f.children[static_cast<std::size_t>(i)];
    b.compound_->updateChildTransform(i, btTransform(toBt(k.rotation), toBt(k.position - f.com)), i + 1 == n);
  }
  // Cached contact points are kept in the body's frame: move them with it so
  // they stay where they touch.
  const btVector3 local = toBt(shift);
  for (int i = 0; i < dispatcher_->getNumManifolds(); ++i) {
    btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    const bool first = m->getBody0() == &rb, second = m->getBody1() == &rb;
    if (!first && !second) continue;
    for (int j = 0; j < m->getNumContacts(); ++j) {
      btManifoldPoint& pt = m->getContactPoint(j);
      if (first) pt.m_localPointA -= local;
      if (second) pt.m_localPointB -= local;
    }
  }

  rb.setMassProps(b.kinematic_ ? 0 : b.mass_, b.kinematic_ ? btVector3(0, 0, 0) : toBt(f.inertia));
  rb.setCenterOfMassTransform(t);
  rb.setInterpolationWorldTransform(t);
  rb.updateInertiaTensor();
  if (!b.kinematic_) {
    rb.setLinearVelocity(v);
    rb.setAngularVelocity(w);
    rb.setInterpolationLinearVelocity(v);
    rb.setInterpolationAngularVelocity(w);
  }
  world_->updateSingleAabb(&rb);
  // Its balance changed: a body at rest may move now.
  if (!b.kinematic_) rb.activate(true);
  b.written_ = bodyPose;
  b.writtenClock_ = SceneObject::transformClock();
  b.massDirty_ = false;
}

void PhysicsWorld::rebuildShape(RigidBody& b) {
  btRigidBody& rb = *b.rb_;
  const Pose bodyPose = worldPoseOf(b.object());
  const MassFrame f = massFrameOf(b, bodyPose);
  const auto& kids = f.children;
  const Vec3 com = f.com, inertia = f.inertia;

  while (b.compound_->getNumChildShapes() > 0)
    b.compound_->removeChildShapeByIndex(b.compound_->getNumChildShapes() - 1);
  for (const MassFrame::Child& k : kids)
    b.compound_->addChildShape(btTransform(toBt(k.rotation), toBt(k.position - com)), k.c->shape_.get());

  btVector3 v, w;
  const btTransform t = takeMassFrame(b, bodyPose, f, v, w);

  // Flags and group: take the body out and put it back, which also drops
  // every cached contact of the old shape.
  world_->removeRigidBody(&rb);
  int flags = rb.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (b.kinematic_) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  rb.setCollisionFlags(flags);
  rb.setMassProps(b.kinematic_ ? 0 : b.mass_, b.kinematic_ ? btVector3(0, 0, 0) : toBt(inertia));
  rb.setCenterOfMassTransform(t);
  rb.setInterpolationWorldTransform(t);
  rb.updateInertiaTensor();
  rb.setLinearVelocity(b.kinematic_ ? btVector3(0, 0, 0) : v);
  rb.setAngularVelocity(b.kinematic_ ? btVector3(0, 0, 0) : w);
  rb.setInterpolationLinearVelocity(rb.getLinearVelocity());
  rb.setInterpolationAngularVelocity(rb.getAngularVelocity());
  rb.setDamping(b.linearDamping_, b.angularDamping_);
  rb.setGravity(b.useGravity_ ? toBt(gravity_) : btVector3(0, 0, 0));
  if (!kids.empty()) {
    rb.setFriction(kids.front().c->friction_);
    rb.setRestitution(kids.front().c->restitution_);
  }
  if (b.ccd_ && !kids.empty()) {
    // Swept when it moves more than a quarter of its thinnest size in a step
    // (Bullet's own motion clamping takes convex shapes only, not compounds).
    btVector3 lo, hi;
    b.compound_->getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 half = (hi - lo) * 0.5f;
    const float r = 0.5f * std::min({half.x(), half.y(), half.z()});
    b.ccdRadius_ = r;
  } else {
    b.ccdRadius_ = 0;
  }
  const int group = b.kinematic_ ? kKinematic : kDynamic;
  world_->addRigidBody(&rb, group, maskFor(group));
  rb.forceActivationState(b.kinematic_ || !b.sleepAllowed_ ? DISABLE_DEACTIVATION : ACTIVE_TAG);
  rb.activate(true);
  b.written_ = bodyPose;
  b.writtenClock_ = SceneObject::transformClock();
  b.shapeDirty_ = false;
  b.flagsDirty_ = false;
  b.massDirty_ = false;
}

}  // namespace platform
