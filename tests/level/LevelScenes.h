#pragma once

// The scenes of a level run, built the way the game wires them: "extra" (the
// level controller, the mission rules on a vehicle with its chase camera,
// checkpoints and the panels), "Ending" (the result screen and its reward
// offers) and an empty "Menu"; and the ad controllers as survivors of every
// load, with all four slots filled through a hand-driven SDK.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ads/InterstitialAdController.h"
#include "ads/RewardedAdController.h"
#include "camera/JSFollowCamera.h"
#include "level/EndScreenReward.h"
#include "level/Pause.h"
#include "level/Player.h"
#include "level/endScreen.h"
#include "platform/AudioSource.h"
#include "platform/Engine.h"
#include "platform/Light.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/ui/Ui.h"
#include "state/Keys.h"
#include "support/EngineFixture.h"
#include "support/FakeAdSdk.h"

namespace leveltest {

// A scene object made inactive, as the scenes keep their panels.
inline platform::SceneObject& hidden(platform::Scene& s, const std::string& name) {
  platform::SceneObject& o = s.create(name);
  o.setActive(false);
  return o;
}

inline platform::Text& text(platform::Scene& s, const std::string& name, const std::string& value) {
  auto& t = s.create(name).add<platform::Text>();
  t.setText(value);
  return t;
}

inline platform::SkyMaterial namedSky(platform::SkyMaterial sky, const std::string& name) {
  sky.name = name;
  return sky;
}

// The scene's own sky and sun strength, which a level outside the preset table keeps.
inline constexpr const char* kSceneSky = "scene sky";
inline constexpr float kSceneSun = 1.0f;

struct ExtraScene {
  int levelEntries = 36;   // objects in Pause::level
  int cubes = 3;           // active checkpoints (one more, inactive, is never counted)
  bool withPlayer = true;  // the mission rules on the vehicle

  Pause* pause = nullptr;
  Player* player = nullptr;
  JSFollowCamera* camera = nullptr;
  platform::SceneObject* vehicle = nullptr;
  platform::SceneObject* finish = nullptr;
  platform::SceneObject* bounds = nullptr;
  platform::SceneObject* obstacle = nullptr;
  platform::SceneObject* wall = nullptr;  // untagged
  std::vector<platform::SceneObject*> checkpoints;

  void build(platform::Scene& s) {
    platform::Engine& engine = s.engine();
    engine.renderSettings().skybox = namedSky(platform::SkyMaterial::sunny(), kSceneSky);

    auto& musicSource = s.create("backgrndMusic").add<platform::AudioSource>();
    auto& sunLight = s.create("sun").add<platform::Light>();
    sunLight.kind = platform::Light::Kind::Directional;
    sunLight.intensity = kSceneSun;
    auto& loading = s.create("LoadingPanl").add<platform::Canvas>();
    loading.setEnabled(false);

    pause = &s.create("Controller").add<Pause>();
    pause->PauseSetting = &hidden(s, "PauseSetting");
    for (int n = 0; n < levelEntries; ++n) pause->level.push_back(&hidden(s, "level[" + std::to_string(n) + "]"));
    pause->LoadingPanl = &loading;
    pause->backgrndMusic = &musicSource;
    pause->timer = &text(s, "timer", "timer");
    pause->TimesText = &hidden(s, "TimesText");
    pause->SkyboxNight = namedSky(platform::SkyMaterial::night(), "night");
    pause->SkyboxSunny = namedSky(platform::SkyMaterial::sunny(), "sunny");
    pause->SkyboxRainy = namedSky(platform::SkyMaterial::rainy(), "rainy");
    pause->sun = &sunLight;
    pause->RainStart = &hidden(s, "RainStart");
    pause->InstructionPanel = &hidden(s, "InstructionPanel");
    pause->TransparentPanel = &hidden(s, "TransparentPanel");
    pause->CounterPanel = &hidden(s, "CounterPanel");

    vehicle = &s.create("Truck");
    camera = &s.create("ChaseCamera").add<JSFollowCamera>();
    camera->Truck = {vehicle};
    if (withPlayer) {
      player = &vehicle->add<Player>();
      player->JSPlayer = camera;
      player->WinTxt = &hidden(s, "WinTxt");
      player->FailTxt = &hidden(s, "FailTxt");
      player->RemainCk = &text(s, "RemainCk", "0");
      player->TotalCk = &text(s, "TotalCk", "?");
      player->CubeAud = &s.create("CubeAud").add<platform::AudioSource>();
      player->CubeAud->clip = std::make_shared<platform::AudioClip>("cube", 100, std::vector<float>(50, 0.1f));
      player->pauseAds = pause;
      player->Healthtxt = &text(s, "Healthtxt", "100");
      player->LoadingPanl = &loading;
    }

    finish = &tagged(s, "FinishZone", tags::Finish);
    bounds = &tagged(s, "OutOfBounds", tags::WorldBounds);
    obstacle = &tagged(s, "Rock", tags::damage);
    wall = &s.create("Wall");
    for (int c = 0; c < cubes; ++c) checkpoints.push_back(&tagged(s, "cube" + std::to_string(c), tags::cube));
    tagged(s, "spareCube", tags::cube).setActive(false);
  }

  static platform::SceneObject& tagged(platform::Scene& s, const std::string& name, const char* tag) {
    platform::SceneObject& o = s.create(name);
    o.setTag(tag);
    return o;
  }
};

struct EndingScene {
  endScreen* screen = nullptr;
  EndScreenReward* reward = nullptr;

