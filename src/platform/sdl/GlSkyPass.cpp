/*
 * Fills the pixels the meshes left open with the sky, using one triangle whose shader variant
 * leaves out the clouds or stars the settings do not ask for; init() must run before draw(), and
 * the opaque meshes' depth must already be in the buffer.
 */
#include "platform/sdl/GlSkyPass.h"

namespace platform {

GlSkyPass::~GlSkyPass() {
  if (emptyVao_) gl_.glDeleteVertexArrays(1, &emptyVao_);
}

void GlSkyPass::init() {
  gl_.glGenVertexArrays(1, &emptyVao_);
}

void GlSkyPass::draw(GlFrame& frame) {
  const SkyMaterial& sky = frame.settings.skybox;
  const SceneView& view = frame.view;
  gl_.glEnable(GL_DEPTH_TEST);
  // Depth on the far plane is 1, the same as a buffer cleared to 1, so GL_LESS would reject the
  // whole sky.
  gl_.glDepthFunc(GL_LEQUAL);
  gl_.glDepthMask(GL_FALSE);
  gl_.glDisable(GL_BLEND);
  gl_.glDisable(GL_CULL_FACE);
  // A cloudCover of 0.4 with a starDensity of 0 gives 1 | 0, the variant with clouds alone.
  const SkyShader& shader =
      shaders_[(sky.cloudCover > 0 ? SkyShader::kClouds : 0) | (sky.starDensity > 0 ? SkyShader::kStars : 0)];
  gl_.glUseProgram(shader.program);
  const Mat4 inverse = glm::inverse(frame.viewProjection);
  gl_.glUniformMatrix4fv(shader.inverseViewProjection, 1, GL_FALSE, &inverse[0][0]);
  auto set3 = [&](GLint location, Vec3 v) { gl_.glUniform3f(location, v.x, v.y, v.z); };
  set3(shader.cameraPosition, view.cameraPosition);
  set3(shader.zenith, sky.zenithColor);
  set3(shader.horizon, sky.horizonColor);
  set3(shader.ground, sky.groundColor);
  const Vec3 toSun = view.hasSun ? -glm::normalize(view.sunDirection) : Vec3(0, 1, 0);
  set3(shader.toSun, toSun);
  set3(shader.sunColor, view.hasSun ? view.sunColor : Vec3(0));
  // By day the light's source is the sun; under a starry sky it is the moon.
  const int disc = !view.hasSun ? 0 : sky.sunDisc ? 1 : sky.starDensity > 0 ? 2 : 0;
  gl_.glUniform1i(shader.sunDisc, disc);
  gl_.glUniform1f(shader.clouds, sky.cloudCover);
  gl_.glUniform1f(shader.cloudShade, sky.cloudShade);
  gl_.glUniform1f(shader.stars, sky.starDensity);
  gl_.glBindVertexArray(emptyVao_);
  gl_.glDrawArrays(GL_TRIANGLES, 0, 3);
  ++frame.stats.drawCalls;
  // Clearing depth obeys this mask too, so leaving it off would keep a later clear from working.
  gl_.glDepthMask(GL_TRUE);
}

}  // namespace platform
