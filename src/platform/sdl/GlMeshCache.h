#pragma once

#include <GL/glcorearb.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/sdl/GlFunctions.h"

namespace platform {

// One mesh instance as the mesh shader reads it (attributes 3 ... 12).
struct MeshInstanceData {
  float model[16];
  float normal[9];
  float color[4];
  float emissive[4];
  float specular;
};

// The procedural meshes on the GPU, one vertex and index buffer per shape
// and size, built on first use and let go once no longer drawn; and the one
// instance buffer all mesh draws read their instances from.
class GlMeshCache {
 public:
  struct Mesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    Vec3 center{0};
    float radius = 0;
    std::weak_ptr<const void> source;        // terrain or custom: the grid or shape it was built from
    std::vector<TerrainMesh::Chunk> chunks;  // terrain: drawn chunk by chunk, each at its level of detail
    float chunkSize = 0;
    // A terrain with ground data: its attribute 13 (HeightGrid::ground) and
    // its texture (see GroundTextures.h), else 0.
    GLuint groundVbo = 0;
    GLuint groundTexture = 0;
    std::uint64_t lastUsed = 0;
  };

  explicit GlMeshCache(const GlFunctions& gl) : gl_(gl) {}
  ~GlMeshCache();
  GlMeshCache(const GlMeshCache&) = delete;
  GlMeshCache& operator=(const GlMeshCache&) = delete;

  void init();
  // The mesh a renderer draws in frame `frame` at a detail (see
  // buildMesh), built if new; null when it has no triangles.
  Mesh* meshFor(const MeshRenderer& r, std::uint64_t frame, int detail = 0);
  // A small mesh in the vertex layout every mesh draw reads, and with
  // `ground` a terrain's, with its ground attribute and texture: what the
  // renderer's warm-up draws the mesh programs with. Built on first use,
  // kept for the cache's life.
  const Mesh& warmUpMesh(bool ground);
  // Lets go of the meshes not drawn for a while (a scene load leaves many).
  void releaseUnused(std::uint64_t frame);

  // Fills the instance buffer.
  void uploadInstances(const std::vector<MeshInstanceData>& instances);
  // Binds a mesh's vertex array and the instance buffer.
  void bind(const Mesh& m);
  // Points the bound mesh's instance attributes at instance `k`: the
  // instances a draw takes start there.
  void pointInstancesAt(std::size_t k);

 private:
  struct Key {
    MeshKind kind;
    int x, y, z;         // dimensions in tenths of millimetres
    const void* source;  // a terrain's grid, a custom mesh's shape
    int detail;
    auto operator<=>(const Key&) const = default;
  };
  void release(Mesh& m);
  // Puts `data` on the GPU as `m` (nothing when it has no triangles), with
  // the ground attribute and texture of `ground` when given.
  void upload(Mesh& m, const MeshData& data, const HeightGrid* ground);
  // The ground's attribute and texture for a terrain drawn from `grid`.
  void addGround(Mesh& m, const HeightGrid& grid, std::size_t vertexCount);

  const GlFunctions& gl_;
  std::map<Key, Mesh> meshes_;
  Mesh warmUp_[2];  // warmUpMesh(false), warmUpMesh(true)
  GLuint instanceVbo_ = 0;
};

// A vertex array whose attributes 0 ... vec4s-1 are vec4s per instance,
// packed in one buffer: the halos' and particles' instances.
struct GlInstanceArray {
  GLuint vao = 0, vbo = 0;
  void create(const GlFunctions& gl, GLuint vec4s);
  void release(const GlFunctions& gl);
};

}  // namespace platform
