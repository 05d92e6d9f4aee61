#pragma once

#include <string>

#include "platform/Math.h"

namespace platform {

enum class SkyPreset { Sunny, Rainy, Night };

// A sky: a gradient from the horizon up to the zenith over a ground colour,
// with what comes with it (a sun disc by day, clouds when overcast, stars at
// night) and the light and fog it casts on the scene. Colours are 0 ... 1.
struct SkyMaterial {
  std::string name;
  SkyPreset preset = SkyPreset::Sunny;
  Vec3 zenithColor{0.22f, 0.47f, 0.86f};
  Vec3 horizonColor{0.72f, 0.85f, 0.96f};
  Vec3 groundColor{0.42f, 0.45f, 0.43f};    // below the horizon
  Vec3 ambientSky{0.42f, 0.50f, 0.62f};     // ambient light from above
  Vec3 ambientGround{0.24f, 0.22f, 0.18f};  // ambient light from below
  Vec3 fogColor{0.72f, 0.85f, 0.96f};
  float fogDensity = 0.0025f;  // per metre, squared-exponential fog
  float cloudCover = 0;        // 0 clear ... 1 overcast
  float cloudShade = 0.14f;    // how much darker than the sky behind a full cloud is
  float starDensity = 0;       // 0 none ... 1 a clear night
  bool sunDisc = true;         // draw the sun where the light comes from

  static SkyMaterial sunny();
  static SkyMaterial rainy();
  static SkyMaterial night();
  static SkyMaterial forPreset(SkyPreset preset);

  bool operator==(const SkyMaterial&) const = default;
};

// The sky's gradient (no sun, clouds or stars) seen along a world direction:
// ground colour below the horizon, horizon to zenith above it. The renderer's
// sky shader uses the same formula.
Vec3 skyGradient(const SkyMaterial& sky, Vec3 direction);

// How the scene is drawn besides its objects: the sky (setting it replaces
// the sky at once) and distance fog. The sun is the scene's first shining
// directional light (platform/Light.h); its intensity is the sun's strength.
struct RenderSettings {
  SkyMaterial skybox = SkyMaterial::sunny();

  bool fog = true;
  bool fogFromSky = true;  // take the fog colour and density from the sky
  Vec3 fogColor{0.72f, 0.85f, 0.96f};
  float fogDensity = 0.0025f;

  Vec3 effectiveFogColor() const { return fogFromSky ? skybox.fogColor : fogColor; }
  // 0 when fog is off.
  float effectiveFogDensity() const;
};

}  // namespace platform
