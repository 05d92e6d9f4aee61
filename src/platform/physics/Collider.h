#pragma once

#include <cstdint>
#include <memory>

#include "platform/Behaviour.h"
#include "platform/Math.h"
#include "platform/physics/PhysicsTypes.h"

class btCollisionObject;
class btCollisionShape;

namespace platform {

class PhysicsWorld;
class RigidBody;

// A collision shape on a scene object. With a rigid body on the object or on
// one of its parents the collider moves with that body (the body's shape is
// the compound of all its solid colliders); without one it is static. A
// trigger reports contacts but never pushes anything.
//
// The collider is in the physics world while it is enabled and its object is
// active; a collider under a disabled or inactive body stays out with it.
// Setters take effect at the next physics step. Sizes are scaled by the
// object's world scale when the shape is built.
class Collider : public Behaviour {
 public:
  ~Collider() override;

  bool isTrigger() const { return trigger_; }
  void setTrigger(bool trigger);
  // Offset of the shape from the object's origin, in object coordinates.
  const Vec3& center() const { return center_; }
  void setCenter(const Vec3& local);
  // Coulomb friction coefficient for body contacts (multiplied with the other's).
  float friction() const { return friction_; }
  void setFriction(float coefficient);
  // Bounciness, 0 (none) to 1.
  float restitution() const { return restitution_; }
  void setRestitution(float restitution);

  // The body this collider is part of while it is in the world, else null.
  RigidBody* attachedBody() const { return body_; }
  bool inWorld() const { return placement_ != Placement::None; }
  // A number fixed when the collider first joins a world; contacts are
  // reported in its order.
  std::uint64_t serial() const { return serial_; }
  // The Bullet object carrying this collider (its own, or its body's), null
  // when out of the world.
  const btCollisionObject* collisionObject() const;

  void onEnable() override;
  void onDisable() override;

 protected:
  Collider();
  // The Bullet shape for the given world scale, in the collider's own frame
  // (origin at the object's origin plus center()).
  virtual std::unique_ptr<btCollisionShape> makeShape(const Vec3& scale) const = 0;
  // m³ at that scale: spreads a body's mass over its colliders.
  virtual float volume(const Vec3& scale) const = 0;
  // Where the Bullet shape's origin sits in the collider's frame (a heightfield
  // is centred on its bounds).
  virtual Vec3 shapeOrigin(const Vec3& /*scale*/) const { return Vec3(0); }
  // Concave shapes (terrain) only collide as static colliders.
  virtual bool concave() const { return false; }
  // Shape parameters changed: rebuilt at the next physics step.
  void changed();

 private:
  friend class PhysicsWorld;
  friend class RigidBody;
  enum class Placement { None, Own, Child };

  bool trigger_ = false;
  Vec3 center_{0};
  float friction_ = 0.6f;
  float restitution_ = 0;

  // World bookkeeping.
  PhysicsWorld* world_ = nullptr;
  std::uint64_t serial_ = 0;
  Placement placement_ = Placement::None;
  RigidBody* body_ = nullptr;
  std::unique_ptr<btCollisionShape> shape_;
  std::unique_ptr<btCollisionObject> own_;  // static or trigger object
  Pose ownPose_;                            // the pose last given to own_
  // The transform clock when ownPose_ was worked out: while the object and
  // its parents have not moved since, ownPose_ holds.
  std::uint64_t poseClock_ = 0;
  std::uint64_t joinOrder_ = 0;  // rises in the order of the world's list
  bool queued_ = false;          // waits for the next sync
  Pose childPose_;               // relative to the body's object, while a child
  Vec3 builtScale_{1};
  bool dirty_ = true;
  bool reportedConcave_ = false;
};

// The first collider on an object (null when there is none).
Collider* colliderOn(const SceneObject& object);

}  // namespace platform
