#pragma once

#include "platform/Math.h"

namespace platform {
class Scene;
}  // namespace platform

namespace content {

struct SoundBank;

// Landmarks of the proving ground, so tests and scripts can drive to them.
// The vehicle starts at the origin facing +z on flat ground (top at y = 0).
namespace proving {
inline constexpr float kSlope10X = -30;  // lane of the 10° slope, rising along +z from z = 10
inline constexpr float kSlope20X = -50;  // lane of the 20° slope, rising along +z from z = 10
inline constexpr float kSlopeStartZ = 10;
inline constexpr float kSlopeLength = 30;  // metres along the surface
inline constexpr float kDropX = 14;        // lane of the ramp with the 2 m drop
inline constexpr float kDropRampZ = 30;    // the ramp starts here
inline constexpr float kDropHeight = 2;
inline constexpr float kBumpsX = 32;  // centre of the bumpy patch
inline constexpr float kBumpsZ = 30;
inline constexpr float kWallZ = 160;  // near face of the wall across the centre lane
inline constexpr float kGroundHalfSize = 200;
inline constexpr float kFloorHeight = -10;  // a vehicle below this has left the ground: back to the start
}  // namespace proving

// The proving ground "proving": the stored vehicle placed by SpawnTruck at
// the origin facing +z, flat ground, 10° and 20° slopes, bumps, a ramp with a
// 2 m drop, a wall, a trigger and a "damage" block that log what touches
// them, bounds that bring a vehicle fallen off the ground back to the start,
// the driving panel, the chase and orbit cameras and a switcher.
void buildProvingGround(platform::Scene& scene, const SoundBank& sounds);

}  // namespace content
