// Vehicle lights and siren: key and click toggles, the turn signals' blink
// cycle, reverse and brake lights on keys only, the siren's flicker ticks.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "PanelWiring.h"
#include "platform/AudioSource.h"
#include "platform/Input.h"
#include "support/EngineFixture.h"
#include "vehicle/JSCustomButton.h"
#include "vehicle/JSInputController.h"
#include "vehicle/JSPoliceSiren.h"
#include "vehicle/JSVehicleLightControl.h"

namespace vehiclelightstest {

namespace {

using platform::Key;
using platform::SceneObject;

// A vehicle with switched lamps, its light control and siren, and a driving
// panel whose buttons are clicked by setting their flags.
class VehicleLightsTest : public testsupport::EngineFixture {
 protected:
  static constexpr std::uint32_t kSeed = 1234;

  VehicleLightsTest() : EngineFixture(kSeed) {}

  JSVehicleLightControl* lights = nullptr;
  JSPoliceSiren* siren = nullptr;
  JSInputController* panel = nullptr;
  std::vector<JSCustomButton*> buttons;

  // `withPanel` false: a scene without an input controller.
  void build(bool withPanel = true) {
    engine.registerScene("extra", [this, withPanel](platform::Scene& s) {
      SceneObject& car = s.create("Car");
      lights = &car.add<JSVehicleLightControl>();
      lights->headlightElements = lamps(car, "Head", 2);
      lights->signalElements = lamps(car, "Signal", 2);
      lights->extraLightsElements = lamps(car, "Extra", 1);
      lights->reverseLightsElements = lamps(car, "Reverse", 2);
      lights->brakeLightsElements = lamps(car, "Brake", 1);
      siren = &car.add<JSPoliceSiren>();
      siren->redLights = lamps(car, "Red", 3);
      siren->blueLights = lamps(car, "Blue", 2);
      siren->sirenSound = &car.createChild("Siren").add<platform::AudioSource>();
      siren->sirenSound->clip = std::make_shared<platform::AudioClip>("siren", 100, std::vector<float>(100, 0.1f));
      siren->sirenSound->loop = true;
      if (!withPanel) return;
      SceneObject& p = s.create("Panel");
      for (int i = 0; i < 9; ++i) buttons.push_back(&p.createChild("Btn" + std::to_string(i)).add<JSCustomButton>());
      panel = &p.add<JSInputController>();
      vehicletest::wirePanel(*panel, buttons);
    });
    ASSERT_TRUE(engine.loadSceneNow("extra"));
  }

  static std::vector<SceneObject*> lamps(SceneObject& car, const std::string& name, int n) {
    std::vector<SceneObject*> out;
    for (int i = 0; i < n; ++i) {
      SceneObject& o = car.createChild(name + "[" + std::to_string(i) + "]");
      o.setActive(false);
      out.push_back(&o);
    }
    return out;
  }
  static std::vector<bool> states(const std::vector<SceneObject*>& objects) {
    std::vector<bool> out;
    for (SceneObject* o : objects) out.push_back(o->activeSelf());
    return out;
  }
  static std::vector<bool> all(std::size_t n, bool v) { return std::vector<bool>(n, v); }

