/*
 * Gathers the visible halos or particles of a frame on the CPU as a flat list of floats, then
 * draws them all with one instanced call. Both draw methods cull, fill the shared instances_ and
 * set their own program's uniforms before handing over to drawQuads(), which uploads and blends.
 * Because they share that list, each clears it first and must finish its draw before the other
 * starts. init() has to create the instance arrays before either is called.
 */
#include "platform/sdl/GlSpritePass.h"

#include <algorithm>

#include "platform/ParticleSystem.h"
#include "platform/render/MeshRenderer.h"

namespace platform {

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
  instances_.clear();
  for (const ParticleSystem* system : view.particles)
    for (const Particle& p : system->particles()) {
      if (!sphereVisible(frame.viewProjection, p.position, p.size)) continue;
      instances_.insert(instances_.end(), {p.position.x, p.position.y, p.position.z, p.size, p.velocity.x, p.velocity.y,
                                           p.velocity.z, 0.0f, p.color.r, p.color.g, p.color.b, p.color.a});
    }
  if (instances_.empty()) return;
  // Counts only the particles that passed the visibility test, at 12 floats each.
  frame.stats.particles = static_cast<int>(instances_.size() / 12);
  gl_.glUseProgram(particleShader_.program);
  gl_.glUniformMatrix4fv(particleShader_.viewProjection, 1, GL_FALSE, &frame.viewProjection[0][0]);
  const Mat4 cameraToWorld = glm::inverse(view.view);
  const Vec3 up(cameraToWorld[1]), cam = view.cameraPosition;
  gl_.glUniform3f(particleShader_.cameraPosition, cam.x, cam.y, cam.z);
  gl_.glUniform3f(particleShader_.cameraUp, up.x, up.y, up.z);
  gl_.glUniform1f(particleShader_.stretch, 0.04f);
  const Vec3 fog = frame.settings.effectiveFogColor();
  gl_.glUniform3f(particleShader_.fogColor, fog.x, fog.y, fog.z);
  gl_.glUniform1f(particleShader_.fogDensity, frame.settings.effectiveFogDensity());
  drawQuads(frame, particles_, 12, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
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
