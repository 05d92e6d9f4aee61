#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/sdl/GlFrame.h"
#include "platform/sdl/GlFunctions.h"
#include "platform/sdl/GlLights.h"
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
  GlMeshPass(const GlFunctions& gl, const GlShaders& shaders, GlMeshCache& cache)
      : gl_(gl), shaders_(shaders), cache_(cache) {}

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
    std::uint32_t lightMask = 0;  // the lights (of those chosen) that reach it
    int variant = 0;              // MeshShader::kSpecular | MeshShader::kLights: what its draw groups by
  };
  // The lights (of those chosen) whose range reaches a sphere.
  std::uint32_t lightMaskFor(Vec3 center, float radius) const;
  // Puts the variant of `shaders` (indexed by light variant) that holds the
  // lights of `mask` in use, with those lights in its slots.
  void useWithLights(const MeshShader (&shaders)[MeshShader::kLightVariants], std::uint32_t mask);

  const GlFunctions& gl_;
  const GlShaders& shaders_;
  GlMeshCache& cache_;
  std::vector<Item> items_;
  std::vector<const LightInstance*> lights_;  // the frame's chosen lamps (chooseLights)
  PackedLights packed_;
  std::vector<MeshInstanceData> instances_;
  // A terrain's chunk in view: its distance (negative when it blends, for
  // far to near), the terrain's item and the chunk's index.
  struct ChunkRef {
    float distance;
    std::size_t item, chunk;
  };
  std::vector<ChunkRef> chunkOrder_;
};

}  // namespace platform
