// Particles in an offscreen window: lit by the scene, rain streaks sized by
// their distance, and every particle in one draw.

#include <algorithm>
#include <cmath>
#include <vector>

#include "WindowFixture.h"
#include "platform/Camera.h"
#include "platform/Light.h"
#include "platform/ParticleSystem.h"
#include "platform/RenderSettings.h"
#include "platform/render/MeshRenderer.h"

namespace particlerenderertest {

namespace {

using platform::Camera;
using platform::Light;
using platform::ParticleSystem;
using platform::Picture;
using platform::SceneObject;
using platform::Vec3;
using sdltest::show;

// A surface that neither light nor shade reaches, in black.
platform::Material flatBlack() {
  platform::Material m = platform::Material::colored({0, 0, 0, 1});
  m.lit = false;
  return m;
}

class ParticleRendererTest : public sdltest::WindowFixture, public ::testing::WithParamInterface<bool> {
 protected:
  ParticleRendererTest() { gles_ = GetParam(); }

  // A camera at the origin looking along +z, a black flat wall far behind
  // everything, no fog: what a pixel shows is the particles alone.
  static void stage(platform::Scene& s) {
    SceneObject& wall = s.create("Wall");
    wall.setPosition({0, 0, 90});
    wall.add<platform::MeshRenderer>().box({400, 400, 1}).material = flatBlack();
    SceneObject& camera = s.create("Camera");
    camera.lookAt({0, 0, 1});
    camera.setTag(Camera::kMainCameraTag);
    camera.add<Camera>();
  }
  void noFog() { engine().renderSettings().fog = false; }
};

// The red channel's median over a square around a screen point.
float redAround(const Picture& p, int x, int y, int radius) {
  std::vector<int> r;
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) r.push_back(p.atScreen(x + dx, y + dy).r);
  std::nth_element(r.begin(), r.begin() + static_cast<long>(r.size() / 2), r.end());
  return static_cast<float>(r[r.size() / 2]) / 255.0f;
}

// A thick cloud of still dust 6 m ahead takes the light of the sky, the sun
// and the lamps whose reach and cone it is in; a system that is not lit
// keeps its own colour whatever the light.
TEST_P(ParticleRendererTest, DustTakesTheLightOfTheSkyTheSunAndTheLampsThatReachIt) {
  ParticleSystem* dust = nullptr;
  Light* sun = nullptr;
  Light* lamp = nullptr;
  load("Dust", [&](platform::Scene& s) {
    stage(s);
    SceneObject& cloud = s.create("Cloud");
    cloud.setPosition({0, 0, 6});
    dust = &cloud.add<ParticleSystem>();
    dust->shape = ParticleSystem::Shape::Sphere;
    dust->shapeRadius = 0.6f;
    dust->startSpeed = 0;
    dust->startSize = 1.2f;
    dust->lifetime = 100;
    dust->emissionRate = 4000;
    dust->maxParticles = 400;
    dust->color = {0.72f, 0.62f, 0.46f, 0.55f};
    SceneObject& sunObject = s.create("Sun");
    sunObject.lookAt({0.3f, -1, 0.5f});
    sun = &sunObject.add<Light>();
    sun->kind = Light::Kind::Directional;
    // A headlight beside the camera, aimed at the cloud (or away from it).
    SceneObject& lampObject = s.create("Headlight");
    lampObject.setPosition({1.5f, 0, 0});
    lampObject.lookAt({0, 0, 6});
    lamp = &lampObject.add<Light>();
    lamp->kind = Light::Kind::Spot;
    lamp->intensity = 2;
    lamp->range = 30;
    lamp->spotAngle = 50;
  });
  noFog();
  dust->play();
  frames(6);
  ASSERT_EQ(dust->particleCount(), 400u);

  struct Case {
    const char* what;
    bool night, lampOn, lampAtCloud, lit;
  };
  const Case cases[] = {
      {"day", false, false, true, true},
      {"night", true, false, true, true},
      {"night, the headlight on the cloud", true, true, true, true},
      {"night, the headlight turned away", true, true, false, true},
      {"night, unlit", true, false, true, false},
      {"day, unlit", false, false, true, false},
  };
  std::vector<float> red;
  for (const Case& c : cases) {
    engine().renderSettings().skybox = c.night ? platform::SkyMaterial::night() : platform::SkyMaterial::sunny();
    sun->intensity = c.night ? 0.2f : 1.6f;  // the level presets' sun
    lamp->setEnabled(c.lampOn);
    lamp->object().lookAt(c.lampAtCloud ? Vec3(0, 0, 6) : Vec3(20, 0, 0));
    dust->lit = c.lit;
    red.push_back(redAround(shot(), 640, 360, 3));
  }
  const float day = red[0], night = red[1], lampOn = red[2], lampAway = red[3], unlitNight = red[4], unlitDay = red[5];
  // In full sun the dust keeps about its own colour; at night it is dark.
  EXPECT_NEAR(day, unlitDay, 0.12f);
  EXPECT_LT(night, day * 0.4f) << "night " << night << ", day " << day;
  EXPECT_GT(lampOn, night + 0.2f) << "the headlight's cone lights the dust";
  EXPECT_NEAR(lampAway, night, 0.02f) << "outside the cone the lamp adds nothing";
  EXPECT_NEAR(unlitNight, unlitDay, 1.5f / 255);
  EXPECT_GT(unlitNight, 0.5f);
}

// Falling drops drawn as streaks: two or three pixels wide at any distance
// (thinner in the world than a pixel, fainter instead), at most 80 pixels
// long, and none drawn right at the lens.
TEST_P(ParticleRendererTest, RainStreaksAreThinShortOnTheScreenAndFadeNearTheLens) {
  ParticleSystem* drop = nullptr;
  load("Drop", [&](platform::Scene& s) {
    stage(s);
    SceneObject& o = s.create("Drop");
    o.setRotation(platform::quatFromEuler({90, 0, 0}));  // emitting straight down
    drop = &o.add<ParticleSystem>();
    drop->shapeRadius = 0;
    drop->coneAngle = 0;
    drop->startSpeed = 20;
    drop->startSize = 0.07f;  // the level's rain
    drop->lifetime = 100;
    drop->emissionRate = 1000;
    drop->maxParticles = 1;
    drop->color = {1, 1, 1, 1};
    drop->lit = false;
  });
  noFog();
  struct Case {
    float distance;                  // m ahead of the camera
    int minWidth, maxWidth;          // pixels, in the streak's widest row
    int minLength, maxLength;        // pixels
    int minBrightest, maxBrightest;  // the brightest pixel's red, 0 ... 255
  };
  const Case cases[] = {
      {0.5f, 0, 0, 0, 0, 0, 8},      // at the lens: nothing
      {4, 1, 4, 30, 84, 120, 255},   // near: capped in length
      {12, 1, 4, 20, 84, 120, 255},  //
      {60, 1, 3, 2, 20, 20, 160},    // far: thinner than a pixel, so fainter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("a drop " + std::to_string(c.distance) + " m ahead");
    drop->clear();
    drop->object().setPosition({0, 0.1f, c.distance});
    drop->play();
    frames(1);  // emitted at the end of the frame
    const Picture p = shot();
    ASSERT_EQ(drop->particleCount(), 1u);
    int widest = 0, rows = 0, brightest = 0;
    for (int y = 0; y < p.height; ++y) {
      int width = 0;
      for (int x = 0; x < p.width; ++x) {
        const int r = p.atScreen(x, y).r;
        brightest = std::max(brightest, r);
        width += r > 8;
      }
      widest = std::max(widest, width);
      rows += width > 0;
    }
    EXPECT_GE(widest, c.minWidth);
    EXPECT_LE(widest, c.maxWidth);
    EXPECT_GE(rows, c.minLength);
    EXPECT_LE(rows, c.maxLength);
    EXPECT_GE(brightest, c.minBrightest);
    EXPECT_LE(brightest, c.maxBrightest);
  }
}

// The rain and every other effect in view cost one draw between them.
TEST_P(ParticleRendererTest, EveryParticleOfEverySystemIsOneDraw) {
  std::vector<ParticleSystem*> systems;
  load("Storm", [&](platform::Scene& s) {
    stage(s);
    SceneObject& rain = s.create("Rain");
    rain.setPosition({0, 12, 10});
    rain.setRotation(platform::quatFromEuler({90, 0, 0}));
    auto& drops = rain.add<ParticleSystem>();
    drops.shapeRadius = 12;
    drops.coneAngle = 4;
    drops.startSpeed = 14;
    drops.startSize = 0.07f;
    drops.lifetime = 1.1f;
    drops.emissionRate = 1400;
    drops.maxParticles = 2000;
    systems.push_back(&drops);
    for (int i = 0; i < 4; ++i) {
      SceneObject& o = s.create("Dust");
      o.setPosition({static_cast<float>(i) - 1.5f, -1, 6});
      auto& dust = o.add<ParticleSystem>();
      dust.emissionRate = 40;
      dust.lifetime = 1.2f;
      dust.startSpeed = 1.8f;
      dust.startSize = 0.55f;
      systems.push_back(&dust);
    }
  });
  shot();
  const int without = renderer().stats().drawCalls;
  for (ParticleSystem* p : systems) p->play();
  frames(60);
  shot();
  const auto& st = renderer().stats();
  EXPECT_GT(st.particles, 500);
  EXPECT_EQ(st.drawCalls, without + 1) << st.particles << " particles";
}

INSTANTIATE_TEST_SUITE_P(Contexts, ParticleRendererTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "es3" : "core33"; });

}  // namespace

}  // namespace particlerenderertest
