#pragma once

#include <GL/glcorearb.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/render/Font.h"
#include "platform/render/Mesh.h"
#include "platform/render/Picture.h"
#include "platform/render/SceneView.h"
#include "platform/sdl/GlFunctions.h"

namespace platform {

class EventSystem;

struct RendererOptions {
  std::filesystem::path fontPath = kDefaultFontPath;
  // Multisampling of the 3D scene (the UI is smoothed in its shader): 0 or 1
  // none; -1 four samples on graphics hardware, none on a software renderer
  // (there it would halve the frame rate).
  int msaaSamples = -1;
};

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

// Draws the frame with OpenGL 3.3 core or OpenGL ES 3.0 (the shaders are
// written to both): the scene from the camera that renders (sky, lit meshes
// grouped into one instanced draw per mesh shape, fog, lamp halos, particle
// effects), then the UI on top, into the renderer's own buffers; then copies
// the picture to the window. The picture stays until the next frame, so a
// capture after rendering (the end of the frame, a script's screenshot)
// reads exactly what was shown.
//
// UI looks: an Image's sprite is a list of words. "rounded" rounds the
// corners, "pill" (or "circle") rounds the short sides fully, "glow" is a
// soft light fading out to the rect's edge; "gradient" lightens the top and
// darkens the bottom, "shadow" drops a soft shadow, "outline" rims it in
// white. A button's own image takes the button's tint; pressed, the button
// and everything on it sink a little, and a button that is not
// interactable fades what is on it. Light text gets a soft shadow below it.
class GlRenderer : public FrameRenderer {
 public:
  GlRenderer(Engine& engine, const EventSystem* events, const GlFunctions& gl, bool gles);
  ~GlRenderer() override;
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Compiles the shaders and loads the font; false with `why` when it cannot.
  bool init(const RendererOptions& options, std::string& why);
  void render() override;

  // The last rendered frame (false before the first).
  bool capture(Picture& out) const;
  const RenderStats& stats() const { return stats_; }
  int msaaSamples() const { return samples_; }
  // The colour behind the UI when no camera renders.
  glm::vec4 clearColor{0.05f, 0.06f, 0.08f, 1};

 private:
  struct Program {
    GLuint id = 0;
    std::map<std::string, GLint> uniforms;
  };
  struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    Vec3 center{0};
    float radius = 0;
    std::weak_ptr<const HeightGrid> grid;    // terrain: the grid it was built from
    std::vector<TerrainMesh::Chunk> chunks;  // terrain: drawn chunk by chunk, each at its level of detail
    float chunkSize = 0;
    std::uint64_t lastUsed = 0;
  };
  struct MeshKey {
    MeshKind kind;
    int x, y, z;  // dimensions in tenths of millimetres
    const HeightGrid* grid;
    auto operator<=>(const MeshKey&) const = default;
  };
  struct InstanceData;
  struct UiVertex;
  // One visible mesh instance this frame.
  struct Item {
    GpuMesh* mesh = nullptr;
    const MeshInstance* instance = nullptr;
    bool blended = false;
    float distance = 0;           // from the camera
    std::uint32_t lightMask = 0;  // the lights (of those sent) that reach it
    int variant = 0;              // kSpecular | kLights
  };

  bool buildProgram(Program& p, const char* vertex, const char* fragment, std::string& why, const char* defines = "");
  // A vertex array whose attributes 0 … vec4s-1 are vec4s per instance, packed in one buffer.
  void makeInstanceArray(GLuint& vao, GLuint& vbo, GLuint vec4s);
  // Uploads `instances` into `vbo` and draws one camera-facing quad per instance of
  // `floatsPerInstance` floats, blended with the given factors.
  void drawBlendedQuads(GLuint vao, GLuint vbo, const std::vector<float>& instances, int floatsPerInstance,
                        GLenum sourceFactor, GLenum destinationFactor);
  GLint uniform(Program& p, const char* name);
  bool ensureTargets(int width, int height);
  void releaseTargets();
  GpuMesh* meshFor(const MeshRenderer& r);
  void drawScene();
  void drawSky();
  void prepareMeshes();
  void drawMeshes(bool blended);
  // The lights (of those sent to the shader) whose range reaches a sphere.
  std::uint32_t lightMaskFor(Vec3 center, float radius) const;
  // Hands the lights of a mask to the shader variants that take lights.
  void sendLights(std::uint32_t mask);
  void drawGlows();
  void drawParticles();
  void drawUi(int width, int height);
  void countDraw() { ++stats_.drawCalls; }

  Engine& engine_;
  const EventSystem* events_;
  const GlFunctions& gl_;
  bool gles_;
  RendererOptions options_;
  bool ready_ = false;

  // The mesh shader in four variants, with and without the lamps' lights
  // and the sun's shine: a software renderer pays for a branch whether it is
  // taken or not, so what a draw does not need is left out of its shader.
  static constexpr int kSpecular = 1, kLights = 2;
  Program meshPrograms_[4];
  Program skyProgram_, glowProgram_, particleProgram_;
  Program uiPrograms_[3];  // flat rectangles, rounded and soft shapes, glyphs
  GLuint emptyVao_ = 0;    // for draws whose vertices come from gl_VertexID
  GLuint instanceVbo_ = 0, glowVao_ = 0, glowVbo_ = 0, particleVao_ = 0, particleVbo_ = 0;
  GLuint uiVao_ = 0, uiVbo_ = 0, uiIbo_ = 0;
  std::size_t uiIndexQuads_ = 0;
  GLuint atlasTexture_ = 0;

  int targetWidth_ = 0, targetHeight_ = 0, samples_ = 0;
  GLuint sceneFbo_ = 0, sceneColor_ = 0, sceneDepth_ = 0;  // multisampled when samples_ > 1
  GLuint resolveFbo_ = 0, resolveColor_ = 0;
  bool hasFrame_ = false;

  std::map<MeshKey, GpuMesh> meshes_;
  std::uint64_t frame_ = 0;
  std::vector<Item> items_;
  std::vector<const LightInstance*> lights_;  // those sent to the shader this frame
  SceneCollector collector_;
  SceneView view_;
  Mat4 viewProjection_{1};
  Font font_;
  RenderStats stats_;
};

}  // namespace platform
