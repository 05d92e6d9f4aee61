/*
 * Builds mesh geometry on demand, keeps it in GPU buffers under a key of shape, size and detail,
 * and frees entries that go undrawn. To draw, take a mesh from meshFor, fill the shared instance
 * buffer with uploadInstances, then call bind and after it pointInstancesAt, which writes into
 * whatever vertex array and buffer are bound. init must run first to create that buffer, and the
 * GL context must be current throughout, in the destructor too.
 */
#include "platform/sdl/GlMeshCache.h"

#include <algorithm>
#include <cmath>

#include "platform/render/GroundTextures.h"

namespace platform {

GlMeshCache::~GlMeshCache() {
  for (auto& [key, m] : meshes_) release(m);
  for (Mesh& m : warmUp_)
    if (m.vao) release(m);
  if (instanceVbo_) gl_.glDeleteBuffers(1, &instanceVbo_);
}

void GlMeshCache::init() {
  gl_.glGenBuffers(1, &instanceVbo_);
}

// The ids in `m` are not reset, so the caller must drop the entry afterwards or it would be
// deleted twice. GL ignores id 0, so a mesh that was never uploaded passes through harmlessly.
void GlMeshCache::release(Mesh& m) {
  gl_.glDeleteVertexArrays(1, &m.vao);
  gl_.glDeleteBuffers(1, &m.vbo);
  gl_.glDeleteBuffers(1, &m.ibo);
  if (m.groundVbo) gl_.glDeleteBuffers(1, &m.groundVbo);
  if (m.groundTexture) gl_.glDeleteTextures(1, &m.groundTexture);
}

void GlMeshCache::addGround(Mesh& m, const HeightGrid& grid, std::size_t vertexCount) {
  // The chunked terrain's vertices are every sample, then every sample again
  // for the skirts (buildTerrainChunks): the ground data twice over.
  if (grid.ground.size() != grid.heights.size() || vertexCount != 2 * grid.ground.size()) return;
  std::vector<glm::vec4> data(grid.ground);
  data.insert(data.end(), grid.ground.begin(), grid.ground.end());
  gl_.glGenBuffers(1, &m.groundVbo);
  gl_.glBindBuffer(GL_ARRAY_BUFFER, m.groundVbo);
  gl_.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(glm::vec4)), data.data(),
                   GL_STATIC_DRAW);
  // Recorded in the vertex array that upload still has bound. It gets no divisor, so it advances
  // per vertex, unlike attributes 3 to 12.
  gl_.glEnableVertexAttribArray(13);
  gl_.glVertexAttribPointer(13, 4, GL_FLOAT, GL_FALSE, sizeof(glm::vec4), nullptr);
  const TextureMips t = groundTexture(grid.textureSeed);
  gl_.glGenTextures(1, &m.groundTexture);
  gl_.glBindTexture(GL_TEXTURE_2D, m.groundTexture);
  gl_.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  for (std::size_t level = 0; level < t.levels.size(); ++level) {
    const int side = t.sizeOf(static_cast<int>(level));
    gl_.glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     t.levels[level].data());
  }
  // Levels count from 0, so five of them give a maximum of 4. Without this limit, a chain that
  // stops short of 1 by 1 would leave the texture incomplete.
  gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(t.levels.size()) - 1);
  // The nearer mipmap, filtered within it: half the reads of blending two.
  gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  gl_.glBindTexture(GL_TEXTURE_2D, 0);
}

