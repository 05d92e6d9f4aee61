#pragma once

#include <cstdint>

#include "platform/Math.h"
#include "platform/render/Mesh.h"

namespace course {

using platform::Vec3;

// The shapes a course's props and obstacles are drawn with, built in code.
// Colours are vertex colours, multiplied by the material's.

// A rock: an irregular, faceted lump filling the box -0.5 ... 0.5 on each
// axis, widest near its foot (its collider's box). Each seed gives another
// shape; `moss` tints the faces that look up.
platform::MeshData rockMesh(std::uint64_t seed, Vec3 moss);

// A tree's trunk: a tapering bark-coloured prism filling x and z -0.5 ... 0.5
// at its foot, from y = -0.62 (into the ground) to 0.5.
platform::MeshData trunkMesh();

// A crown within the unit sphere's bounds (x and z -1 ... 1, y about -0.9 ...
// 1.15), made of layers: a conifer's three stacked cones, or a broadleaf
// tree's three lumpy tiers. Lighter on top, darker beneath. Each seed gives
// another shape.
platform::MeshData crownMesh(bool conifer, std::uint64_t seed);

// The three obstacles, each filling a box of `size` (centred, y up, x across
// the road) and reaching `foot` metres below it into the ground:
enum class ObstacleLook { Barrier, Crates, Logs };
// A barrier: a concrete block under a red and white striped board.
// Crates: two wooden crates side by side, each with its frame and a red band.
// Logs: three logs stacked across the road, their cut ends painted red.
// `wood` is the level's wood colour.
platform::MeshData obstacleMesh(ObstacleLook look, Vec3 size, float foot, Vec3 wood);

}  // namespace course
