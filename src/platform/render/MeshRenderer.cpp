/*
 * Tests and centres height grids, and lets a renderer be described in chained calls, where each
 * shape call overwrites the kind set before it and stores its arguments unchecked.
 */
#include "platform/render/MeshRenderer.h"

namespace platform {

// Widened before multiplying, so large dimensions can't overflow int. at() does no bounds check
// and relies on this size match.
bool HeightGrid::valid() const {
  return columns >= 2 && rows >= 2 && cellSize > 0 &&
         heights.size() == static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
}

// With 5 columns 2 m apart, columns 0 and 4 land at x = -4 and 4; an even count puts the centre
// between two samples.
Vec3 HeightGrid::localPoint(int column, int row) const {
  return {(static_cast<float>(column) - static_cast<float>(columns - 1) * 0.5f) * cellSize, at(column, row),
          (static_cast<float>(row) - static_cast<float>(rows - 1) * 0.5f) * cellSize};
}

MeshRenderer& MeshRenderer::box(Vec3 extents) {
  mesh = MeshKind::Box;
  size = extents;
  return *this;
}

MeshRenderer& MeshRenderer::bevelBox(Vec3 extents) {
  mesh = MeshKind::BevelBox;
  size = extents;
  return *this;
}

MeshRenderer& MeshRenderer::cylinder(float radius, float height) {
  mesh = MeshKind::Cylinder;
  size = {radius, height, radius};
  return *this;
}

MeshRenderer& MeshRenderer::sphere(float radius) {
  mesh = MeshKind::Sphere;
  size = Vec3(radius);
  return *this;
}

MeshRenderer& MeshRenderer::capsule(float radius, float height) {
  mesh = MeshKind::Capsule;
  size = {radius, height, radius};
  return *this;
}

// The width goes in y although the axle runs along x.
MeshRenderer& MeshRenderer::wheel(float radius, float width) {
  mesh = MeshKind::Wheel;
  size = {radius, width, radius};
  return *this;
}

// Shares the grid without copying it; size keeps its earlier value.
MeshRenderer& MeshRenderer::heightfield(std::shared_ptr<const HeightGrid> grid) {
  mesh = MeshKind::Terrain;
  terrain = std::move(grid);
  return *this;
}

MeshRenderer& MeshRenderer::custom(std::shared_ptr<const MeshData> triangles) {
  mesh = MeshKind::Custom;
  shape = std::move(triangles);
  return *this;
}

}  // namespace platform
