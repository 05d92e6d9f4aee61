#pragma once

#include <cstdint>
#include <optional>

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Math.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/WheelSettings.h"

namespace platform {

class Collider;
class PhysicsWorld;
class RigidBody;

namespace physics_detail {

// What the wheel solver takes from a wheel's settings every step, worked out
// when they change. Internal to the physics layer.
struct WheelConstants {
  float radius = 0;                                  // m, at least 1 mm
  float inertia = 0, invInertia = 0, spinShare = 0;  // I_w, 1 / I_w, r² / I_w
  float rollingPerLoad = 0;                          // c_rr·r
  float invStiffnessF = 0, invStiffnessS = 0;        // 1 / C, lengthwise and sideways
  // tan of the sideways curve's extremum slip: the slip angle is within
  // the extremum while |v_s| ≤ this·max(|v_f|, 0.1 m/s).
  float sideGripRatio = 0;
};
WheelConstants constantsOf(const WheelSettings& settings);

}  // namespace physics_detail

// The ground under a wheel.
struct WheelHit {
  Vec3 point{0};           // world, where the tyre touches
  Vec3 normal{0};          // world, the ground's
  Vec3 forwardDir{0};      // world, the rolling direction in the ground plane
  Vec3 sidewaysDir{0};     // world, the axle direction in the ground plane (wheel's right)
  float force = 0;         // N along the normal (spring, damper and bump stop)
  float forwardSlip = 0;   // (ω·r − v) / max(|v|, 0.1 m/s); positive while driving
  float sidewaysSlip = 0;  // slip angle, rad; positive when the tyre slides to its right
  Collider* collider = nullptr;
  SceneObject* object = nullptr;
};

// A wheel of a rigid body: a suspension, a spinning wheel and a tyre. It sits
// on its own object under the body's object; that object's position is the
// mount, the top of the suspension travel, and its axes are the wheel's
// (x axle, y up, z rolling direction). Torques and the steer angle stay in
// force until set again.
class WheelCollider final : public Behaviour {
  OFFROAD_CLASS(WheelCollider)

 public:
  explicit WheelCollider(const WheelSettings& settings = {});
  ~WheelCollider() override;

  const WheelSettings& settings() const { return settings_; }
  void setSettings(const WheelSettings& settings);

  // --- inputs
  void setMotorTorque(float newtonMetres) { motorTorque_ = newtonMetres; }
  float motorTorque() const { return motorTorque_; }
  // Never reverses the spin; a strong one locks the wheel.
  void setBrakeTorque(float newtonMetres) { brakeTorque_ = newtonMetres < 0 ? 0 : newtonMetres; }
  float brakeTorque() const { return brakeTorque_; }
  // Degrees about the wheel's up axis, positive to the right.
  void setSteerAngle(float degrees) { steerAngle_ = degrees; }
  float steerAngle() const { return steerAngle_; }

  // --- readings
  float radius() const { return settings_.radius; }
  // Spin, signed: positive while rolling forwards.
  float rpm() const;
  float angularVelocity() const { return omega_; }  // rad/s
  bool isGrounded() const { return grounded_; }
  std::optional<WheelHit> groundHit() const;
  // Compression of the suspension from full extension, m.
  float compression() const { return settings_.suspensionDistance - extension_; }
  // The wheel's centre and rotation (spin, steer and suspension travel).
  Pose worldPose() const;
  RigidBody* body() const { return body_; }
  std::uint64_t serial() const { return serial_; }

  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsWorld;
  friend struct WheelSolver;

  WheelSettings settings_;
  float motorTorque_ = 0;
  float brakeTorque_ = 0;
  float steerAngle_ = 0;

  // Runtime state.
  float omega_ = 0;  // rad/s
  float spin_ = 0;   // rad, in [0, 2π)
  float extension_;  // m below the mount
  bool grounded_ = false;
  WheelHit hit_;                            // its sidewaysSlip is taken when read, from the two below
  float sideSpeed_ = 0;                     // m/s along the axle at the contact, after the step
  float slipFloor_ = 1;                     // max(|v_f|, 0.1 m/s)
  physics_detail::WheelConstants derived_;  // of settings_
  Handle<Collider> ground_;
  std::uint64_t groundSerial_ = 0;  // the serial of ground_'s collider, 0 for none
  // Impulses of the last step (N·s), the next step's first guess.
  float normalImpulse_ = 0;
  float forwardImpulse_ = 0;
  float sidewaysImpulse_ = 0;
  // Inputs the last step acted on (a change wakes a sleeping body).
  float appliedBrake_ = 0;
  float appliedSteer_ = 0;
  // The steer angle the two below are of.
  float steerOf_ = 0, steerCos_ = 1, steerSin_ = 0;
  // The mount relative to the body's centre of mass, refreshed each step.
  Vec3 mountPosition_{0};
  // The mount's rotation in the body as a matrix (rows, as Bullet makes it
  // from the quaternion), and the local rotation it was made from when it comes
  // straight from the mount's own pose (`mountLocal_` true).
  float mountBasis_[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  Quat mountSeen_{1, 0, 0, 0};
  bool mountLocal_ = false;

  PhysicsWorld* world_ = nullptr;
  RigidBody* body_ = nullptr;
  std::uint64_t serial_ = 0;
};

}  // namespace platform
