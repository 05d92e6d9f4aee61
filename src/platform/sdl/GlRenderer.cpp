#include "platform/sdl/GlRenderer.h"

#include <algorithm>
#include <cstddef>

#include "platform/Log.h"
#include "platform/sdl/CodePages.h"

namespace platform {

namespace {
// Pixels across the warm-up picture: not a power of two, as the frame's
// picture is not, so the copy to the window reads it with the same sampling
// code the frame's copy uses.
constexpr int kWarmSize = 3;
}  // namespace

GlRenderer::GlRenderer(Engine& engine, const EventSystem* events, const GlFunctions& gl, bool gles)
    : engine_(engine),
      gl_(gl),
      gles_(gles),
      meshCache_(gl),
      meshPass_(gl, shaders_, meshCache_),
      skyPass_(gl, shaders_.sky),
      spritePass_(gl, shaders_.glow, shaders_.particle),
      uiPass_(gl, events, shaders_.ui) {}

GlRenderer::~GlRenderer() {
  if (!gl_.glDeleteBuffers) return;
  releaseTargets();
  if (warmFbo_) gl_.glDeleteFramebuffers(1, &warmFbo_);
  for (GLuint rb : {warmColor_, warmDepth_})
    if (rb) gl_.glDeleteRenderbuffers(1, &rb);
  if (warmVao_) gl_.glDeleteVertexArrays(1, &warmVao_);
  shaders_.release(gl_);
}

bool GlRenderer::init(const RendererOptions& options, std::string& why) {
  options_ = options;
  // Loading the driver ran its compiler's start-up code: none of it runs again.
  releaseCodePages();
  if (!shaders_.build(gl_, gles_, why)) return false;
  if (!uiPass_.loadFont(options.fontPath, why)) return false;
  skyPass_.init();
  meshCache_.init();
  spritePass_.init();
  uiPass_.init();

  GLint maxSamples = 0;
  gl_.glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  int samples = options.msaaSamples;
  if (samples < 0) {
    const auto* name = reinterpret_cast<const char*>(gl_.glGetString(GL_RENDERER));
    const std::string renderer = name ? name : "";
    const bool software = renderer.find("llvmpipe") != std::string::npos ||
                          renderer.find("softpipe") != std::string::npos ||
                          renderer.find("SwiftShader") != std::string::npos;
    samples = software ? 0 : 4;
  }
  samples_ = std::clamp(samples, 0, std::max(0, static_cast<int>(maxSamples)));
  if (samples_ < 2) samples_ = 0;

  // The warm-up picture, in the formats the scene is drawn in.
  makeRenderbuffer(warmColor_, GL_RGBA8, samples_, kWarmSize, kWarmSize);
  makeRenderbuffer(warmDepth_, GL_DEPTH_COMPONENT24, samples_, kWarmSize, kWarmSize);
  gl_.glGenFramebuffers(1, &warmFbo_);
  gl_.glBindFramebuffer(GL_FRAMEBUFFER, warmFbo_);
  gl_.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, warmColor_);
  gl_.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, warmDepth_);
  const bool warmComplete = gl_.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  gl_.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  gl_.glGenVertexArrays(1, &warmVao_);
  if (!warmComplete) {
    why = "cannot make the renderer's warm-up frame buffer";
    return false;
  }
  warmUp();
  releaseCodePages();
  ready_ = gl_.glGetError() == GL_NO_ERROR;
  if (!ready_) why = "OpenGL reported an error while setting up the renderer";
  return ready_;
}

// ---------------------------------------------------------------- targets

void GlRenderer::makeRenderbuffer(GLuint& rb, GLenum format, int samples, int width, int height) {
  gl_.glGenRenderbuffers(1, &rb);
  gl_.glBindRenderbuffer(GL_RENDERBUFFER, rb);
  if (samples > 1)
    gl_.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
  else
    gl_.glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
}

void GlRenderer::releaseTargets() {
  // Both names may stand for one framebuffer; clearing one keeps it from being deleted twice.
  if (sceneFbo_ == resolveFbo_) sceneFbo_ = 0;  // one buffer without multisampling
  for (GLuint* fbo : {&sceneFbo_, &resolveFbo_})
    if (*fbo) gl_.glDeleteFramebuffers(1, fbo), *fbo = 0;
  for (GLuint* rb : {&sceneColor_, &sceneDepth_, &resolveColor_})
    if (*rb) gl_.glDeleteRenderbuffers(1, rb), *rb = 0;
  // The zero size makes ensureTargets build again, and capture fails until another frame is drawn.
  targetWidth_ = targetHeight_ = 0;
  hasFrame_ = false;
}