  // A key that goes down in one frame and up in the next.
  void tap(Key k, float dt) {
    engine.input().postKey(k, true);
    frame(dt);
    engine.input().postKey(k, false);
  }
};

// 1/64 s frames: the 0.5 s blink is exactly 32 frames.
constexpr float kDt = 1.0f / 64;

TEST_F(VehicleLightsTest, SignalsBlinkInAOneSecondCycleStartingLit) {
  build();
  frame(kDt);
  tap(Key::T, kDt);
  std::vector<bool> lit;  // after each frame, from the switch-on frame
  lit.push_back(lights->signalElements[0]->activeSelf());
  for (int i = 1; i < 160; ++i) {
    frame(kDt);
    ASSERT_EQ(states(lights->signalElements)[0], states(lights->signalElements)[1]);
    lit.push_back(lights->signalElements[0]->activeSelf());
  }
  for (int i = 0; i < 160; ++i) EXPECT_EQ(lit[i], (i / 32) % 2 == 0) << "frame " << i;
  EXPECT_EQ(engine.routineCount(), 1u);

  // Off: the routine ends and every signal stays dark.
  tap(Key::T, kDt);
  EXPECT_FALSE(lights->isFlickeringForTests());
  EXPECT_EQ(engine.routineCount(), 0u);
  for (int i = 0; i < 100; ++i) {
    frame(kDt);
    ASSERT_EQ(states(lights->signalElements), all(2, false));
  }
}

TEST_F(VehicleLightsTest, SignalsOffAndOnWithinHalfASecondRunOneBlinkFromTheSecondSwitchOn) {
  build();
  frame(kDt);
  tap(Key::T, kDt);  // on
  for (int i = 0; i < 9; ++i) frame(kDt);
  tap(Key::T, kDt);  // off, 10 frames later
  EXPECT_EQ(states(lights->signalElements), all(2, false));
  for (int i = 0; i < 9; ++i) frame(kDt);
  tap(Key::T, kDt);  // on again, 20 frames after the first
  EXPECT_EQ(engine.routineCount(), 1u);
  for (int i = 1; i < 130; ++i) {
    frame(kDt);
    EXPECT_EQ(states(lights->signalElements), all(2, (i / 32) % 2 == 0)) << "frame " << i;
  }
  EXPECT_EQ(engine.routineCount(), 1u);
}

TEST_F(VehicleLightsTest, AKeyWinsTheFrameAndAPendingClickTogglesInTheNext) {
  build();
  frame(kDt);
  struct Case {
    Key key;
    int button;  // index into the panel's buttons
    std::vector<SceneObject*> JSVehicleLightControl::*elements;
    bool (JSVehicleLightControl::*flag)() const;
  } cases[] = {
      {Key::H, 5, &JSVehicleLightControl::headlightElements, &JSVehicleLightControl::lightsOnForTests},
      {Key::T, 7, &JSVehicleLightControl::signalElements, &JSVehicleLightControl::signalOnForTests},
      {Key::E, 8, &JSVehicleLightControl::extraLightsElements, &JSVehicleLightControl::extraLightsOnForTests},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(platform::keyName(c.key)));
    const auto& objects = lights->*c.elements;
    buttons[c.button]->isButtonClicked = true;
    tap(c.key, kDt);
    EXPECT_TRUE((lights->*c.flag)());
    EXPECT_EQ(states(objects), all(objects.size(), true));
    EXPECT_TRUE(buttons[c.button]->isButtonClicked);  // still pending
    frame(kDt);
    EXPECT_FALSE((lights->*c.flag)());
    EXPECT_EQ(states(objects), all(objects.size(), false));
    EXPECT_FALSE(buttons[c.button]->isButtonClicked);  // consumed
    // A click alone toggles too.
    buttons[c.button]->isButtonClicked = true;
    frame(kDt);
    EXPECT_TRUE((lights->*c.flag)());
    buttons[c.button]->isButtonClicked = true;
    frame(kDt);
    EXPECT_FALSE((lights->*c.flag)());
  }
  // The siren's button works the same way with P.
  buttons[6]->isButtonClicked = true;
  tap(Key::P, kDt);
  EXPECT_TRUE(siren->isSirenOnForTests());
  EXPECT_TRUE(buttons[6]->isButtonClicked);
  frame(kDt);
  EXPECT_FALSE(siren->isSirenOnForTests());
  EXPECT_FALSE(buttons[6]->isButtonClicked);
}

TEST_F(VehicleLightsTest, WithoutAPanelTheKeysStillWork) {
  build(false);
  frame(kDt);
  tap(Key::H, kDt);
  EXPECT_EQ(states(lights->headlightElements), all(2, true));
  tap(Key::P, kDt);
  EXPECT_TRUE(siren->isSirenOnForTests());
  EXPECT_TRUE(siren->sirenSound->isPlaying());
}

TEST_F(VehicleLightsTest, ReverseAndBrakeLightsFollowTheirKeysOnly) {
  build();
  frame(kDt);
  struct Case {
    Key key;
    int panelButton;  // the on-screen button of the same driving function
    std::vector<SceneObject*> JSVehicleLightControl::*elements;
  } cases[] = {{Key::S, 1, &JSVehicleLightControl::reverseLightsElements},
               {Key::Space, 4, &JSVehicleLightControl::brakeLightsElements}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(platform::keyName(c.key)));
    const auto& objects = lights->*c.elements;
    // The on-screen button never lights them.
    buttons[c.panelButton]->isButtonPressed = true;
    for (int i = 0; i < 5; ++i) frame(kDt);
    EXPECT_EQ(states(objects), all(objects.size(), false));
    buttons[c.panelButton]->isButtonPressed = false;

    engine.input().postKey(c.key, true);
    frame(kDt);
    EXPECT_EQ(states(objects), all(objects.size(), true));
    // Held: switched on again every frame, whatever else switched them off.
    objects[0]->setActive(false);
    frame(kDt);
    EXPECT_EQ(states(objects), all(objects.size(), true));
    engine.input().postKey(c.key, false);
    frame(kDt);  // released: off in that frame
    EXPECT_EQ(states(objects), all(objects.size(), false));
  }
}