void GlMeshCache::upload(Mesh& m, const MeshData& data, const HeightGrid* ground) {
  // Leaves the vertex array and index count at 0; meshFor keeps such an entry and answers null for
  // it.
  if (data.empty()) return;
  gl_.glGenVertexArrays(1, &m.vao);
  gl_.glGenBuffers(1, &m.vbo);
  gl_.glGenBuffers(1, &m.ibo);
  gl_.glBindVertexArray(m.vao);
  gl_.glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  gl_.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                   data.vertices.data(), GL_STATIC_DRAW);
  // The index buffer binding belongs to the bound vertex array, so it must be made after that
  // array is bound and left in place until the array is unbound.
  gl_.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
  gl_.glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
                   data.indices.data(), GL_STATIC_DRAW);
  for (GLuint i = 0; i < 3; ++i) {
    gl_.glEnableVertexAttribArray(i);
    gl_.glVertexAttribPointer(i, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<const void*>(static_cast<std::uintptr_t>(i * sizeof(Vec3))));
  }
  // The instance attributes (3 ... 12) read the shared instance buffer.
  for (GLuint i = 3; i <= 12; ++i) {
    // Only the enabling and the per-instance step are set here; pointInstancesAt supplies the
    // addresses before a draw.
    gl_.glEnableVertexAttribArray(i);
    gl_.glVertexAttribDivisor(i, 1);
  }
  if (ground) addGround(m, *ground, data.vertices.size());
  gl_.glBindVertexArray(0);
  m.indexCount = static_cast<GLsizei>(data.indices.size());
  m.center = (data.boundsMin + data.boundsMax) * 0.5f;
  // Half the diagonal of the bounding box: a box of 2 by 2 by 1 has a diagonal of 3 and gets a
  // radius of 1.5.
  m.radius = glm::length(data.boundsMax - data.boundsMin) * 0.5f;
}

const GlMeshCache::Mesh& GlMeshCache::warmUpMesh(bool ground) {
  Mesh& m = warmUp_[ground ? 1 : 0];
  // A non-zero vertex array doubles as the mark that this mesh is built.
  if (m.vao) return m;
  if (ground) {
    // The smallest textured terrain: two by two samples with ground data.
    HeightGrid grid;
    grid.columns = grid.rows = 2;
    grid.heights.assign(4, 0.0f);
    grid.ground.assign(4, glm::vec4(0));
    upload(m, buildTerrainChunks(grid).mesh, &grid);
  } else {
    upload(m, buildMesh(MeshKind::Box, Vec3(1), nullptr, 0), nullptr);
  }
  return m;
}

GlMeshCache::Mesh* GlMeshCache::meshFor(const MeshRenderer& r, std::uint64_t frame, int detail) {
  // Rounding lets sizes that differ by float noise share a mesh: 1.25 becomes 12500. The clamp
  // keeps the result within a billion either way, which fits an int.
  auto tenths = [](float v) { return static_cast<int>(std::lround(std::clamp(v, -1e5f, 1e5f) * 10000.0f)); };
  const bool terrain = r.mesh == MeshKind::Terrain, custom = r.mesh == MeshKind::Custom;
  const bool sized = !terrain && !custom;
  // Boxes, terrains and custom meshes have one detail.
  if (!sized || r.mesh == MeshKind::Box || r.mesh == MeshKind::BevelBox) detail = 0;
  const Key key{r.mesh,
                sized ? tenths(r.size.x) : 0,
                sized ? tenths(r.size.y) : 0,
                sized ? tenths(r.size.z) : 0,
                terrain  ? static_cast<const void*>(r.terrain.get())
                : custom ? static_cast<const void*>(r.shape.get())
                         : nullptr,
                std::clamp(detail, 0, kMeshDetails - 1)};
  auto it = meshes_.find(key);
  // The key holds a bare address, which the allocator may hand out again, so the weak pointer
  // tells whether the original object still lives.
  if (it != meshes_.end() && !sized && it->second.source.expired()) {
    // A new grid or shape where a gone one was: build it again.
    release(it->second);
    meshes_.erase(it);
    it = meshes_.end();
  }
  if (it == meshes_.end()) {
    Mesh m;
    MeshData data;
    if (terrain && r.terrain) {
      TerrainMesh t = buildTerrainChunks(*r.terrain);
      data = std::move(t.mesh);
      m.chunks = std::move(t.chunks);
      m.chunkSize = t.chunkSize;
    } else if (custom) {
      if (r.shape) data = *r.shape;
    } else {
      data = buildMesh(r.mesh, r.size, r.terrain.get(), key.detail);
    }
    upload(m, data, terrain ? r.terrain.get() : nullptr);
    if (terrain) m.source = r.terrain;
    if (custom) m.source = r.shape;
    // Copying a Mesh copies its GL ids, which is fine because Mesh has no destructor that deletes
    // them; the map's copy is the one released later.
    it = meshes_.emplace(key, m).first;
  }
  it->second.lastUsed = frame;
  // Map nodes do not move, so the pointer holds until this entry is erased, by releaseUnused or by
  // a rebuild.
  return it->second.indexCount > 0 ? &it->second : nullptr;
}

