#pragma once

#include <array>
#include <vector>

#include "platform/Math.h"
#include "platform/physics/WheelSettings.h"
#include "state/Catalogue.h"

// The garage's vehicles as data: each one's tuning, its measured top speed and
// the resting heights derived from them. The vehicle's assembly
// (content/Vehicles.h), the garage's panels, the spawners and the bot's test
// scenes all read this one table.

// How a vehicle handles doors, if it has any.
enum class DoorKind { None, KeySwing, Tap };

// One vehicle's tuning and looks: everything its assembly needs, no runtime
// state (its name and price are the catalogue's). Lengths in metres, masses in kg, torques in N·m, angles in degrees.
struct VehicleTuning {
  glm::vec4 paint{1};
  glm::vec4 trim{0.15f, 0.15f, 0.17f, 1};

  // Body.
  float mass = 1200;
  platform::Vec3 chassisSize{1.8f, 0.6f, 4.0f};  // the lower box
  platform::Vec3 cabinSize{1.6f, 0.7f, 1.9f};    // on top of it
  float cabinOffsetZ = -0.2f;                    // cabin centre behind the chassis centre
  platform::Vec3 centerOfMass{0, -0.15f, 0.1f};  // local; low keeps it upright
  float linearDrag = 0.04f;                      // of the velocity lost per second
  float angularDrag = 0.3f;

  // Wheels: mounts at (±track/2, mountHeight, ±wheelbase/2).
  float wheelbase = 2.6f;
  float track = 1.6f;
  float mountHeight = -0.05f;
  float wheelWidth = 0.32f;
  platform::WheelSettings wheel;

  // Controller.
  float motorForce = 50;
  std::vector<float> gearRatios{3.0f};
  float shiftThreshold = 5000;
  float brakeForce = 500;
  bool brakeAllWheels = true;  // otherwise the rear pair only
  float maxSteerAngle = 30;
  bool enable4x4 = false;

  // Extras.
  bool siren = false;
  DoorKind doors = DoorKind::None;
};

// The five vehicles of the garage, in the order of the stored choice
// ("player") and of catalogue::kVehicles. Vehicle 0 is the easiest to drive.
std::array<VehicleTuning, catalogue::kVehicleCount> vehicleTunings();

// Where the bottom of the tyres sits below the vehicle's origin with the
// suspension at rest under the vehicle's weight (approximately: the spring's
// static sag at its natural frequency).
float restingGroundOffset(const VehicleTuning& tuning);

// Each vehicle's figures as measured, in the garage's order; the garage's
// panels show them. tests/bot/VehicleLadderTest.cpp measures them again and
// holds these tables to them, and holds the order: each vehicle at least as
// good as the one before on every figure.
// Top speed on flat ground in km/h: the highest of 40 s of full throttle
// from rest (tests/bot/AutopilotCalibrationTest.cpp holds it too).
inline constexpr std::array<float, catalogue::kVehicleCount> kMeasuredTopSpeedKmh{114, 130, 156, 177, 230};
// Seconds from rest to 60 km/h, full throttle on the proving ground's flat.
inline constexpr std::array<float, catalogue::kVehicleCount> kMeasuredZeroToSixtySeconds{5.74f, 4.92f, 4.36f, 3.86f,
                                                                                         3.38f};
// The steepest 30 m ramp climbed from rest, in 2.5° steps from 20°.
inline constexpr std::array<float, catalogue::kVehicleCount> kMeasuredClimbDegrees{25, 25, 27.5f, 35, 37.5f};
// Metres to a standstill on the brake from 60 km/h on the proving ground's flat.
inline constexpr std::array<float, catalogue::kVehicleCount> kMeasuredBrakingMetres{18.70f, 17.68f, 17.14f, 16.41f,
                                                                                    15.74f};

// How high above the ground a start pose sits for any of the vehicles:
// enough for the tallest to settle onto its wheels (the others drop a few
// centimetres).
float startPoseHeight(const std::array<VehicleTuning, catalogue::kVehicleCount>& tunings);