bool GlRenderer::ensureTargets(int width, int height) {
  if (width == targetWidth_ && height == targetHeight_ && resolveFbo_) return true;
  releaseTargets();
  auto storage = [&](GLuint& rb, GLenum format, int samples) { makeRenderbuffer(rb, format, samples, width, height); };
  auto complete = [&] { return gl_.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE; };
  // The picture: what the UI goes on, what is copied to the window and captured.
  storage(resolveColor_, GL_RGBA8, 0);
  gl_.glGenFramebuffers(1, &resolveFbo_);
  gl_.glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
  gl_.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor_);
  bool ok;
  if (samples_ > 1) {
    // The scene is drawn multisampled apart, then resolved into the picture.
    ok = complete();
    storage(sceneColor_, GL_RGBA8, samples_);
    storage(sceneDepth_, GL_DEPTH_COMPONENT24, samples_);
    gl_.glGenFramebuffers(1, &sceneFbo_);
    gl_.glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
    gl_.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor_);
    gl_.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
    ok = ok && complete();
  } else {
    // Straight into the picture, with a depth buffer of its own.
    storage(sceneDepth_, GL_DEPTH_COMPONENT24, 0);
    gl_.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
    sceneFbo_ = resolveFbo_;
    ok = complete();
  }
  gl_.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!ok) {
    engine_.log().error("renderer: cannot make a " + std::to_string(width) + "x" + std::to_string(height) +
                        " frame buffer");
    releaseTargets();
    return false;
  }
  targetWidth_ = width;
  targetHeight_ = height;
  return true;
}

// ---------------------------------------------------------------- the frame

void GlRenderer::render() {
  stats_ = RenderStats{};
  if (!ready_) return;
  ++frame_;
  const Vec2 screen = engine_.screenSize();
  const int width = static_cast<int>(screen.x), height = static_cast<int>(screen.y);
  if (width < 1 || height < 1) return;  // minimised
  if (!ensureTargets(width, height)) return;

  timer_.begin(gl_);
  collector_.collect(engine_, screen, view_);
  if (drawsUi) uiPass_.prepare(width, height);
  gl_.glViewport(0, 0, width, height);
  if (view_.camera) {
    static const std::vector<GlUiPass::PixelRect> kNone;
    drawScene(sceneFbo_, stats_, &timer_, drawsUi && skipsHiddenScene ? uiPass_.hiddenPixels() : kNone);
    if (sceneFbo_ != resolveFbo_) {
      // Resolve the multisampled scene into the picture the UI goes on.
      gl_.glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo_);
      gl_.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
      gl_.glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    timer_.mark(gl_, GlPass::Resolve);
  } else {
    gl_.glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
    gl_.glClearColor(clearColor.r, clearColor.g, clearColor.b, 1);
    gl_.glClear(GL_COLOR_BUFFER_BIT);
  }
  gl_.glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
  if (drawsUi) uiPass_.draw(width, height, stats_);
  timer_.mark(gl_, GlPass::Ui);

  // To the window.
  gl_.glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
  gl_.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  gl_.glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  gl_.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  timer_.mark(gl_, GlPass::Blit);
  hasFrame_ = true;

  meshCache_.releaseUnused(frame_);
}

bool GlRenderer::capture(Picture& out) const {
  if (!hasFrame_ || !resolveFbo_) return false;
  out.width = targetWidth_;
  out.height = targetHeight_;
  out.rgba.assign(static_cast<std::size_t>(targetWidth_) * static_cast<std::size_t>(targetHeight_) * 4, 0);
  std::vector<std::uint8_t> rows(out.rgba.size());
  gl_.glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
  // An RGBA row is a multiple of 4 bytes, so this alignment adds no padding and `stride` holds for
  // the rows read.
  gl_.glPixelStorei(GL_PACK_ALIGNMENT, 4);
  gl_.glReadPixels(0, 0, targetWidth_, targetHeight_, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  gl_.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // GL reads bottom row first; a picture starts at the top. The screen is opaque.
  const std::size_t stride = static_cast<std::size_t>(targetWidth_) * 4;
  // With a height of 3, row 0 from GL goes to row 2 of the picture and row 2 to row 0.
  for (int y = 0; y < targetHeight_; ++y)
    std::copy_n(
        rows.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * stride), stride,
        out.rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(targetHeight_ - 1 - y) * stride));
  // Alpha is every fourth byte from index 3; blending may have left other values there.
  for (std::size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
  return true;
}

