#include "platform/sdl/GlMeshCache.h"

#include <algorithm>
#include <cmath>

namespace platform {

GlMeshCache::~GlMeshCache() {
  for (auto& [key, m] : meshes_) release(m);
  if (instanceVbo_) gl_.glDeleteBuffers(1, &instanceVbo_);
}

void GlMeshCache::init() {
  gl_.glGenBuffers(1, &instanceVbo_);
}

void GlMeshCache::release(Mesh& m) {
  gl_.glDeleteVertexArrays(1, &m.vao);
  gl_.glDeleteBuffers(1, &m.vbo);
  gl_.glDeleteBuffers(1, &m.ibo);
}

GlMeshCache::Mesh* GlMeshCache::meshFor(const MeshRenderer& r, std::uint64_t frame, int detail) {
  auto tenths = [](float v) { return static_cast<int>(std::lround(std::clamp(v, -1e5f, 1e5f) * 10000.0f)); };
  const bool terrain = r.mesh == MeshKind::Terrain;
  // Boxes and terrains have one detail.
  if (terrain || r.mesh == MeshKind::Box || r.mesh == MeshKind::BevelBox) detail = 0;
  const Key key{r.mesh,
                terrain ? 0 : tenths(r.size.x),
                terrain ? 0 : tenths(r.size.y),
                terrain ? 0 : tenths(r.size.z),
                terrain ? r.terrain.get() : nullptr,
                std::clamp(detail, 0, kMeshDetails - 1)};
  auto it = meshes_.find(key);
  if (it != meshes_.end() && terrain && it->second.grid.expired()) {
    // A new grid where a gone one was: build it again.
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
    } else {
      data = buildMesh(r.mesh, r.size, r.terrain.get(), key.detail);
    }
    if (!data.empty()) {
      gl_.glGenVertexArrays(1, &m.vao);
      gl_.glGenBuffers(1, &m.vbo);
      gl_.glGenBuffers(1, &m.ibo);
      gl_.glBindVertexArray(m.vao);
      gl_.glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
      gl_.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                       data.vertices.data(), GL_STATIC_DRAW);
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
        gl_.glEnableVertexAttribArray(i);
        gl_.glVertexAttribDivisor(i, 1);
      }
      gl_.glBindVertexArray(0);
      m.indexCount = static_cast<GLsizei>(data.indices.size());
      m.center = (data.boundsMin + data.boundsMax) * 0.5f;
      m.radius = glm::length(data.boundsMax - data.boundsMin) * 0.5f;
    }
    if (terrain) m.grid = r.terrain;
    it = meshes_.emplace(key, m).first;
  }
  it->second.lastUsed = frame;
  return it->second.indexCount > 0 ? &it->second : nullptr;
}

void GlMeshCache::releaseUnused(std::uint64_t frame) {
  for (auto it = meshes_.begin(); it != meshes_.end();) {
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
  gl_.glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
}

void GlMeshCache::pointInstancesAt(std::size_t k) {
  const std::size_t base = k * sizeof(MeshInstanceData);
  auto attrib = [&](GLuint index, GLint size, std::size_t offset) {
    gl_.glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, sizeof(MeshInstanceData),
                              reinterpret_cast<const void*>(static_cast<std::uintptr_t>(base + offset)));
  };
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
  const auto stride = static_cast<GLsizei>(vec4s * 4 * sizeof(float));
  for (GLuint i = 0; i < vec4s; ++i) {
    gl.glEnableVertexAttribArray(i);
    gl.glVertexAttribPointer(i, 4, GL_FLOAT, GL_FALSE, stride,
                             reinterpret_cast<const void*>(static_cast<std::uintptr_t>(i * 4 * sizeof(float))));
    gl.glVertexAttribDivisor(i, 1);
  }
}

void GlInstanceArray::release(const GlFunctions& gl) {
  if (vao) gl.glDeleteVertexArrays(1, &vao), vao = 0;
  if (vbo) gl.glDeleteBuffers(1, &vbo), vbo = 0;
}

}  // namespace platform
