#pragma once

namespace platform {

// Tyre grip over slip: the friction coefficient (force / load) rises linearly
// from 0 to `extremumValue` at `extremumSlip`, then eases to `asymptoteValue`
// at `asymptoteSlip` and stays there. Slip is a ratio lengthwise and an angle
// in radians sideways.
struct FrictionCurve {
  float extremumSlip = 0.1f;
  float extremumValue = 1.0f;
  float asymptoteSlip = 0.8f;
  float asymptoteValue = 0.75f;

  // The coefficient at |slip|.
  float evaluate(float slip) const;
  // The most the tyre can give at |slip|: the extremum up to it (the rising
  // part comes from the tyre's stiffness), then the curve.
  float limit(float slip) const;
  // Coefficient per unit of slip on the rising part.
  float stiffness() const { return extremumSlip > 0 ? extremumValue / extremumSlip : 0; }
};

enum class WheelCast { Ray, Sphere };

// How one wheel is built: tuning only, no runtime state.
struct WheelSettings {
  float radius = 0.4f;               // m
  float mass = 20.0f;                // kg; spin inertia is ½·mass·radius²
  float suspensionDistance = 0.3f;   // m of travel below the mount (the fully compressed wheel centre)
  float springFrequency = 1.5f;      // Hz: natural frequency of the wheel's share of the body on its spring
  float dampingRatio = 0.5f;         // 1 is critical damping
  float rollingResistance = 0.015f;  // resisting torque / (load × radius), dimensionless
  FrictionCurve forwardFriction{0.1f, 1.0f, 0.8f, 0.75f};    // over slip ratio
  FrictionCurve sidewaysFriction{0.15f, 1.0f, 0.6f, 0.75f};  // over slip angle, rad (8.6° peak)
  WheelCast cast = WheelCast::Ray;                           // a ray, or a sphere of `radius`, swept down the travel
};

}  // namespace platform
