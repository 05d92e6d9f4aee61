// The sky presets and their gradient.

#include <gtest/gtest.h>

#include "platform/RenderSettings.h"

namespace rendersettingstest {

namespace {

using platform::SkyMaterial;
using platform::Vec3;

// Checks the sky colours by direction for three presets, then how far the presets differ and where
// the render settings take their fog from. The exact comparisons require the gradient to return a
// preset's own colour straight up, level and straight down, without rounding.
TEST(Sky, GradientRunsFromGroundOverHorizonToZenith) {
  for (const SkyMaterial& s : {SkyMaterial::sunny(), SkyMaterial::rainy(), SkyMaterial::night()}) {
    EXPECT_EQ(platform::skyGradient(s, {0, 1, 0}), s.zenithColor) << s.name;
    EXPECT_EQ(platform::skyGradient(s, {1, 0, 0}), s.horizonColor) << s.name;
    EXPECT_EQ(platform::skyGradient(s, {0, -1, 0}), s.groundColor) << s.name;
    // Length does not matter; halfway up is between horizon and zenith.
    EXPECT_EQ(platform::skyGradient(s, {0, 5, 0}), s.zenithColor);
    const Vec3 mid = platform::skyGradient(s, glm::normalize(Vec3(1, 1, 0)));
    for (int c = 0; c < 3; ++c) {
      // The bounds are taken per channel with min and max because either the horizon or the zenith
      // may be the brighter one.
      EXPECT_GE(mid[c], std::min(s.horizonColor[c], s.zenithColor[c]) - 1e-6f);
      EXPECT_LE(mid[c], std::max(s.horizonColor[c], s.zenithColor[c]) + 1e-6f);
    }
  }
}

TEST(Sky, PresetsAreClearlyApartAndFogFollowsTheSky) {
  const SkyMaterial sunny = SkyMaterial::sunny(), rainy = SkyMaterial::rainy(), night = SkyMaterial::night();
  EXPECT_EQ(SkyMaterial::forPreset(platform::SkyPreset::Rainy), rainy);
  EXPECT_GT(glm::length(sunny.zenithColor - rainy.zenithColor), 0.3f);
  EXPECT_GT(glm::length(rainy.zenithColor - night.zenithColor), 0.3f);
  EXPECT_GT(sunny.zenithColor.b, sunny.zenithColor.r + 0.3f) << "a blue day";
  EXPECT_GT(rainy.cloudCover, 0.5f);
  EXPECT_GT(night.starDensity, 0);
  EXPECT_LT(glm::length(night.ambientSky), glm::length(sunny.ambientSky) / 2);

  platform::RenderSettings r;
  r.skybox = rainy;
  // Fog is expected to be on and to follow the skybox by default, since only the skybox has been
  // set.
  EXPECT_EQ(r.effectiveFogColor(), rainy.fogColor);
  EXPECT_EQ(r.effectiveFogDensity(), rainy.fogDensity);
  r.fogFromSky = false;
  r.fogColor = {1, 0, 0};
  r.fogDensity = 0.5f;
  EXPECT_EQ(r.effectiveFogColor(), Vec3(1, 0, 0));
  EXPECT_EQ(r.effectiveFogDensity(), 0.5f);
  r.fog = false;
  // Switching fog off overrides the density of 0.5 that is still set.
  EXPECT_EQ(r.effectiveFogDensity(), 0);
}

}  // namespace

}  // namespace rendersettingstest
