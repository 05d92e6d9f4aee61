// Lights: what shines, by activity, enabled flag and intensity.

#include "platform/Light.h"
#include "support/EngineFixture.h"

namespace enginetest::lighttest {
using namespace testsupport;
namespace {

using platform::Scene;
using platform::SceneObject;

// Builds small scenes and checks which lights Light::shiningLights returns for the engine, and in
// what order. A light has to pass three conditions at once: its object is active, parents
// included, it is enabled, and its intensity is not zero. The tests switch these one at a time and
// ask again after each change, without running a frame in between.
class LightTest : public EngineFixture {};

TEST_F(LightTest, LightsShineWhileTheirObjectIsActiveAndTheyAreEnabled) {
  platform::Light *sun = nullptr, *lamp = nullptr;
  SceneObject* lamps = nullptr;
  loadNow("Level", [&](Scene& s) {
    SceneObject& sunObj = s.create("Sun");
    sunObj.setLocalEulerAngles({90, 0, 0});  // tilted straight down
    sun = &sunObj.add<platform::Light>();
    sun->kind = platform::Light::Kind::Directional;
    lamps = &s.create("Lamps");
    lamp = &lamps->createChild("Lamp").add<platform::Light>();
  });
  // Compared by distance, since turning by 90 degrees leaves small rounding errors.
  EXPECT_LT(glm::length(sun->direction() - platform::Vec3(0, -1, 0)), 1e-5f);
  EXPECT_EQ(platform::Light::shiningLights(engine), (std::vector<platform::Light*>{sun, lamp}));
  lamps->setActive(false);  // the parent switches its lamp off
  EXPECT_EQ(platform::Light::shiningLights(engine), (std::vector<platform::Light*>{sun}));
  // The lamp is still off through its parent, so dimming the sun leaves nothing shining.
  sun->intensity = 0;
  EXPECT_TRUE(platform::Light::shiningLights(engine).empty());
  lamps->setActive(true);
  EXPECT_TRUE(lamp->shining());
}

TEST_F(LightTest, ShiningLightsKeepHierarchyOrderWhenTheyComeOnOutOfIt) {
  platform::Light *early = nullptr, *late = nullptr;
  loadNow("Level", [&](Scene& s) {
    // Starts with two reasons not to shine, no intensity and disabled, so that each can be lifted
    // on its own.
    early = &s.create("Early").add<platform::Light>();
    early->intensity = 0;
    late = &s.create("Late").add<platform::Light>();
    early->setEnabled(false);
  });
  EXPECT_EQ(platform::Light::shiningLights(engine), (std::vector<platform::Light*>{late}));
  early->setEnabled(true);
  EXPECT_EQ(platform::Light::shiningLights(engine), (std::vector<platform::Light*>{late}));  // no intensity yet
  early->intensity = 2;
  // Early began to shine last but is listed first, because its object comes first in the scene.
  EXPECT_EQ(platform::Light::shiningLights(engine), (std::vector<platform::Light*>{early, late}));
}

}  // namespace
}  // namespace enginetest::lighttest
