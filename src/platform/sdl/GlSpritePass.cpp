#include "platform/sdl/GlSpritePass.h"

#include <algorithm>

#include "platform/ParticleSystem.h"
#include "platform/render/MeshRenderer.h"

namespace platform {

namespace {
// The share of the sun's light a particle takes: a puff has no face turned
// to the sun, and in full sun the dust keeps about its own colour.
constexpr float kParticleSunShare = 0.6f;
}  // namespace

GlSpritePass::~GlSpritePass() {
  glows_.release(gl_);
  particles_.release(gl_);
}

void GlSpritePass::init() {
  // Halos: one centre and colour per instance. Particles: centre and size,
  // velocity, colour per instance.
  glows_.create(gl_, 2);
  // Groups of four floats: two make the 8 and three the 12 floats per instance that the draw
  // methods push, so a change in one place needs the other.
  particles_.create(gl_, 3);
}

void GlSpritePass::drawGlows(GlFrame& frame) {
  const SceneView& view = frame.view;
  instances_.clear();
  for (const MeshInstance& inst : view.meshes) {
    const Material& m = inst.renderer->material;
    // Written as !(glow > 0) so that a NaN glow is skipped as well.
    if (!m.emissive || !(m.glow > 0)) continue;
    const Vec3 center(inst.model[3]);
    // The halo's radius: the lamp's own size times its glow.
    const float size =
        std::max({inst.renderer->size.x, inst.renderer->size.y, inst.renderer->size.z}) * maxScale(inst.model);
    // A lamp whose largest side is 0.2 after scaling, with glow 2, gets 0.2 * 1.5 * 2 = 0.6. The
    // floor of 0.05 keeps a tiny or flat mesh from losing its halo.
    const float radius = std::max(size, 0.05f) * 1.5f * m.glow;
    if (!sphereVisible(frame.viewProjection, center, radius)) continue;
    instances_.insert(instances_.end(), {center.x, center.y, center.z, radius, m.emissiveColor.r, m.emissiveColor.g,
                                         m.emissiveColor.b, 1.0f});
  }
  // With nothing visible, no GL state is touched and no draw call is counted.
  if (instances_.empty()) return;
  gl_.glUseProgram(glowShader_.program);
  gl_.glUniformMatrix4fv(glowShader_.viewProjection, 1, GL_FALSE, &frame.viewProjection[0][0]);
  // The first two columns of the inverted view matrix are the camera's right and up axes in world
  // space, which turn the quads towards the viewer.
  const Mat4 cameraToWorld = glm::inverse(view.view);
  const Vec3 right(cameraToWorld[0]), up(cameraToWorld[1]);
  gl_.glUniform3f(glowShader_.cameraRight, right.x, right.y, right.z);
  gl_.glUniform3f(glowShader_.cameraUp, up.x, up.y, up.z);
  gl_.glUniform3f(glowShader_.cameraPosition, view.cameraPosition.x, view.cameraPosition.y, view.cameraPosition.z);
  drawQuads(frame, glows_, 8, GL_ONE, GL_ONE);  // additive: halos add light
}

void GlSpritePass::drawParticles(GlFrame& frame) {
  const SceneView& view = frame.view;
  // Every particle of every system in one instanced draw.
  instances_.clear();
  for (const ParticleSystem* system : view.particles) {
    const float lit = system->lit ? 1.0f : 0.0f;
    system->forEachPlaced([&](const Particle& p) {
      if (!sphereVisible(frame.viewProjection, p.position, p.size)) return;
      instances_.insert(instances_.end(), {p.position.x, p.position.y, p.position.z, p.size, p.velocity.x, p.velocity.y,
                                           p.velocity.z, lit, p.color.r, p.color.g, p.color.b, p.color.a});
    });
  }
  if (instances_.empty()) return;
  frame.stats.particles = static_cast<int>(instances_.size() / 12);
  const ParticleShader& shader = particleShader_;
  gl_.glUseProgram(shader.program);
  gl_.glUniformMatrix4fv(shader.viewProjection, 1, GL_FALSE, &frame.viewProjection[0][0]);
  const Mat4 cameraToWorld = glm::inverse(view.view);
  const Vec3 up(cameraToWorld[1]), cam = view.cameraPosition;
  auto set3 = [&](GLint location, Vec3 v) { gl_.glUniform3f(location, v.x, v.y, v.z); };
  set3(shader.cameraPosition, cam);
  set3(shader.cameraUp, up);
  gl_.glUniform1f(shader.stretch, 0.04f);
  // The angle across a pixel at the middle of the screen, from the projection's vertical scale.
  const float screenPixels = std::max(frame.screenHeight, 1.0f);
  gl_.glUniform1f(shader.pixelAngle, 2.0f / (std::max(view.projection[1][1], 1e-6f) * screenPixels));
  gl_.glUniform1f(shader.screenPixels, screenPixels);
  const SkyMaterial& sky = frame.settings.skybox;
  set3(shader.ambientSky, sky.ambientSky);
  set3(shader.ambientGround, sky.ambientGround);
  set3(shader.sunColor, view.hasSun ? view.sunColor * kParticleSunShare : Vec3(0));
  sendLights(frame);
  set3(shader.fogColor, frame.settings.effectiveFogColor());
  gl_.glUniform1f(shader.fogDensity, frame.settings.effectiveFogDensity());
  drawQuads(frame, particles_, 12, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void GlSpritePass::sendLights(const GlFrame& frame) {
  // The mesh pass's lamps: the particles in a lamp's reach light as the
  // ground under them does.
  constexpr auto kMax = static_cast<std::size_t>(ParticleShader::kMaxLights);
  chooseLights(frame.view, kMax, lights_);
  packed_.pack(lights_, ~0u);
  const ParticleShader& shader = particleShader_;
  gl_.glUniform1i(shader.lightCount, packed_.count);
  gl_.glUniform4fv(shader.lightPosition, static_cast<GLsizei>(kMax), packed_.position.data());
  gl_.glUniform4fv(shader.lightColor, static_cast<GLsizei>(kMax), packed_.color.data());
  gl_.glUniform4fv(shader.lightDirection, static_cast<GLsizei>(kMax), packed_.direction.data());
}

void GlSpritePass::drawQuads(GlFrame& frame, const GlInstanceArray& array, int floatsPerInstance, GLenum sourceFactor,
                             GLenum destinationFactor) {
  gl_.glBindBuffer(GL_ARRAY_BUFFER, array.vbo);
  // Replaces the buffer's whole store, so the size may differ on every call and the halos and
  // particles need no fixed limit.
  gl_.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(float)), instances_.data(),
                   GL_STREAM_DRAW);
  // Tested against the scene's depth, written into none of it; the frame's alpha stays as it is.
  gl_.glEnable(GL_DEPTH_TEST);
  gl_.glDepthMask(GL_FALSE);
  gl_.glEnable(GL_BLEND);
  gl_.glBlendFuncSeparate(sourceFactor, destinationFactor, GL_ZERO, GL_ONE);
  gl_.glBindVertexArray(array.vao);
  // Each instance is a strip of four vertices; 24 floats at 8 per instance draw 3 quads. A
  // floatsPerInstance that disagrees with the pushed data would give a wrong count.
  gl_.glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(instances_.size()) / floatsPerInstance);
  ++frame.stats.drawCalls;
  gl_.glDepthMask(GL_TRUE);
  gl_.glDisable(GL_BLEND);
  gl_.glBindVertexArray(0);
}

}  // namespace platform
