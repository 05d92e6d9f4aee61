#pragma once

#include "state/Catalogue.h"
#include "vehicle/VehicleTuning.h"

namespace platform {
class Scene;
class SceneObject;
}  // namespace platform

namespace content {

struct SoundBank;

// The vehicles each level, the garage and the proving ground build, one per
// catalogue entry.
inline constexpr int kVehicleCount = catalogue::kVehicleCount;

// Builds vehicle `index` as the inactive root object "Truck[index]": body,
// colliders, four wheel colliders and meshes, dust, engine sounds, lights and
// the behaviours that drive them.
platform::SceneObject& buildVehicle(platform::Scene& scene, int index, const VehicleTuning& tuning,
                                    const SoundBank& sounds);

// The wheel meshes a vehicle's controller poses, in its order (front left,
// front right, rear left, rear right), under these names on its root.
inline constexpr const char* kWheelMeshNames[4] = {"frontLeftWheelTransform", "frontRightWheelTransform",
                                                   "rearLeftWheelTransform", "rearRightWheelTransform"};

// How much of the scene behind shows through the ghost's paint.
inline constexpr float kGhostAlpha = 0.38f;

// Builds the look of vehicle `index` alone, translucent, as the active root
// object `name`: its body panels and its four wheel meshes (named as the
// vehicle's), with no collider, body, light, sound or behaviour.
platform::SceneObject& buildVehicleLook(platform::Scene& scene, const char* name, int index,
                                        const VehicleTuning& tuning);

}  // namespace content
