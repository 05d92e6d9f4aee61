#pragma once

#include <GL/glcorearb.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/Engine.h"
#include "platform/render/Font.h"
#include "platform/render/Picture.h"
#include "platform/render/SceneView.h"
#include "platform/sdl/GlFrame.h"
#include "platform/sdl/GlFunctions.h"
#include "platform/sdl/GlMeshCache.h"
#include "platform/sdl/GlMeshPass.h"
#include "platform/sdl/GlPassTimer.h"
#include "platform/sdl/GlShaders.h"
#include "platform/sdl/GlSkyPass.h"
#include "platform/sdl/GlSpritePass.h"
#include "platform/sdl/GlUiPass.h"

namespace platform {

class EventSystem;

struct RendererOptions {
  std::filesystem::path fontPath = kDefaultFontPath;
  // Multisampling of the 3D scene (the UI is smoothed in its shader): 0 or 1
  // none; -1 four samples on graphics hardware, none on a software renderer
  // (there it would halve the frame rate).
  int msaaSamples = -1;
};

// Draws the frame with OpenGL 3.3 core or OpenGL ES 3.0 (the shaders are
// written to both): the scene from the camera that renders (sky, lit meshes
// grouped into one instanced draw per mesh shape, fog, lamp halos, particle
// effects), then the UI on top, into the renderer's own buffers; then copies
// the picture to the window. The picture stays until the next frame, so a
// capture after rendering (the end of the frame, a script's screenshot)
// reads exactly what was shown.
//
// The passes draw in this order: the opaque meshes (GlMeshPass), the sky
// where they left the far plane showing (GlSkyPass), the blended meshes,
// particles and halos (GlSpritePass), then the UI (GlUiPass).
class GlRenderer : public FrameRenderer {
 public:
  GlRenderer(Engine& engine, const EventSystem* events, const GlFunctions& gl, bool gles);
  ~GlRenderer() override;
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Compiles the shaders and loads the font; false with `why` when it cannot.
  // Here and after each scene's warm-up, the pages of the driver's shader
  // compiler are let go (releaseCodePages): drawing runs none of that code.
  bool init(const RendererOptions& options, std::string& why);
  void render() override;
  // Draws the started scene once into the small warm-up picture: its meshes
  // are built and uploaded, its texts' glyphs baked and the shader states it
  // uses readied, so its first frame costs what the next ones do.
  void sceneStarted() override;

  // The last rendered frame (false before the first).
  bool capture(Picture& out) const;
  const RenderStats& stats() const { return stats_; }
  const GlShaders& shaders() const { return shaders_; }
  int msaaSamples() const { return samples_; }
  // Times the frame's passes apart while switched on (a benchmark's tool:
  // each pass then waits for the GPU).
  GlPassTimer& passTimer() { return timer_; }
  // The colour behind the UI when no camera renders.
  glm::vec4 clearColor{0.05f, 0.06f, 0.08f, 1};
  // False leaves the UI out of the frames (neither gathered nor drawn): the
  // frame benchmark's measure of what the UI costs.
  bool drawsUi = true;
  // False shades the scene under the UI's opaque quads too (the same
  // picture, at the cost of pixels nobody sees): a test's and a
  // benchmark's reference.
  bool skipsHiddenScene = true;

 private:
  bool ensureTargets(int width, int height);
  // A new render buffer `rb` of `format`, multisampled when `samples` > 1.
  void makeRenderbuffer(GLuint& rb, GLenum format, int samples, int width, int height);
  void releaseTargets();
  // Draws the scene into `fbo`; the pixels `hidden` lists (what the UI's
  // opaque quads will cover) start at the near plane, so no pass shades them.
  void drawScene(GLuint fbo, RenderStats& stats, GlPassTimer* timer,
                 const std::vector<GlUiPass::PixelRect>& hidden = {});
  // Draws every program of the shader registry once in each of its states,
  // in the vertex layout its pass draws it with, into the warm-up picture;
  // then copies that picture to the window as a frame's end does.
  void warmUp();

  Engine& engine_;
  const GlFunctions& gl_;
  bool gles_;
  RendererOptions options_;
  bool ready_ = false;

  GlShaders shaders_;
  GlMeshCache meshCache_;
  GlMeshPass meshPass_;
  GlSkyPass skyPass_;
  GlSpritePass spritePass_;
  GlUiPass uiPass_;

  int targetWidth_ = 0, targetHeight_ = 0, samples_ = 0;
  GLuint sceneFbo_ = 0, sceneColor_ = 0, sceneDepth_ = 0;  // multisampled when samples_ > 1
  GLuint resolveFbo_ = 0, resolveColor_ = 0;
  // The warm-up picture: a few pixels in the scene's formats.
  GLuint warmFbo_ = 0, warmColor_ = 0, warmDepth_ = 0, warmVao_ = 0;
  bool hasFrame_ = false;

  std::uint64_t frame_ = 0;
  SceneCollector collector_;
  SceneView view_;
  RenderStats stats_;
  GlPassTimer timer_;
};

}  // namespace platform
