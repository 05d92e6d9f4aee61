/*
 * Builds the preset skies by overriding the defaults of SkyMaterial, and evaluates the sky
 * gradient and the fog density in force. The functions keep no state, so each preset call returns
 * a fresh material the caller may change.
 */
#include "platform/RenderSettings.h"

#include <cmath>

namespace platform {

SkyMaterial SkyMaterial::sunny() {
  SkyMaterial s;
  s.name = "SkySunny";
  s.preset = SkyPreset::Sunny;
  return s;  // the defaults are the clear day
}

// Fields not set here, such as cloudShade and starDensity, keep their defaults.
SkyMaterial SkyMaterial::rainy() {
  SkyMaterial s;
  s.name = "SkyRainy";
  s.preset = SkyPreset::Rainy;
  s.zenithColor = {0.33f, 0.37f, 0.42f};
  s.horizonColor = {0.58f, 0.61f, 0.64f};
  s.groundColor = {0.30f, 0.31f, 0.31f};
  s.ambientSky = {0.42f, 0.45f, 0.50f};
  s.ambientGround = {0.20f, 0.20f, 0.19f};
  s.fogColor = {0.56f, 0.59f, 0.62f};
  s.fogDensity = 0.0065f;
  s.cloudCover = 0.85f;
  s.sunDisc = false;
  return s;
}

SkyMaterial SkyMaterial::night() {
  SkyMaterial s;
  s.name = "SkyNight";
  s.preset = SkyPreset::Night;
  s.zenithColor = {0.012f, 0.020f, 0.060f};
  s.horizonColor = {0.060f, 0.090f, 0.170f};
  s.groundColor = {0.030f, 0.035f, 0.045f};
  s.ambientSky = {0.10f, 0.12f, 0.20f};
  s.ambientGround = {0.04f, 0.04f, 0.05f};
  s.fogColor = {0.050f, 0.070f, 0.120f};
  s.fogDensity = 0.0045f;
  s.starDensity = 1;
  s.sunDisc = false;
  return s;
}

SkyMaterial SkyMaterial::forPreset(SkyPreset preset) {
  switch (preset) {
    case SkyPreset::Rainy:
      return rainy();
    case SkyPreset::Night:
      return night();
    // Sunny leaves the switch for the final return, which also serves a value outside the
    // enumeration.
    case SkyPreset::Sunny:
      break;
  }
  return sunny();
}

Vec3 skyGradient(const SkyMaterial& sky, Vec3 direction) {
  const float len = glm::length(direction);
  // A zero vector has no direction; it is treated as level and gets the horizon colour.
  const float y = len > 0 ? direction.y / len : 0;
  if (y < 0) {
    // A short blend under the horizon, then the ground colour.
    const float t = std::min(-y * 8.0f, 1.0f);
    // At y = -0.05 t is 0.4; from y = -0.125 down it is 1, pure ground colour.
    return glm::mix(sky.horizonColor, sky.groundColor, t);
  }
  // The horizon band is wide, the zenith colour fills the top of the dome.
  const float t = std::pow(y, 0.55f);
  // At y = 0.25 t is about 0.47, already nearly half zenith colour.
  return glm::mix(sky.horizonColor, sky.zenithColor, t);
}

float RenderSettings::effectiveFogDensity() const {
  if (!fog) return 0;
  const float d = fogFromSky ? skybox.fogDensity : fogDensity;
  // A negative or NaN density also ends up as 0.
  return d > 0 ? d : 0;
}

}  // namespace platform
