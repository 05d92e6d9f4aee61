#pragma once

#include "platform/RenderSettings.h"
#include "platform/render/SceneView.h"

namespace platform {

// What the last frame cost.
struct RenderStats {
  int drawCalls = 0;
  int meshInstances = 0;  // drawn (after culling)
  int meshesCulled = 0;   // outside the camera's view
  int meshBatches = 0;    // instanced draws of meshes
  int particles = 0;
  int terrainChunks = 0;  // drawn (after culling)
  int uiQuads = 0;
};

// What the scene's passes share while one frame is drawn: the view from the
// camera, the engine's sky and fog, and the frame's counts.
struct GlFrame {
  const SceneView& view;
  const RenderSettings& settings;
  Mat4 viewProjection;
  RenderStats& stats;
};

// Whether a sphere reaches into the view of a view-projection matrix.
bool sphereVisible(const Mat4& viewProjection, Vec3 center, float radius);
// The largest scale of a transform's axes (what a bounding radius grows by).
float maxScale(const Mat4& m);

}  // namespace platform