// 0.05 s frames: a flicker tick every second frame, the first in the
// switch-on frame (delayed calls run after the per-frame hooks).
constexpr float kSirenDt = 0.05f;

TEST_F(VehicleLightsTest, SirenBlueLightsAlternateStrictlyAndRedOnesFollowTheSeededDraws) {
  build();
  frame(kSirenDt);
  tap(Key::P, kSirenDt);
  EXPECT_TRUE(siren->sirenSound->isPlaying());
  EXPECT_TRUE(siren->isInvoking("FlickerLights"));

  // The expected lights from the same generator: per tick, one draw per red
  // light (below 0.8 inverts it), then one per blue light (always inverts).
  std::mt19937 reference(kSeed);
  std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
  std::vector<bool> red = all(3, true), blue = all(2, true);
  auto tick = [&] {
    for (std::size_t i = 0; i < red.size(); ++i)
      if (uniform(reference) < 0.8f) red[i] = !red[i];
    for (std::size_t i = 0; i < blue.size(); ++i) {
      uniform(reference);
      blue[i] = !blue[i];
    }
  };
  tick();  // the switch-on frame's tick
  EXPECT_EQ(states(siren->redLights), red);
  EXPECT_EQ(states(siren->blueLights), blue);
  int redChanges = 0, redDraws = 0;
  std::vector<bool> before = red;
  for (int i = 1; i <= 400; ++i) {
    frame(kSirenDt);
    if (i % 2 == 0) {
      tick();
      for (std::size_t r = 0; r < red.size(); ++r) redChanges += red[r] != before[r];
      redDraws += 3;
      before = red;
    }
    ASSERT_EQ(states(siren->blueLights), blue) << "frame " << i;
    ASSERT_EQ(states(siren->redLights), red) << "frame " << i;
  }
  EXPECT_EQ(states(siren->blueLights), all(2, false));  // 201 ticks: an odd number of flips
  // About four changes in five for the red lights.
  EXPECT_NEAR(static_cast<double>(redChanges) / redDraws, 0.8, 0.05);

  // Off: no more ticks, no sound, every light dark.
  tap(Key::P, kSirenDt);
  EXPECT_FALSE(siren->isInvoking("FlickerLights"));
  EXPECT_FALSE(siren->sirenSound->isPlaying());
  for (int i = 0; i < 10; ++i) {
    frame(kSirenDt);
    ASSERT_EQ(states(siren->redLights), all(3, false));
    ASSERT_EQ(states(siren->blueLights), all(2, false));
  }
}

TEST_F(VehicleLightsTest, EmptyLightListsAreAllowed) {
  build();
  lights->headlightElements.clear();
  lights->signalElements.clear();
  siren->redLights.clear();
  siren->blueLights.clear();
  frame(kDt);
  tap(Key::H, kDt);
  tap(Key::T, kDt);
  tap(Key::P, kDt);
  for (int i = 0; i < 100; ++i) frame(kDt);
  EXPECT_TRUE(lights->lightsOnForTests());
  EXPECT_TRUE(lights->isFlickeringForTests());
  EXPECT_TRUE(siren->isSirenOnForTests());
  for (const auto& line : log.lines()) EXPECT_NE(line.level, platform::LogLevel::Error) << line.text;
}

}  // namespace

}  // namespace vehiclelightstest
