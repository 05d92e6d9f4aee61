#pragma once

// The wheel colliders' step, run from inside Bullet's step before its solver.
// Internal to the physics layer; the model is written down in
// docs/vehicle-physics.md.

class btCollisionWorld;

namespace platform {

class RigidBody;

struct WheelSolver {
  // Casts every wheel of `body`, then solves suspension, bump stop, wheel spin
  // and tyre forces on the body's predicted velocity in `passes` passes and
  // applies the change of velocity (and the reactions on dynamic ground).
  static void solve(RigidBody& body, btCollisionWorld& world, float dt, int passes);
};

}  // namespace platform
