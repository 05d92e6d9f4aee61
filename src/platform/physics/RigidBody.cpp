/*
 * Holds a body's settings and hands them to Bullet in two ways. Velocities, damping, sleep and
 * forces go straight to the live btRigidBody, while mass, centre of mass, moments, gravity and the
 * kinematic, sweep and sleep-allowed settings only raise a dirty flag for the world's next sync().
 * Out of the world rb_ is null: velocities are then read from the stored fields, and forces and
 * impulses are dropped.
 */
#include "platform/physics/RigidBody.h"

#include <btBulletDynamicsCommon.h>

#include "platform/SceneObject.h"
#include "platform/physics/BulletSupport.h"
#include "platform/physics/Physics.h"

namespace platform {

using physics_detail::toBt;
using physics_detail::toGlm;

namespace {
// Moves of the centre of mass shorter than this (m) are no change.
constexpr float kCenterOfMassTolerance = 1e-4f;
}  // namespace

// Zero, negative and NaN masses all fail the test and become 1 g. Bullet reads mass 0 as
// immovable, and massFrameOf() divides by the mass.
RigidBody::RigidBody(float mass) : mass_(mass > 0 ? mass : 1e-3f) {
  ++lifetimes_;
}

RigidBody::~RigidBody() {
  // A changed count makes sync() look at every collider again, as those below this body may now
  // belong to another.
  ++lifetimes_;
  if (world_) world_->remove(*this);
}

void RigidBody::onEnable() {
  PhysicsWorld::of(engine()).add(*this);
}

void RigidBody::onDisable() {
  if (world_) world_->remove(*this);
}

void RigidBody::setMass(float kg) {
  const float m = kg > 0 ? kg : 1e-3f;
  if (m == mass_) return;
  mass_ = m;
  massDirty_ = true;
  if (world_) world_->changed(*this);
}

Vec3 RigidBody::linearVelocity() const {
  return rb_ ? toGlm(rb_->getLinearVelocity()) : linearVelocity_;
}

// A kinematic body only stores the value; its motion comes from its object.
void RigidBody::setLinearVelocity(const Vec3& v) {
  linearVelocity_ = v;
  if (rb_ && !kinematic_) {
    rb_->setLinearVelocity(toBt(v));
    // Setting zero does not wake a sleeping body.
    if (v != Vec3(0)) rb_->activate(true);
  }
}

Vec3 RigidBody::angularVelocity() const {
  return rb_ ? toGlm(rb_->getAngularVelocity()) : angularVelocity_;
}

void RigidBody::setAngularVelocity(const Vec3& w) {
  angularVelocity_ = w;
  if (rb_ && !kinematic_) {
    rb_->setAngularVelocity(toBt(w));
    if (w != Vec3(0)) rb_->activate(true);
  }
}

// Adds the spin's share: turning at (0, 2, 0), a point 1 m along x from the centre gains (0, 0,
// -2).
Vec3 RigidBody::velocityAt(const Vec3& worldPoint) const {
  return linearVelocity() + glm::cross(angularVelocity(), worldPoint - worldCenterOfMass());
}

void RigidBody::setCenterOfMass(const Vec3& local) {
  // A marker the centre follows moves by rounding noise from frame to frame:
  // that is no change.
  if (customCom_ && glm::distance(*customCom_, local) < kCenterOfMassTolerance) return;
  // The test above compares with the last accepted value, so a slow drift adds up and gets through
  // in the end.
  customCom_ = local;
  massDirty_ = true;
  if (world_) world_->changed(*this);
}

void RigidBody::resetCenterOfMass() {
  if (!customCom_) return;
  customCom_.reset();
  massDirty_ = true;
  if (world_) world_->changed(*this);
}

Vec3 RigidBody::worldCenterOfMass() const {
  if (rb_) return toGlm(rb_->getCenterOfMassPosition());
  const Pose p = worldPoseOf(object());
  return p.position + p.rotation * com_;
}

void RigidBody::setInertiaTensor(const Vec3& kgm2) {
  // Bullet takes a zero moment as no rotation about that axis, hence the floor.
  customInertia_ = glm::max(kgm2, Vec3(1e-6f));
  massDirty_ = true;
  if (world_) world_->changed(*this);
}

void RigidBody::resetInertiaTensor() {
  customInertia_.reset();
  massDirty_ = true;
  if (world_) world_->changed(*this);
}

void RigidBody::setKinematic(bool kinematic) {
  if (kinematic_ == kinematic) return;
  kinematic_ = kinematic;
  flagsDirty_ = true;
  if (world_) world_->changed(*this);
}

void RigidBody::setContinuousCollision(bool on) {
  if (ccd_ == on) return;
  ccd_ = on;
  // A shape flag, because the sweep radius is worked out in rebuildShape().
  shapeDirty_ = true;
  if (world_) world_->changed(*this);
}

void RigidBody::setUseGravity(bool on) {
  if (useGravity_ == on) return;
  useGravity_ = on;
  flagsDirty_ = true;
  if (world_) world_->changed(*this);
}

void RigidBody::setDamping(float linear, float angular) {
  linearDamping_ = glm::clamp(linear, 0.0f, 1.0f);
  angularDamping_ = glm::clamp(angular, 0.0f, 1.0f);
  if (rb_) rb_->setDamping(linearDamping_, angularDamping_);
}

void RigidBody::setSleepingAllowed(bool allowed) {
  if (sleepAllowed_ == allowed) return;
  sleepAllowed_ = allowed;
  flagsDirty_ = true;
  if (world_) world_->changed(*this);
}

bool RigidBody::isSleeping() const {
  return rb_ && rb_->getActivationState() == ISLAND_SLEEPING;
}

void RigidBody::sleep() {
  // Kinematic and never-sleeping bodies are held in DISABLE_DEACTIVATION, a state that
  // setActivationState() does not leave.
  if (!rb_ || kinematic_ || !sleepAllowed_) return;
  rb_->setLinearVelocity(btVector3(0, 0, 0));
  rb_->setAngularVelocity(btVector3(0, 0, 0));
  rb_->setActivationState(ISLAND_SLEEPING);
}

void RigidBody::wakeUp() {
  if (rb_) rb_->activate(true);
}

void RigidBody::addForce(const Vec3& f) {
  if (!rb_ || kinematic_) return;
  rb_->applyCentralForce(toBt(f));
  rb_->activate();
}

void RigidBody::addForceAtPosition(const Vec3& f, const Vec3& p) {
  if (!rb_ || kinematic_) return;
  // Bullet wants the lever arm from the centre of mass, not the world point.
  rb_->applyForce(toBt(f), toBt(p) - rb_->getCenterOfMassPosition());
  rb_->activate();
}

void RigidBody::addTorque(const Vec3& t) {
  if (!rb_ || kinematic_) return;
  rb_->applyTorque(toBt(t));
  rb_->activate();
}

void RigidBody::addImpulse(const Vec3& j) {
  if (!rb_ || kinematic_) return;
  rb_->applyCentralImpulse(toBt(j));
  rb_->activate();
}

void RigidBody::addImpulseAtPosition(const Vec3& j, const Vec3& p) {
  if (!rb_ || kinematic_) return;
  rb_->applyImpulse(toBt(j), toBt(p) - rb_->getCenterOfMassPosition());
  rb_->activate();
}

}  // namespace platform
