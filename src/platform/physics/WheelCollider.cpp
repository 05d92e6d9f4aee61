/*
 * Evaluates tyre friction curves, derives a wheel's per-step constants from its settings, and ties
 * the wheel to the physics world. Enabling adds it to the engine's world; disabling or destroying
 * it removes it while `world_` is set. Settings and derived constants change together, and the
 * readings turn stored spin, contact and suspension state into rpm, a hit or a pose.
 */
#include "platform/physics/WheelCollider.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <limits>

#include "platform/SceneObject.h"
#include "platform/physics/BulletSupport.h"
#include "platform/physics/Physics.h"

namespace platform {

using namespace physics_detail;

// ---------------------------------------------------------------- friction curve

float FrictionCurve::evaluate(float slip) const {
  const float s = std::abs(slip);
  // A zero extremum slip returns the peak at once, which avoids 0 / 0.
  if (s <= extremumSlip) return extremumSlip > 0 ? extremumValue * s / extremumSlip : extremumValue;
  if (s >= asymptoteSlip || asymptoteSlip <= extremumSlip) return asymptoteValue;
  float t = (s - extremumSlip) / (asymptoteSlip - extremumSlip);
  // Smoothstep flattens the curve at both ends: a quarter of the way along, t = 0.25 becomes
  // 0.15625.
  t = t * t * (3 - 2 * t);
  return extremumValue + (asymptoteValue - extremumValue) * t;
}

float FrictionCurve::limit(float slip) const {
  return std::abs(slip) <= extremumSlip ? extremumValue : evaluate(slip);
}

// ---------------------------------------------------------------- the component

namespace {

float gripRatioOf(const FrictionCurve& curve) {
  if (!(curve.extremumSlip >= 0)) return -1;  // never within: the curve decides
  // tan turns negative past a quarter turn, so wider extremum angles become infinity and any
  // finite ratio is within.
  return curve.extremumSlip < glm::half_pi<float>() ? std::tan(curve.extremumSlip)
                                                    : std::numeric_limits<float>::infinity();
}

}  // namespace

physics_detail::WheelConstants physics_detail::constantsOf(const WheelSettings& s) {
  WheelConstants d;
  d.radius = std::max(s.radius, 1e-3f);
  // With mass 20 and radius 0.4, inertia is 1.6 and `spinShare` 0.1; the floors keep the divisors
  // above zero.
  d.inertia = std::max(0.5f * s.mass * d.radius * d.radius, 1e-4f);
  d.invInertia = 1.0f / d.inertia;
  d.spinShare = d.radius * d.radius / d.inertia;
  d.rollingPerLoad = s.rollingResistance * d.radius;
  d.invStiffnessF = 1.0f / std::max(s.forwardFriction.stiffness(), 1e-3f);
  d.invStiffnessS = 1.0f / std::max(s.sidewaysFriction.stiffness(), 1e-3f);
  d.sideGripRatio = gripRatioOf(s.sidewaysFriction);
  return d;
}

WheelCollider::WheelCollider(const WheelSettings& settings)
    : settings_(settings), extension_(settings.suspensionDistance), derived_(constantsOf(settings)) {}

WheelCollider::~WheelCollider() {
  if (world_) world_->remove(*this);
}

void WheelCollider::setSettings(const WheelSettings& settings) {
  settings_ = settings;
  derived_ = constantsOf(settings);
  // Shortened travel must pull the extension in, or `compression()` would go negative.
  extension_ = std::clamp(extension_, 0.0f, settings_.suspensionDistance);
}

void WheelCollider::onEnable() {
  PhysicsWorld::of(engine()).add(*this);
}

void WheelCollider::onDisable() {
  if (world_) world_->remove(*this);
}

float WheelCollider::rpm() const {
  return omega_ * 60.0f / kTwoPi;
}

std::optional<WheelHit> WheelCollider::groundHit() const {
  if (!grounded_) return std::nullopt;
  WheelHit h = hit_;
  // Computed on the copy, so `hit_` stays untouched.
  h.sidewaysSlip = std::atan2(sideSpeed_, slipFloor_);
  h.collider = ground_.get();
  h.object = h.collider ? &h.collider->object() : nullptr;
  return h;
}

Pose WheelCollider::worldPose() const {
  const Pose mount = worldPoseOf(object());
  Pose p;
  p.position = mount.position - mount.rotation * kUp * extension_;
  // Rightmost applies first: spin about the axle, then steer, then the mount.
  p.rotation =
      glm::normalize(mount.rotation * glm::angleAxis(glm::radians(steerAngle_), kUp) * glm::angleAxis(spin_, kRight));
  return p;
}

}  // namespace platform
