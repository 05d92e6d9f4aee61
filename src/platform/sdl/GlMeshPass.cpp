#include "platform/sdl/GlMeshPass.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "platform/render/MeshRenderer.h"

namespace platform {

namespace {
// The two flags are or-ed together and used directly as an index into shaders_.
constexpr int kSpecular = MeshShader::kSpecular, kLights = MeshShader::kLights;
constexpr int kMaxLights = MeshShader::kMaxLights;
}  // namespace

void GlMeshPass::prepare(GlFrame& frame, std::uint64_t frameNumber) {
  const SceneView& view = frame.view;
  items_.clear();
  chooseLights(view, kMaxLights, lights_);

  for (const MeshInstance& inst : view.meshes) {
    GlMeshCache::Mesh* mesh = cache_.meshFor(*inst.renderer, frameNumber);
    if (!mesh) continue;
    const Vec3 center(inst.model * glm::vec4(mesh->center, 1));
    const float radius = mesh->radius * maxScale(inst.model);
    if (!sphereVisible(frame.viewProjection, center, radius)) {
      ++frame.stats.meshesCulled;
      continue;
    }
    // A round mesh small on the screen is drawn in fewer segments.
    if (const int detail = meshDetail(pixelRadius(frame, center, radius)); detail > 0)
      if (GlMeshCache::Mesh* coarse = cache_.meshFor(*inst.renderer, frameNumber, detail)) mesh = coarse;
    Item item;
    item.mesh = mesh;
    item.instance = &inst;
    item.blended = inst.renderer->material.color.a < 0.999f;
    const bool terrain = !mesh->chunks.empty();
    // The terrain goes last among the opaque: most of it is behind the rest.
    item.distance = terrain ? 1e30f : glm::length(center - view.cameraPosition);
    if (!terrain) {  // a terrain's chunks find their own lights
      item.lightMask = inst.renderer->material.pointLights ? lightMaskFor(center, radius) : 0;
      item.variant = kSpecular | (item.lightMask ? kLights : 0);
    }
    items_.push_back(item);
  }
  // Grouped by mesh and shader (one draw each); the groups and the instances
  // in them near to far, so hidden pixels fail the depth test unshaded.
  std::map<std::pair<const GlMeshCache::Mesh*, int>, float> nearest;
  for (const Item& it : items_) {
    auto [pos, fresh] = nearest.emplace(std::make_pair(it.mesh, it.variant), it.distance);
    if (!fresh) pos->second = std::min(pos->second, it.distance);
  }
  std::stable_sort(items_.begin(), items_.end(), [&](const Item& a, const Item& b) {
    if (a.blended != b.blended) return !a.blended;
    if (a.mesh != b.mesh || a.variant != b.variant) {
      const float da = nearest[{a.mesh, a.variant}], db = nearest[{b.mesh, b.variant}];
      if (da != db) return da < db;
      return a.mesh != b.mesh ? a.mesh < b.mesh : a.variant < b.variant;
    }
    return a.distance < b.distance;
  });
  if (items_.empty()) return;

  instances_.resize(items_.size());
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const MeshInstance& inst = *items_[i].instance;
    const Material& m = inst.renderer->material;
    MeshInstanceData& d = instances_[i];
    std::copy_n(&inst.model[0][0], 16, d.model);
    const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(inst.model)));
    std::copy_n(&normal[0][0], 9, d.normal);
    d.color[0] = m.color.r;
    d.color[1] = m.color.g;
    d.color[2] = m.color.b;
    d.color[3] = m.color.a;
    d.emissive[0] = m.emissiveColor.r;
    d.emissive[1] = m.emissiveColor.g;
    d.emissive[2] = m.emissiveColor.b;
    d.emissive[3] = m.emissive ? 2.0f : m.lit ? 0.0f : 1.0f;
    d.specular = (items_[i].variant & kSpecular) ? 0.3f : 0.0f;
  }
  cache_.uploadInstances(instances_);

  const RenderSettings& settings = frame.settings;
  const SkyMaterial& sky = settings.skybox;
  std::vector<const MeshShader*> every;
  for (int lights = 0; lights < MeshShader::kLightVariants; ++lights)
    every.insert(every.end(), {&shaders_.mesh[0][lights], &shaders_.mesh[1][lights], &shaders_.ground[lights]});
  for (const MeshShader* shaderIt : every) {
    const MeshShader& shader = *shaderIt;
    gl_.glUseProgram(shader.program);
    gl_.glUniform1i(shader.groundTexture, 1);
    gl_.glUniformMatrix4fv(shader.viewProjection, 1, GL_FALSE, &frame.viewProjection[0][0]);
    auto set3 = [&](GLint location, Vec3 v) { gl_.glUniform3f(location, v.x, v.y, v.z); };
    set3(shader.toSun, view.hasSun ? -glm::normalize(view.sunDirection) : Vec3(0, 1, 0));
    set3(shader.sunColor, view.hasSun ? view.sunColor : Vec3(0));
    set3(shader.ambientSky, sky.ambientSky);
    set3(shader.ambientGround, sky.ambientGround);
    set3(shader.fogColor, settings.effectiveFogColor());
    gl_.glUniform1f(shader.fogDensity, settings.effectiveFogDensity());
    set3(shader.cameraPosition, view.cameraPosition);
  }
}

