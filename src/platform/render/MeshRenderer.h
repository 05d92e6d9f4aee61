#pragma once

#include <memory>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Math.h"

namespace platform {

// The procedural meshes the game is built from (there are no model files).
enum class MeshKind { Box, Cylinder, Sphere, Capsule, Wheel, Terrain, BevelBox };

// Heights on a regular grid: `columns` samples along x, `rows` along z,
// `cellSize` metres apart, centred on the object (sample (c, r) sits at local
// x = (c - (columns - 1) / 2) * cellSize, z likewise), heights in metres.
struct HeightGrid {
  int columns = 0;
  int rows = 0;
  float cellSize = 1;
  std::vector<float> heights;  // rows * columns, row by row (z), then x
  // Optional: one colour per sample, in the order of `heights`; empty (or of
  // another size) gives the terrain's own grass and dirt.
  std::vector<Vec3> colors;

  bool valid() const;
  float at(int column, int row) const { return heights[static_cast<std::size_t>(row * columns + column)]; }
  Vec3 localPoint(int column, int row) const;
};

// How a mesh looks. The mesh's own vertex colours (a tyre's dark rubber, the
// terrain's grass and dirt) are multiplied by `color`.
struct Material {
  glm::vec4 color{0.8f, 0.8f, 0.8f, 1};  // alpha below 1 blends
  bool lit = true;                       // false: flat colour, no light or shade
  bool emissive = false;                 // a lamp: shines in emissiveColor and glows
  Vec3 emissiveColor{1};
  float glow = 1;  // size of the halo around an emissive mesh, times its own size (0: none)
  // false: the point and spot lights leave it alone (their light is baked
  // into its vertex colours), so its pixels pay nothing for them
  bool pointLights = true;

  static Material colored(glm::vec4 color) {
    Material m;
    m.color = color;
    return m;
  }
  static Material lamp(Vec3 color, float glow = 1) {
    Material m;
    m.color = glm::vec4(color, 1);
    m.emissive = true;
    m.emissiveColor = color;
    m.glow = glow;
    return m;
  }
};

// Draws a procedural mesh on its object, in the object's world transform.
// Dimensions by kind, in metres (the object's scale applies on top):
//   Box       size = full extents x, y, z
//   BevelBox  size = full extents x, y, z; its edges and corners cut off
//             (see bevelOf in Mesh.h), for painted bodies
//   Cylinder  size.x = radius, size.y = height (axis along local y)
//   Sphere    size.x = radius
//   Capsule   size.x = radius, size.y = total height (axis along local y)
//   Wheel     size.x = radius, size.y = width (axle along local x): tyre, rim and hub
//   Terrain   the heights of `terrain`
class MeshRenderer : public Behaviour {
  OFFROAD_CLASS(MeshRenderer)

 public:
  MeshKind mesh = MeshKind::Box;
  Vec3 size{1};
  std::shared_ptr<const HeightGrid> terrain;
  Material material;

  MeshRenderer& box(Vec3 extents);
  MeshRenderer& bevelBox(Vec3 extents);
  MeshRenderer& cylinder(float radius, float height);
  MeshRenderer& sphere(float radius);
  MeshRenderer& capsule(float radius, float height);
  MeshRenderer& wheel(float radius, float width);
  MeshRenderer& heightfield(std::shared_ptr<const HeightGrid> grid);
  MeshRenderer& withMaterial(const Material& m) {
    material = m;
    return *this;
  }
};

// Marks an object that moves in fixed steps (a physics body, a camera that
// follows one in its fixed step): it is drawn between its poses after the
// last two steps, so its motion looks smooth at any frame rate. Its children
// (wheels, a camera rig) move with its drawn pose. An object that is moved
// between steps (placed by a per-frame hook) is drawn where it is.
class InterpolatedMotion : public Behaviour {
  OFFROAD_CLASS(InterpolatedMotion)
};

}  // namespace platform
