#pragma once

// The wheel colliders' step, run from inside Bullet's step before its solver.
// Internal to the physics layer; the model is written down in
// docs/vehicle-physics.md.

class btCollisionWorld;

namespace platform {

class RigidBody;
class WheelCollider;

namespace wheel_solver {
struct BodyFrame;
struct BodyState;
struct Contact;
class Ground;
}  // namespace wheel_solver

struct WheelSolver {
  // Casts every wheel of `body`, then solves suspension, bump stop, wheel spin
  // and tyre forces on the body's predicted velocity in `passes` passes and
  // applies the change of velocity (and the reactions on dynamic ground).
  static void solve(RigidBody& body, btCollisionWorld& world, float dt, int passes);

 private:
  // The cast, the contact frame, the rows and the warm start of one wheel.
  static void prepareContact(wheel_solver::Contact& c, WheelCollider& w, const RigidBody& owner,
                             const wheel_solver::BodyFrame& body, wheel_solver::BodyState& state,
                             wheel_solver::Ground& ground, float dt);
  // The solved impulses back to the wheel (its state and readings) and to
  // dynamic ground.
  static void writeBack(const wheel_solver::Contact& c, const wheel_solver::BodyState& state,
                        const wheel_solver::BodyFrame& body, float dt);
  static void writeGrounded(const wheel_solver::Contact& c, WheelCollider& w, const wheel_solver::BodyState& state,
                            float dt);
  static void writeHanging(const wheel_solver::Contact& c, WheelCollider& w, const wheel_solver::BodyState& state,
                           const wheel_solver::BodyFrame& body, float dt);
};

}  // namespace platform