void GlRenderer::drawScene(GLuint fbo, RenderStats& stats, GlPassTimer* timer,
                           const std::vector<GlUiPass::PixelRect>& hidden) {
  gl_.glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  gl_.glDepthMask(GL_TRUE);
  gl_.glClear(GL_DEPTH_BUFFER_BIT);
  // Under the UI's opaque quads the depth starts at the near plane: every
  // pass tests depth (less or equal), so nothing there is shaded, the sky
  // neither. The colour left there is the UI's to cover.
  if (!hidden.empty()) {
    const GLfloat nearPlane = 0;
    gl_.glEnable(GL_SCISSOR_TEST);
    for (const GlUiPass::PixelRect& r : hidden) {
      gl_.glScissor(r.x, r.y, r.width, r.height);
      gl_.glClearBufferfv(GL_DEPTH, 0, &nearPlane);
      stats.hiddenPixels += r.width * r.height;
    }
    gl_.glDisable(GL_SCISSOR_TEST);
  }
  GlFrame frame{view_, engine_.renderSettings(), view_.projection * view_.view, stats, engine_.screenSize().y, timer};
  auto mark = [&](GlPass pass) {
    if (timer) timer->mark(gl_, pass);
  };
  // Opaque meshes near to far, then the sky where they left the far plane
  // showing (no pixel of sky is shaded twice), then what blends over both.
  meshPass_.prepare(frame, frame_);
  mark(GlPass::Prepare);
  meshPass_.draw(frame, false);  // marks the opaque meshes and the ground apart
  skyPass_.draw(frame);
  mark(GlPass::Sky);
  meshPass_.draw(frame, true);
  mark(GlPass::Blended);
  spritePass_.drawParticles(frame);
  mark(GlPass::Particles);
  spritePass_.drawGlows(frame);
  mark(GlPass::Glows);
}

// ---------------------------------------------------------------- warm-up

