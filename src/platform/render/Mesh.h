#pragma once

#include <cstdint>
#include <vector>

#include "platform/Math.h"
#include "platform/render/MeshRenderer.h"

namespace platform {

struct MeshVertex {
  Vec3 position{0};
  Vec3 normal{0, 1, 0};
  Vec3 color{1};  // multiplied by the material's colour
};

// Triangles, each wound so that the cross product of its first two edges
// points out of the surface (the side its normals face).
struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;
  Vec3 boundsMin{0};
  Vec3 boundsMax{0};

  bool empty() const { return indices.empty(); }
  // Sets the bounds to the box around the vertices (left as they are when
  // there are none).
  void fitBounds();
};

// Appends vertices and triangles; every triangle is turned, if need be, so
// that it faces the way its vertex normals point. The shape builders here and
// the course's props build on it.
class MeshBuilder {
 public:
  std::uint32_t vertex(Vec3 p, Vec3 n, Vec3 color);
  void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
  void quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    triangle(a, b, c);
    triangle(a, c, d);
  }
  // The mesh built so far, its bounds fitted; the builder is left empty.
  MeshData finish();

 private:
  MeshData mesh_;
};

// The mesh of a kind with the dimensions MeshRenderer documents. A terrain
// without a valid grid, or a size that is not finite and positive, gives an
// empty mesh. `detail` above 0 cuts a round mesh (sphere, capsule, cylinder,
// wheel) into fewer segments, for when it is small on the screen: see
// meshDetail. Boxes and terrains have one detail.
MeshData buildMesh(MeshKind kind, Vec3 size, const HeightGrid* terrain = nullptr, int detail = 0);

// The coarsest detail (0 ... kMeshDetails - 1) at which a round mesh whose
// bounding sphere spans `pixelRadius` pixels on the screen keeps its outline
// within about a pixel of the full one.
constexpr int kMeshDetails = 3;
int meshDetail(float pixelRadius);

MeshData buildBox(Vec3 extents);
// How much a bevelled box of these extents cuts off each edge: a fifth of its
// thinnest side, at most 12 cm, so a thin panel keeps its face.
float bevelOf(Vec3 extents);
// A box whose twelve edges are cut at 45 degrees by `bevel` and whose corners
// are cut by a triangle each: flat faces, so it reads as pressed metal.
MeshData buildBevelBox(Vec3 extents, float bevel);
MeshData buildCylinder(float radius, float height, int segments = 20);
MeshData buildSphere(float radius, int slices = 16, int stacks = 10);
MeshData buildCapsule(float radius, float height, int slices = 16, int stacks = 8);
MeshData buildWheel(float radius, float width, int segments = 24);
MeshData buildTerrain(const HeightGrid& grid);

// A terrain cut into square chunks, each drawable at several levels of
// detail from one set of vertices: level k uses every 2^k-th sample. Each
// chunk's edges carry a skirt hanging below the surface, so neighbouring
// chunks at different levels show no cracks between them.
struct TerrainMesh {
  static constexpr int kLevels = 4;
  struct Chunk {
    std::uint32_t firstIndex[kLevels] = {};
    std::uint32_t indexCount[kLevels] = {};
    Vec3 center{0};  // of its bounds, local
    float radius = 0;
    int levels = 1;  // the levels this chunk has (a small one has fewer)
  };
  MeshData mesh;  // every chunk's indices, level after level
  std::vector<Chunk> chunks;
  float chunkSize = 0;  // metres across a chunk
};
TerrainMesh buildTerrainChunks(const HeightGrid& grid, int chunkCells = 32);
// The level of detail for a chunk whose centre is `distance` metres away.
int terrainLevel(float distance, float chunkSize, int levels);

// The terrain's colour for a surface normal and a grid sample: grass on flat
// ground, dirt on slopes, a little variation from sample to sample.
Vec3 terrainColor(Vec3 normal, int column, int row);

}  // namespace platform
