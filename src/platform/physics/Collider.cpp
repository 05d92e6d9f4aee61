/*
 * Keeps a collider's settings and passes changes on to the physics world it has joined, which it
 * enters on enabling and leaves on disabling or destruction.
 */
#include "platform/physics/Collider.h"

#include <btBulletDynamicsCommon.h>

#include "platform/SceneObject.h"
#include "platform/physics/Physics.h"

namespace platform {

Collider::Collider() = default;

Collider::~Collider() {
  if (world_) world_->remove(*this);
}

void Collider::onEnable() {
  PhysicsWorld::of(engine()).add(*this);
}

void Collider::onDisable() {
  if (world_) world_->remove(*this);
}

void Collider::changed() {
  // Set even outside a world, so a change made while disabled is not lost.
  dirty_ = true;
  if (world_) world_->changed(*this);
}

void Collider::setTrigger(bool trigger) {
  if (trigger_ == trigger) return;
  trigger_ = trigger;
  changed();
}

void Collider::setCenter(const Vec3& local) {
  if (center_ == local) return;
  center_ = local;
  changed();
}

void Collider::setFriction(float coefficient) {
  // Negative values become 0, with no upper limit; unlike setTrigger and setCenter, an equal value
  // still counts as a change.
  friction_ = coefficient < 0 ? 0 : coefficient;
  changed();
}

void Collider::setRestitution(float restitution) {
  restitution_ = restitution < 0 ? 0 : (restitution > 1 ? 1 : restitution);
  changed();
}

const btCollisionObject* Collider::collisionObject() const {
  switch (placement_) {
    case Placement::Own:
      return own_.get();
    case Placement::Child:
      // A child has no Bullet object of its own; its body's object stands in.
      return body_ ? body_->bullet() : nullptr;
    case Placement::None:
      break;
  }
  return nullptr;
}

Collider* colliderOn(const SceneObject& object) {
  return object.get<Collider>();
}

}  // namespace platform