void GlRenderer::warmUp() {
  gl_.glBindFramebuffer(GL_FRAMEBUFFER, warmFbo_);
  gl_.glViewport(0, 0, kWarmSize, kWarmSize);
  gl_.glBindVertexArray(warmVao_);
  uiPass_.bindAtlas();
  // Each state as the pass that uses it sets it.
  auto setState = [&](std::uint32_t state) {
    const bool ui = state == kDrawUi || state == kDrawUiOpaque, opaque = state == kDrawOpaque;
    if (ui)
      gl_.glDisable(GL_DEPTH_TEST);
    else
      gl_.glEnable(GL_DEPTH_TEST), gl_.glDepthFunc(GL_LEQUAL);
    gl_.glDepthMask(opaque ? GL_TRUE : GL_FALSE);
    if (opaque || state == kDrawSky || state == kDrawUiOpaque) {
      gl_.glDisable(GL_BLEND);
      return;
    }
    gl_.glEnable(GL_BLEND);
    if (state == kDrawAdditive)
      gl_.glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
    else if (state == kDrawParticle)
      gl_.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    else
      gl_.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  };
  // The mesh programs draw a mesh in the layout of every mesh draw (the
  // ground's with its texture, as a terrain binds it): the driver builds a
  // program's vertex fetching per layout, the pixels' texture reads per
  // texture state.
  const GlMeshCache::Mesh* meshes[2] = {&meshCache_.warmUpMesh(false), &meshCache_.warmUpMesh(true)};
  MeshInstanceData instance{};
  for (int i : {0, 5, 10, 15}) instance.model[i] = 1;
  for (int i : {0, 4, 8}) instance.normal[i] = 1;
  meshCache_.uploadInstances({instance});
  auto meshOf = [&](GLuint program) -> const GlMeshCache::Mesh* {
    for (const auto& variants : shaders_.mesh)
      for (const MeshShader& m : variants)
        if (m.program == program) return meshes[0];
    for (const MeshShader& m : shaders_.ground)
      if (m.program == program) {
        gl_.glUniform1i(m.groundTexture, 1);
        return meshes[1];
      }
    return nullptr;
  };
  // The halos and particles draw instanced quads, each instance read as
  // vec4s from an array of its own (GlSpritePass): two a halo, three a
  // particle.
  GlInstanceArray sprites[2];
  sprites[0].create(gl_, 2);
  sprites[1].create(gl_, 3);
  const float noInstance[12] = {};
  for (GlInstanceArray& a : sprites) {
    gl_.glBindBuffer(GL_ARRAY_BUFFER, a.vbo);
    gl_.glBufferData(GL_ARRAY_BUFFER, sizeof noInstance, noInstance, GL_STREAM_DRAW);
  }
  auto spritesOf = [&](GLuint program) -> const GlInstanceArray* {
    if (program == shaders_.glow.program) return &sprites[0];
    if (program == shaders_.particle.program) return &sprites[1];
    return nullptr;
  };
  for (const GlProgram& p : shaders_.programs) {
    gl_.glUseProgram(p.program);
    const GlMeshCache::Mesh* mesh = meshOf(p.program);
    const GlInstanceArray* quads = spritesOf(p.program);
    if (quads) {
      gl_.glBindVertexArray(quads->vao);
    } else if (mesh && mesh->vao) {
      meshCache_.bind(*mesh);
      meshCache_.pointInstancesAt(0);
      gl_.glActiveTexture(GL_TEXTURE1);
      gl_.glBindTexture(GL_TEXTURE_2D, mesh->groundTexture);
      gl_.glActiveTexture(GL_TEXTURE0);
    } else {
      gl_.glBindVertexArray(warmVao_);
    }
    for (std::uint32_t state = 1; state != 0 && state <= p.states; state <<= 1) {
      if (!(p.states & state)) continue;
      setState(state);
      if (quads)
        gl_.glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, 1);
      else if (mesh && mesh->vao)
        gl_.glDrawElementsInstanced(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr, 1);
      else
        gl_.glDrawArrays(GL_TRIANGLES, 0, 3);
    }
  }
  gl_.glBindVertexArray(0);
  for (GlInstanceArray& a : sprites) a.release(gl_);
  gl_.glActiveTexture(GL_TEXTURE1);
  gl_.glBindTexture(GL_TEXTURE_2D, 0);
  gl_.glActiveTexture(GL_TEXTURE0);
  gl_.glDepthMask(GL_TRUE);
  gl_.glDisable(GL_BLEND);
  // A depth clear of part of the picture, as a frame under opaque UI makes.
  const GLfloat nearPlane = 0;
  gl_.glEnable(GL_SCISSOR_TEST);
  gl_.glScissor(0, 0, 1, 1);
  gl_.glClearBufferfv(GL_DEPTH, 0, &nearPlane);
  gl_.glDisable(GL_SCISSOR_TEST);
  // The copy to the window, as each frame ends. It lands in the window's
  // back buffer, which the first frame's copy covers before it is shown.
  gl_.glBindFramebuffer(GL_READ_FRAMEBUFFER, warmFbo_);
  gl_.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  gl_.glBlitFramebuffer(0, 0, kWarmSize, kWarmSize, 0, 0, kWarmSize, kWarmSize, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  gl_.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  gl_.glFinish();
}

void GlRenderer::sceneStarted() {
  if (!ready_) return;
  const Vec2 screen = engine_.screenSize();
  const int width = static_cast<int>(screen.x), height = static_cast<int>(screen.y);
  if (width < 1 || height < 1) return;
  // The whole frame squeezed into the warm-up picture: every draw it makes,
  // in its own states and vertex layouts, at the cost of a few pixels.
  RenderStats stats;
  collector_.collect(engine_, screen, view_);
  gl_.glViewport(0, 0, kWarmSize, kWarmSize);
  if (view_.camera) drawScene(warmFbo_, stats, nullptr);
  gl_.glBindFramebuffer(GL_FRAMEBUFFER, warmFbo_);
  uiPass_.prepare(width, height);
  uiPass_.draw(width, height, stats);
  gl_.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  gl_.glFinish();
  // The shader code is built: the compiler's pages go until the next build.
  releaseCodePages();
}

}  // namespace platform
