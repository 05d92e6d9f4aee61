#include "platform/sdl/GlMeshPass.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

#include "platform/render/MeshRenderer.h"

namespace platform {

namespace {
constexpr int kSpecular = MeshShader::kSpecular, kLights = MeshShader::kLights;
constexpr int kMaxLights = MeshShader::kMaxLights;
}  // namespace

void GlMeshPass::prepare(GlFrame& frame, std::uint64_t frameNumber) {
  const SceneView& view = frame.view;
  items_.clear();
  // The lights nearest the camera, at most what the shader takes.
  lights_.clear();
  for (const auto& l : view.lights) lights_.push_back(&l);
  std::stable_sort(lights_.begin(), lights_.end(), [&](const LightInstance* a, const LightInstance* b) {
    return glm::length(a->position - view.cameraPosition) - a->range <
           glm::length(b->position - view.cameraPosition) - b->range;
  });
  if (lights_.size() > static_cast<std::size_t>(kMaxLights)) lights_.resize(kMaxLights);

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
  for (const MeshShader* shaderIt :
       {&shaders_[0], &shaders_[1], &shaders_[2], &shaders_[3], &groundShaders_[0], &groundShaders_[1]}) {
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

void GlMeshPass::sendLights(std::uint32_t mask) {
  // Only the lights of the mask, packed: the shader's loop runs over these alone.
  std::array<float, kMaxLights * 4> pos{}, col{}, dir{};
  GLint n = 0;
  for (std::size_t i = 0; i < lights_.size(); ++i) {
    if (!(mask & (1u << i))) continue;
    const LightInstance& l = *lights_[i];
    const auto k = static_cast<std::size_t>(n++) * 4;
    pos[k] = l.position.x, pos[k + 1] = l.position.y, pos[k + 2] = l.position.z, pos[k + 3] = std::max(l.range, 0.01f);
    col[k] = l.color.r, col[k + 1] = l.color.g, col[k + 2] = l.color.b, col[k + 3] = l.spot ? l.cosHalfAngle : -2.0f;
    dir[k] = l.direction.x, dir[k + 1] = l.direction.y, dir[k + 2] = l.direction.z;
  }
  for (const MeshShader* shader : {&shaders_[kLights], &shaders_[kLights | kSpecular], &groundShaders_[1]}) {
    gl_.glUseProgram(shader->program);
    gl_.glUniform1i(shader->lightCount, n);
    gl_.glUniform4fv(shader->lightPosition, kMaxLights, pos.data());
    gl_.glUniform4fv(shader->lightColor, kMaxLights, col.data());
    gl_.glUniform4fv(shader->lightDirection, kMaxLights, dir.data());
  }
}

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
  // The variant in use: 0 ... 3 a mesh shader, kGround + 0 or 1 a ground one.
  constexpr int kGround = 4;
  int current = -1;
  auto use = [&](int variant) {
    if (variant == current) return;
    gl_.glUseProgram(variant >= kGround ? groundShaders_[variant - kGround].program : shaders_[variant].program);
    current = variant;
  };
  // The timer (a benchmark's) splits the opaque meshes from the terrains,
  // which come last among them.
  bool timingGround = false;
  while (first < items_.size() && items_[first].blended == blended) {
    if (frame.timer && !blended && !timingGround && !items_[first].mesh->chunks.empty()) {
      frame.timer->mark(gl_, GlPass::Opaque);
      timingGround = true;
    }
    std::size_t end = first + 1;
    while (end < items_.size() && items_[end].mesh == items_[first].mesh &&
           items_[end].variant == items_[first].variant && items_[end].blended == blended)
      ++end;
    GlMeshCache::Mesh& mesh = *items_[first].mesh;
    cache_.bind(mesh);
    if (mesh.chunks.empty()) {
      if (items_[first].variant & kLights) {
        std::uint32_t mask = 0;
        for (std::size_t k = first; k < end; ++k) mask |= items_[k].lightMask;
        sendLights(mask);
        current = -1;
      }
      use(items_[first].variant);
      cache_.pointInstancesAt(first);
      gl_.glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr,
                                  static_cast<GLsizei>(end - first));
      ++stats.drawCalls;
      stats.triangles += static_cast<int>(mesh.indexCount / 3 * (end - first));
    } else {
      // A terrain: the chunks in view, each finer the nearer it is, each
      // with only the lights that reach it, and its texture if it has one.
      const bool textured = mesh.groundTexture != 0;
      if (textured) {
        gl_.glActiveTexture(GL_TEXTURE1);
        gl_.glBindTexture(GL_TEXTURE_2D, mesh.groundTexture);
        gl_.glActiveTexture(GL_TEXTURE0);
      }
      for (std::size_t k = first; k < end; ++k) {
        const Mat4& model = items_[k].instance->model;
        const float scale = maxScale(model);
        cache_.pointInstancesAt(k);
        // The chunks in view near to far: a nearer hill hides the ground
        // behind it, whose pixels then fail the depth test unshaded.
        chunkOrder_.clear();
        for (std::size_t c = 0; c < mesh.chunks.size(); ++c) {
          const TerrainMesh::Chunk& chunk = mesh.chunks[c];
          const Vec3 center(model * glm::vec4(chunk.center, 1));
          if (!sphereVisible(frame.viewProjection, center, chunk.radius * scale)) continue;
          chunkOrder_.push_back({glm::length(center - frame.view.cameraPosition), c});
        }
        std::sort(chunkOrder_.begin(), chunkOrder_.end());
        for (const auto& [distance, c] : chunkOrder_) {
          const TerrainMesh::Chunk& chunk = mesh.chunks[c];
          const Vec3 center(model * glm::vec4(chunk.center, 1));
          const float radius = chunk.radius * scale;
          const int level = terrainLevel(distance, mesh.chunkSize * scale, chunk.levels);
          const std::uint32_t mask =
              items_[k].instance->renderer->material.pointLights ? lightMaskFor(center, radius) : 0;
          if (mask) {
            sendLights(mask);
            current = -1;
          }
          use(textured ? kGround + (mask ? 1 : 0) : mask ? kLights : 0);
          gl_.glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(chunk.indexCount[level]), GL_UNSIGNED_INT,
                                      reinterpret_cast<const void*>(
                                          static_cast<std::uintptr_t>(chunk.firstIndex[level]) * sizeof(std::uint32_t)),
                                      1);
          ++stats.drawCalls;
          ++stats.terrainChunks;
          stats.triangles += static_cast<int>(chunk.indexCount[level] / 3);
          stats.terrainTriangles += static_cast<int>(chunk.indexCount[level] / 3);
        }
      }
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
