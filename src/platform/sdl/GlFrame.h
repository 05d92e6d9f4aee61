#pragma once

#include "platform/RenderSettings.h"
#include "platform/render/SceneView.h"
#include "platform/sdl/GlPassTimer.h"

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
  int uiDraws = 0;
  // Pixels the UI's quads cover, by how they are drawn: flat and blended,
  // through the shape program, glyphs, flat and opaque (not blended).
  int uiPixels[4] = {0, 0, 0, 0};
  int uiQuadsCovered = 0;    // left out whole: later opaque UI hides every pixel of them
  int hiddenPixels = 0;      // scene pixels not shaded: opaque UI covers them (overlaps count twice)
  int triangles = 0;         // of the meshes handed to the GPU (a terrain's: its chunks in view, at their detail)
  int terrainTriangles = 0;  // of those, the terrain's
};

// What the scene's passes share while one frame is drawn: the view from the
// camera, the engine's sky and fog, and the frame's counts.
struct GlFrame {
  const SceneView& view;
  const RenderSettings& settings;
  Mat4 viewProjection;
  RenderStats& stats;
  float screenHeight = 0;        // pixels
  GlPassTimer* timer = nullptr;  // times the passes apart when set and on
};

// Whether a sphere reaches into the view of a view-projection matrix.
bool sphereVisible(const Mat4& viewProjection, Vec3 center, float radius);
// The largest scale of a transform's axes (what a bounding radius grows by).
float maxScale(const Mat4& m);
// How many pixels a sphere's radius spans on the screen, seen from the
// frame's camera (very many when the camera is inside it).
float pixelRadius(const GlFrame& frame, Vec3 center, float radius);

}  // namespace platform
