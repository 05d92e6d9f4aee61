#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/sdl/GlFrame.h"
#include "platform/sdl/GlFunctions.h"
#include "platform/sdl/GlMeshCache.h"
#include "platform/sdl/GlShaders.h"

namespace platform {

// The scene's lit meshes: culled against the view, grouped into one
// instanced draw per mesh shape and shader variant, the groups and their
// instances near to far, each draw with only the lamps' lights that reach
// it; a terrain chunk by chunk, each chunk at its level of detail, with its
// ground texture when it has one.
class GlMeshPass {
 public:
  GlMeshPass(const GlFunctions& gl, MeshShader (&shaders)[4], MeshShader (&groundShaders)[2], GlMeshCache& cache)
      : gl_(gl), shaders_(shaders), groundShaders_(groundShaders), cache_(cache) {}

  // Culls and orders the frame's meshes, uploads their instances and hands
  // the view, the sun and the fog to the shaders.
  void prepare(GlFrame& frame, std::uint64_t frameNumber);
  // Draws the opaque meshes (written to the depth) or the blended ones.
  void draw(GlFrame& frame, bool blended);

 private:
  // One visible mesh instance this frame.
  struct Item {
    GlMeshCache::Mesh* mesh = nullptr;
    const MeshInstance* instance = nullptr;
    bool blended = false;
    float distance = 0;           // from the camera
    std::uint32_t lightMask = 0;  // the lights (of those sent) that reach it
    int variant = 0;              // MeshShader::kSpecular | MeshShader::kLights
  };
  // The lights (of those sent to the shader) whose range reaches a sphere.
  std::uint32_t lightMaskFor(Vec3 center, float radius) const;
  // Hands the lights of a mask to the shader variants that take lights.
  void sendLights(std::uint32_t mask);

  const GlFunctions& gl_;
  MeshShader (&shaders_)[4];
  MeshShader (&groundShaders_)[2];  // a terrain with its texture, without and with the lamps' lights
  GlMeshCache& cache_;
  std::vector<Item> items_;
  std::vector<const LightInstance*> lights_;  // those sent to the shader this frame
  std::vector<MeshInstanceData> instances_;
  std::vector<std::pair<float, std::size_t>> chunkOrder_;  // a terrain's chunks in view: distance, index
};

}  // namespace platform