void GlMeshPass::useWithLights(const MeshShader (&shaders)[MeshShader::kLightVariants], std::uint32_t mask) {
  // Only the lights of the mask, packed: the variant's slots hold them, and
  // the fewest slots that do is the cheapest.
  packed_.pack(lights_, mask);
  const MeshShader& shader = shaders[MeshShader::lightVariant(packed_.count)];
  gl_.glUseProgram(shader.program);
  if (packed_.count == 0) return;
  const GLsizei slots = MeshShader::lightSlots(MeshShader::lightVariant(packed_.count));
  gl_.glUniform4fv(shader.lightPosition, slots, packed_.position.data());
  gl_.glUniform4fv(shader.lightColor, slots, packed_.color.data());
  gl_.glUniform4fv(shader.lightDirection, slots, packed_.direction.data());
}

// Bit i is set when the light's sphere and the given one overlap: a light of range 10 reaches a
// sphere of radius 2 whose centre is less than 12 away.
std::uint32_t GlMeshPass::lightMaskFor(Vec3 center, float radius) const {
  std::uint32_t mask = 0;
  for (std::size_t i = 0; i < lights_.size(); ++i)
    if (glm::length(lights_[i]->position - center) < lights_[i]->range + radius) mask |= 1u << i;
  return mask;
}