  void build(platform::Scene& s) {
    platform::SceneObject& root = s.create("EndingCanvas");
    screen = &root.add<endScreen>();
    screen->Loading = &hidden(s, "Loading");
    screen->winpanel = &hidden(s, "winpanel");
    screen->losepanel = &hidden(s, "losepanel");
    screen->QuitSetting = &hidden(s, "QuitSetting");
    screen->backgrndMusic = &s.create("backgrndMusic").add<platform::AudioSource>();
    reward = &root.add<EndScreenReward>();
    reward->RewardAdsPanel = &hidden(s, "RewardAdsPanel");
    reward->SkipLevelPanel = &hidden(s, "SkipLevelPanel");
    reward->totalReward = &text(s, "totalReward", "500");
    reward->AdsTextColor = &text(s, "AdsTextColor", "0");
  }
  platform::SceneObject& object(const std::string& name) const { return *screen->object().scene().find(name); }
  bool active(const std::string& name) const { return object(name).activeSelf(); }
};

// The two ad controllers on a survivor object, started in a scene of their
// own; fill() delivers an ad to all four slots.
struct AdRig {
  explicit AdRig(platform::Engine& engine) : engine(engine), sdk(engine) {}

  void start(testsupport::EngineRig& rig) {
    rig.loadNow("AdsBoot", [this](platform::Scene& s) {
      platform::SceneObject& root = s.create("Ads");
      interstitial = &root.add<InterstitialAdController>();
      interstitial->_adUnitIdHigh = "unit/interstitial-high";
      interstitial->_adUnitIdLow = "unit/interstitial-low";
      rewarded = &root.add<RewardedAdController>();
      rewarded->_adUnitIdHigh = "unit/rewarded-high";
      rewarded->_adUnitIdLow = "unit/rewarded-low";
    });
    engine.keepAcrossLoads(interstitial->object(), "ads");
  }
  // Runs to the start-up loads (2 s) and fills every slot.
  void fill(testsupport::EngineRig& rig) {
    rig.simulate(2.05);
    sdk.completeAll();
    rig.frame();
  }
  // Delivers every load the waterfalls asked for since (in the next frame).
  void refill(testsupport::EngineRig& rig) {
    sdk.completeAll();
    rig.frame();
  }
  // Leaves ready only the slots named: "RH", "RL", "IH", "IL" (an empty slot stays empty).
  void onlyReady(const std::vector<std::string>& slots) {
    for (const char* name : {"IH", "IL", "RH", "RL"})
      if (auto ad = slot(name)) setReady(*ad, name, std::find(slots.begin(), slots.end(), name) != slots.end());
  }
  // The ad in a slot ("RH", "RL", "IH", "IL"); null when the slot is empty.
  std::shared_ptr<platform::adsdk::Ad> slot(const std::string& name) const {
    if (name == "IH") return interstitial->_interstitialAdHigh;
    if (name == "IL") return interstitial->_interstitialAdLow;
    if (name == "RH") return rewarded->_rewardedAdHigh;
    return rewarded->_rewardedAdLow;
  }
  static int showsOf(const platform::adsdk::Ad& ad, const std::string& name) {
    if (name[0] == 'I') return static_cast<const testsupport::fakeads::Interstitial&>(ad).shows;
    return static_cast<const testsupport::fakeads::Rewarded&>(ad).shows;
  }
  int shows() const {
    int total = 0;
    for (const char* name : {"IH", "IL", "RH", "RL"})
      if (auto ad = slot(name)) total += showsOf(*ad, name);
    return total;
  }

  testsupport::fakeads::Interstitial* ih() const {
    return static_cast<testsupport::fakeads::Interstitial*>(interstitial->_interstitialAdHigh.get());
  }
  testsupport::fakeads::Interstitial* il() const {
    return static_cast<testsupport::fakeads::Interstitial*>(interstitial->_interstitialAdLow.get());
  }
  testsupport::fakeads::Rewarded* rh() const {
    return static_cast<testsupport::fakeads::Rewarded*>(rewarded->_rewardedAdHigh.get());
  }
  testsupport::fakeads::Rewarded* rl() const {
    return static_cast<testsupport::fakeads::Rewarded*>(rewarded->_rewardedAdLow.get());
  }

 private:
  static void setReady(platform::adsdk::Ad& ad, const std::string& name, bool ready) {
    if (name[0] == 'I')
      static_cast<testsupport::fakeads::Interstitial&>(ad).ready = ready;
    else
      static_cast<testsupport::fakeads::Rewarded&>(ad).ready = ready;
  }

 public:
  platform::Engine& engine;
  testsupport::FakeAdSdk sdk;
  InterstitialAdController* interstitial = nullptr;
  RewardedAdController* rewarded = nullptr;
};

// Registers the three scenes of a run on `engine`, each rebuilt on every load.
inline void registerLevelScenes(platform::Engine& engine, ExtraScene& extra, EndingScene& ending) {
  engine.registerScene(scenes::extra, [&extra](platform::Scene& s) {
    extra.checkpoints.clear();
    extra.build(s);
  });
  engine.registerScene(scenes::Ending, [&ending](platform::Scene& s) { ending.build(s); });
  engine.registerScene(scenes::Menu, [](platform::Scene& s) { s.create("MenuRoot"); });
}

}  // namespace leveltest
