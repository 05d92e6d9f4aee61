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

}  // namespace content