void GlMeshCache::releaseUnused(std::uint64_t frame) {
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    // In frame 1000 a mesh last used in frame 700 stays and one from 699 goes. The subtraction is
    // unsigned, so `frame` must not be behind a stored lastUsed.
    if (frame - it->second.lastUsed > 300) {
      release(it->second);
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
}

void GlMeshCache::uploadInstances(const std::vector<MeshInstanceData>& instances) {
  gl_.glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  gl_.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(MeshInstanceData)),
                   instances.data(), GL_STREAM_DRAW);
}

void GlMeshCache::bind(const Mesh& m) {
  gl_.glBindVertexArray(m.vao);
  // The array buffer binding is not part of a vertex array, so it needs its own call;
  // glVertexAttribPointer then captures it.
  gl_.glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
}

void GlMeshCache::pointInstancesAt(std::size_t k) {
  // Moving the pointers stands in for a base-instance draw, which neither GL 3.3 nor ES 3.0 has in
  // core. An instance is 34 floats, 136 bytes, so instance 2 starts at byte 272.
  const std::size_t base = k * sizeof(MeshInstanceData);
  auto attrib = [&](GLuint index, GLint size, std::size_t offset) {
    gl_.glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, sizeof(MeshInstanceData),
                              reinterpret_cast<const void*>(static_cast<std::uintptr_t>(base + offset)));
  };
  // A matrix attribute takes one index per column: the model matrix fills 3 to 6 and the normal
  // matrix 7 to 9.
  for (GLuint c = 0; c < 4; ++c) attrib(3 + c, 4, offsetof(MeshInstanceData, model) + c * 4 * sizeof(float));
  for (GLuint c = 0; c < 3; ++c) attrib(7 + c, 3, offsetof(MeshInstanceData, normal) + c * 3 * sizeof(float));
  attrib(10, 4, offsetof(MeshInstanceData, color));
  attrib(11, 4, offsetof(MeshInstanceData, emissive));
  attrib(12, 1, offsetof(MeshInstanceData, specular));
}

void GlInstanceArray::create(const GlFunctions& gl, GLuint vec4s) {
  gl.glGenVertexArrays(1, &vao);
  gl.glGenBuffers(1, &vbo);
  gl.glBindVertexArray(vao);
  gl.glBindBuffer(GL_ARRAY_BUFFER, vbo);
  // With three vec4s the stride is 48 bytes and the attributes start at 0, 16 and 32.
  const auto stride = static_cast<GLsizei>(vec4s * 4 * sizeof(float));
  for (GLuint i = 0; i < vec4s; ++i) {
    gl.glEnableVertexAttribArray(i);
    gl.glVertexAttribPointer(i, 4, GL_FLOAT, GL_FALSE, stride,
                             reinterpret_cast<const void*>(static_cast<std::uintptr_t>(i * 4 * sizeof(float))));
    gl.glVertexAttribDivisor(i, 1);
  }
}

void GlInstanceArray::release(const GlFunctions& gl) {
  // Zeroing the ids makes a second release do nothing and lets create be called again.
  if (vao) gl.glDeleteVertexArrays(1, &vao), vao = 0;
  if (vbo) gl.glDeleteBuffers(1, &vbo), vbo = 0;
}

}  // namespace platform
