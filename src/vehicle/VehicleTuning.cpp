/*
 * Fills the garage's table of vehicle data and derives two heights from it. vehicleTunings builds
 * a fresh array on each call, with wheelOf turning six numbers into one wheel; a field that an
 * entry does not set keeps its default from VehicleTuning. restingGroundOffset works from one
 * entry, and startPoseHeight takes the largest of those offsets, so a change to one vehicle's
 * wheel or mount can move the start pose of all of them.
 */
#include "vehicle/VehicleTuning.h"

#include <algorithm>

namespace {

constexpr float kGravity = 9.81f;

// The grip factor scales the peak and the sliding end of both friction curves alike, so their
// proportions stay the same; 1.0 leaves the WheelSettings defaults as they are.
platform::WheelSettings wheelOf(float radius, float mass, float travel, float frequency, float damping, float grip) {
  platform::WheelSettings w;
  w.radius = radius;
  w.mass = mass;
  w.suspensionDistance = travel;
  w.springFrequency = frequency;
  w.dampingRatio = damping;
  w.forwardFriction.extremumValue *= grip;
  w.forwardFriction.asymptoteValue *= grip;
  w.sidewaysFriction.extremumValue *= grip;
  w.sidewaysFriction.asymptoteValue *= grip;
  return w;
}

}  // namespace

std::array<VehicleTuning, catalogue::kVehicleCount> vehicleTunings() {
  std::array<VehicleTuning, catalogue::kVehicleCount> v;

  // 0: a light four-wheel-drive scout, low and forgiving.
  v[0].paint = {0.93f, 0.55f, 0.12f, 1};
  v[0].mass = 1150;
  v[0].chassisSize = {1.8f, 0.55f, 3.8f};
  v[0].cabinSize = {1.55f, 0.65f, 1.7f};
  v[0].centerOfMass = {0, -0.25f, 0.05f};
  v[0].wheelbase = 2.5f;
  v[0].track = 1.7f;
  v[0].wheel = wheelOf(0.42f, 20, 0.3f, 1.6f, 0.6f, 0.95f);
  v[0].motorForce = 161;
  // The gearbox compares front-left rpm × ratio with shiftThreshold, so gear 1 ends at 887 / 3.0,
  // about 296 rpm, and gear 2 at about 422. The ratios fall so that one up-shift does not trigger
  // the next at once.
  v[0].gearRatios = {3.0f, 2.1f, 1.55f, 1.19f};
  v[0].shiftThreshold = 887;
  v[0].brakeForce = 2000;
  v[0].maxSteerAngle = 30;
  v[0].enable4x4 = true;

  // 1: a light pickup, front-wheel drive, softer springs, key-swung doors.
  v[1].paint = {0.20f, 0.45f, 0.78f, 1};
  v[1].mass = 1100;
  v[1].chassisSize = {1.9f, 0.6f, 4.6f};
  v[1].cabinSize = {1.7f, 0.75f, 1.6f};
  v[1].cabinOffsetZ = 0.4f;
  v[1].wheelbase = 3.0f;
  v[1].track = 1.7f;
  // The mass sits towards the front wheels, the only driven ones here because enable4x4 stays
  // false.
  v[1].centerOfMass = {0, -0.2f, 0.35f};
  v[1].wheel = wheelOf(0.40f, 20, 0.32f, 1.5f, 0.55f, 1.0f);
  v[1].motorForce = 316;
  v[1].gearRatios = {3.2f, 2.25f, 1.65f, 1.3f, 1.16f};
  v[1].shiftThreshold = 993;
  v[1].brakeForce = 1800;
  v[1].maxSteerAngle = 28;
  v[1].doors = DoorKind::KeySwing;

  // 2: the police SUV with a siren.
  v[2].paint = {0.92f, 0.93f, 0.95f, 1};
  v[2].trim = {0.08f, 0.1f, 0.2f, 1};
  v[2].mass = 1700;
  v[2].chassisSize = {1.95f, 0.65f, 4.4f};
  v[2].cabinSize = {1.8f, 0.8f, 2.4f};
  v[2].wheelbase = 2.8f;
  v[2].track = 1.75f;
  v[2].wheel = wheelOf(0.44f, 24, 0.3f, 1.7f, 0.6f, 1.05f);
  v[2].motorForce = 292;
  v[2].gearRatios = {3.2f, 2.3f, 1.7f, 1.35f, 1.12f};
  v[2].shiftThreshold = 903;
  v[2].brakeForce = 3400;
  v[2].maxSteerAngle = 30;
  v[2].enable4x4 = true;
  v[2].siren = true;

  // 3: a heavy hauler: sure-footed, strong, many low gears.
  v[3].paint = {0.35f, 0.5f, 0.22f, 1};
  v[3].mass = 2400;
  v[3].chassisSize = {2.1f, 0.8f, 5.2f};
  v[3].cabinSize = {2.0f, 1.0f, 1.8f};
  v[3].cabinOffsetZ = 1.5f;
  v[3].centerOfMass = {0, -0.2f, 0.3f};
  v[3].mountHeight = -0.1f;
  v[3].wheelbase = 3.4f;
  v[3].track = 1.9f;
  v[3].wheelWidth = 0.42f;
  v[3].wheel = wheelOf(0.52f, 40, 0.35f, 1.3f, 0.65f, 1.1f);
  v[3].motorForce = 429;
  v[3].gearRatios = {4.0f, 3.0f, 2.3f, 1.8f, 1.5f, 1.33f};
  v[3].shiftThreshold = 955;
  v[3].brakeForce = 6000;
  v[3].maxSteerAngle = 25;
  v[3].enable4x4 = true;
  v[3].doors = DoorKind::KeySwing;

  // 4: a light rally car: the quickest, four-wheel drive, doors open by tap.
  v[4].paint = {0.78f, 0.12f, 0.16f, 1};
  v[4].mass = 1150;
  v[4].chassisSize = {1.8f, 0.5f, 4.1f};
  v[4].cabinSize = {1.5f, 0.55f, 1.9f};
  v[4].cabinOffsetZ = -0.3f;
  v[4].centerOfMass = {0, -0.2f, 0.15f};
  v[4].wheelbase = 2.6f;
  v[4].track = 1.6f;
  v[4].wheel = wheelOf(0.36f, 16, 0.25f, 2.0f, 0.55f, 1.15f);
  v[4].motorForce = 189;
  v[4].gearRatios = {3.4f, 2.5f, 1.9f, 1.5f, 1.25f, 1.07f};
  v[4].shiftThreshold = 1172;
  v[4].brakeForce = 2200;
  v[4].maxSteerAngle = 34;
  v[4].enable4x4 = true;
  v[4].doors = DoorKind::Tap;
  return v;
}

float restingGroundOffset(const VehicleTuning& t) {
  const float omega = 6.2831853f * t.wheel.springFrequency;
  // Static sag is g / (2πf)², whatever the mass: 1.6 Hz gives about 0.097 m. A frequency of zero
  // would divide by zero, so it counts as fully compressed.
  const float sag = omega > 0 ? kGravity / (omega * omega) : t.wheel.suspensionDistance;
  const float extension = t.wheel.suspensionDistance - std::min(sag, t.wheel.suspensionDistance);
  return -(t.mountHeight - extension - t.wheel.radius);
}

float startPoseHeight(const std::array<VehicleTuning, catalogue::kVehicleCount>& tunings) {
  float height = 0;
  for (const VehicleTuning& t : tunings) height = std::max(height, restingGroundOffset(t));
  // Vehicle 3 is the tallest at about 0.823 m, which puts the start pose near 0.853 m.
  return height + 0.03f;
}