void GlMeshPass::draw(GlFrame& frame, bool blended) {
  std::size_t first = 0;
  while (first < items_.size() && items_[first].blended != blended) ++first;
  if (first == items_.size()) return;
  gl_.glEnable(GL_DEPTH_TEST);
  gl_.glDepthFunc(GL_LEQUAL);
  gl_.glEnable(GL_CULL_FACE);
  gl_.glCullFace(GL_BACK);
  // Our triangles turn clockwise on the screen when they face the camera
  // (world and view are left-handed: x right, y up, z ahead).
  gl_.glFrontFace(GL_CW);
  if (blended) {
    gl_.glEnable(GL_BLEND);
    gl_.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl_.glDepthMask(GL_FALSE);
  } else {
    gl_.glDisable(GL_BLEND);
    gl_.glDepthMask(GL_TRUE);
  }
  RenderStats& stats = frame.stats;
  // The program in use when it has no lights (a lit one is set per draw).
  GLuint current = 0;
  auto draw = [&](const MeshShader(&shaders)[MeshShader::kLightVariants], std::uint32_t mask) {
    if (mask) {
      useWithLights(shaders, mask);
      current = 0;
    } else if (shaders[0].program != current) {
      gl_.glUseProgram(shaders[0].program);
      current = shaders[0].program;
    }
  };
  // The timer (a benchmark's) splits the opaque meshes from the terrains,
  // which come last among them.
  bool timingGround = false;
  while (first < items_.size() && items_[first].blended == blended) {
    if (frame.timer && !blended && !timingGround && !items_[first].mesh->chunks.empty()) {
      frame.timer->mark(gl_, GlPass::Opaque);
      timingGround = true;
    }
    if (!items_[first].mesh->chunks.empty()) {
      // The terrains (together at the end of their list): every chunk of
      // every one in view in one order, near to far, so a nearer hill or
      // wall hides the ground behind it, whose pixels then fail the depth
      // test unshaded (far to near when they blend). Each chunk is finer
      // the nearer it is and takes only the lights that reach it.
      std::size_t end = first;
      while (end < items_.size() && items_[end].blended == blended && !items_[end].mesh->chunks.empty()) ++end;
      chunkOrder_.clear();
      for (std::size_t k = first; k < end; ++k) {
        const Mat4& model = items_[k].instance->model;
        const float scale = maxScale(model);
        const std::vector<TerrainMesh::Chunk>& chunks = items_[k].mesh->chunks;
        for (std::size_t c = 0; c < chunks.size(); ++c) {
          const Vec3 center(model * glm::vec4(chunks[c].center, 1));
          if (!sphereVisible(frame.viewProjection, center, chunks[c].radius * scale)) continue;
          const float distance = glm::length(center - frame.view.cameraPosition);
          chunkOrder_.push_back({blended ? -distance : distance, k, c});
        }
      }
      std::stable_sort(chunkOrder_.begin(), chunkOrder_.end(),
                       [](const ChunkRef& a, const ChunkRef& b) { return a.distance < b.distance; });
      const GlMeshCache::Mesh* bound = nullptr;
      std::size_t pointed = items_.size();
      for (const ChunkRef& ref : chunkOrder_) {
        const Item& item = items_[ref.item];
        GlMeshCache::Mesh& mesh = *item.mesh;
        if (&mesh != bound) {
          cache_.bind(mesh);
          if (mesh.groundTexture) {
            gl_.glActiveTexture(GL_TEXTURE1);
            gl_.glBindTexture(GL_TEXTURE_2D, mesh.groundTexture);
            gl_.glActiveTexture(GL_TEXTURE0);
          }
          bound = &mesh;
          pointed = items_.size();
        }
        if (ref.item != pointed) {
          cache_.pointInstancesAt(ref.item);
          pointed = ref.item;
        }
        const Mat4& model = item.instance->model;
        const float scale = maxScale(model);
        const TerrainMesh::Chunk& chunk = mesh.chunks[ref.chunk];
        const Vec3 center(model * glm::vec4(chunk.center, 1));
        const float radius = chunk.radius * scale;
        const int level = terrainLevel(std::abs(ref.distance), mesh.chunkSize * scale, chunk.levels);
        const std::uint32_t mask = item.instance->renderer->material.pointLights ? lightMaskFor(center, radius) : 0;
        draw(mesh.groundTexture ? shaders_.ground : shaders_.mesh[0], mask);
        gl_.glDrawElementsInstanced(
            GL_TRIANGLES, static_cast<GLsizei>(chunk.indexCount[level]), GL_UNSIGNED_INT,
            reinterpret_cast<const void*>(static_cast<std::uintptr_t>(chunk.firstIndex[level]) * sizeof(std::uint32_t)),
            1);
        ++stats.drawCalls;
        ++stats.terrainChunks;
        stats.triangles += static_cast<int>(chunk.indexCount[level] / 3);
        stats.terrainTriangles += static_cast<int>(chunk.indexCount[level] / 3);
      }
      for (std::size_t k = first; k < end; ++k)
        if (k == first || items_[k].mesh != items_[k - 1].mesh) ++stats.meshBatches;
      stats.meshInstances += static_cast<int>(end - first);
      first = end;
      continue;
    }
    std::size_t end = first + 1;
    while (end < items_.size() && items_[end].mesh == items_[first].mesh &&
           items_[end].variant == items_[first].variant && items_[end].blended == blended)
      ++end;
    GlMeshCache::Mesh& mesh = *items_[first].mesh;
    cache_.bind(mesh);
    {
      // The lights that reach any of the draw's instances.
      std::uint32_t mask = 0;
      for (std::size_t k = first; k < end; ++k) mask |= items_[k].lightMask;
      draw(shaders_.mesh[items_[first].variant & kSpecular], mask);
      cache_.pointInstancesAt(first);
      gl_.glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr,
                                  static_cast<GLsizei>(end - first));
      ++stats.drawCalls;
      stats.triangles += static_cast<int>(mesh.indexCount / 3 * (end - first));
    }
    ++stats.meshBatches;
    stats.meshInstances += static_cast<int>(end - first);
    first = end;
  }
  gl_.glDepthMask(GL_TRUE);
  gl_.glDisable(GL_BLEND);
  gl_.glDisable(GL_CULL_FACE);
  gl_.glBindVertexArray(0);
  if (frame.timer && !blended) frame.timer->mark(gl_, timingGround ? GlPass::Ground : GlPass::Opaque);
}

}  // namespace platform
