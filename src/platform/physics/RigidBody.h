#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Math.h"
#include "platform/physics/PhysicsTypes.h"

class btRigidBody;
class btCompoundShape;

namespace platform {

class Collider;
class PhysicsWorld;
class WheelCollider;

// A simulated body on a scene object. Its shape is the compound of the solid
// colliders on its object and on the objects below it (down to another rigid
// body); triggers below it move with it.
//
// Dynamic bodies move their object after each physics step; setting the
// object's world pose from game code moves the body there (velocity kept).
// Kinematic bodies follow their object and push dynamic ones. The body is in
// the world while it is enabled and its object is active.
//
// Units: kg, m, s; velocities in world space (angular in rad/s).
class RigidBody final : public Behaviour {
  OFFROAD_CLASS(RigidBody)

 public:
  explicit RigidBody(float mass = 1.0f);
  ~RigidBody() override;

  float mass() const { return mass_; }
  void setMass(float kg);

  Vec3 linearVelocity() const;
  void setLinearVelocity(const Vec3& metresPerSecond);
  Vec3 angularVelocity() const;
  void setAngularVelocity(const Vec3& radiansPerSecond);
  // Velocity of a world point fixed to the body.
  Vec3 velocityAt(const Vec3& worldPoint) const;

  // Centre of mass in the object's coordinates: by default the volume-weighted
  // centre of the solid colliders.
  Vec3 centerOfMass() const { return com_; }
  void setCenterOfMass(const Vec3& local);
  void resetCenterOfMass();
  Vec3 worldCenterOfMass() const;
  // Principal moments about the centre of mass along the object's axes
  // (kg·m²); by default from the colliders.
  Vec3 inertiaTensor() const { return inertia_; }
  void setInertiaTensor(const Vec3& kgm2);
  void resetInertiaTensor();

  bool isKinematic() const { return kinematic_; }
  void setKinematic(bool kinematic);
  // Swept collision for fast bodies, so they do not pass through thin walls.
  bool continuousCollision() const { return ccd_; }
  void setContinuousCollision(bool on);
  bool useGravity() const { return useGravity_; }
  void setUseGravity(bool on);
  // Fraction of the velocity lost per second (0 none, 1 all).
  float linearDamping() const { return linearDamping_; }
  float angularDamping() const { return angularDamping_; }
  void setDamping(float linear, float angular);

  // A body at rest falls asleep (costs nothing until something wakes it).
  bool sleepingAllowed() const { return sleepAllowed_; }
  void setSleepingAllowed(bool allowed);
  bool isSleeping() const;
  void sleep();
  void wakeUp();

  // Forces act during the next physics step; impulses change the velocity now.
  void addForce(const Vec3& newtons);
  void addForceAtPosition(const Vec3& newtons, const Vec3& worldPoint);
  void addTorque(const Vec3& newtonMetres);
  void addImpulse(const Vec3& newtonSeconds);
  void addImpulseAtPosition(const Vec3& newtonSeconds, const Vec3& worldPoint);

  // The wheel colliders driving this body, in serial order.
  const std::vector<WheelCollider*>& wheels() const { return wheels_; }
  bool inWorld() const { return rb_ != nullptr; }
  std::uint64_t serial() const { return serial_; }
  btRigidBody* bullet() const { return rb_.get(); }

  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsWorld;
  friend struct WheelSolver;

  float mass_;
  bool kinematic_ = false;
  bool ccd_ = false;
  bool useGravity_ = true;
  bool sleepAllowed_ = true;
  float linearDamping_ = 0;
  float angularDamping_ = 0.05f;
  std::optional<Vec3> customCom_;
  std::optional<Vec3> customInertia_;
  Vec3 com_{0};
  Vec3 inertia_{1};
  // Kept while out of the world, so a body that comes back moves on.
  Vec3 linearVelocity_{0};
  Vec3 angularVelocity_{0};

  // World bookkeeping.
  PhysicsWorld* world_ = nullptr;
  std::uint64_t serial_ = 0;
  std::unique_ptr<btCompoundShape> compound_;
  std::unique_ptr<btRigidBody> rb_;
  std::vector<Collider*> children_;  // compound order
  std::vector<Collider*> triggers_;  // triggers moving with the body
  std::vector<WheelCollider*> wheels_;
  Pose written_;                    // the object's pose as last written or read
  std::uint64_t writtenClock_ = 0;  // the transform clock then
  Vec3 velocityBefore_{0};          // at the start of the step (contact speeds)
  Vec3 spinBefore_{0};
  Vec3 ccdStart_{0};  // centre of mass at the start of the step
  Quat ccdStartRotation_{1, 0, 0, 0};
  float ccdRadius_ = 0;
  bool shapeDirty_ = true;
  bool flagsDirty_ = true;
  bool massDirty_ = false;  // mass, centre of mass or moments

  // Counts the bodies made and destroyed on this thread: the colliders below
  // a new or a gone body may belong to another one.
  static inline thread_local std::uint64_t lifetimes_ = 0;
};

}  // namespace platform
