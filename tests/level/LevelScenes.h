#pragma once

// The scenes of a level run as the game builds them: "extra" and "Ending"
// from the content builders, with a few test props and marks added after the
// build; a stand-in "Menu", so the menu's own start leaves the result
// screen's `EndingBool` for the test to read; and the game's ad controllers
// as survivors of every load, with all four slots filled through a
// hand-driven SDK.

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ads/InterstitialAdController.h"
#include "ads/RewardedAdController.h"
#include "camera/JSFollowCamera.h"
#include "content/AdControllers.h"
#include "content/Content.h"
#include "content/EndingScene.h"
#include "content/ExtraScene.h"
#include "content/Sounds.h"
#include "course/Course.h"
#include "course/CourseParams.h"
#include "level/EndScreenReward.h"
#include "level/Pause.h"
#include "level/Player.h"
#include "level/endScreen.h"
#include "platform/AudioSource.h"
#include "platform/Engine.h"
#include "platform/Light.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/SettingsStore.h"
#include "platform/ui/Ui.h"
#include "state/Keys.h"
#include "support/EngineFixture.h"
#include "support/FakeAdSdk.h"

namespace leveltest {

// Every sound of the game, made once for the whole suite.
inline const content::SoundBank& sounds() {
  static const content::SoundBank bank = content::makeSoundBank();
  return bank;
}

// The one scene object named `name` (a path or a bare name).
inline platform::SceneObject& named(const platform::Engine& engine, const std::string& name) {
  auto found = engine.findObjects(name);
  EXPECT_EQ(found.size(), 1u) << name;
  return *found.at(0);
}

// The scene's own sky and sun strength, set after the build, which a level
// outside the preset table keeps: they differ from every preset.
inline constexpr const char* kSceneSky = "scene sky";
inline constexpr float kSceneSun = 1.0f;
// What the countdown shows until the level's first frame writes it.
inline constexpr const char* kTimerBeforeTheFirstFrame = "--:--";

struct ExtraScene {
  int levelEntries = course::kLevelCount;  // objects in Pause::level: the scene's, then inactive extras
  bool withPlayer = true;                  // the mission rules on the vehicles

  Pause* pause = nullptr;
  Player* player = nullptr;  // on the vehicle SpawnTruck brings out
  JSFollowCamera* camera = nullptr;
  platform::SceneObject* vehicle = nullptr;
  platform::SceneObject* wall = nullptr;  // untagged

  void build(platform::Scene& s) {
    platform::Engine& engine = s.engine();
    const content::LevelStage stage = content::buildLevelStage(s, sounds());
    if (withPlayer) content::addMissionRules(stage);
    content::addDrivingBot(s, stage);

    pause = stage.controller;
    camera = stage.camera;
    const int stored = engine.settings().getInt(keys::player);
    vehicle = stage.trucks.at(stored >= 0 && stored < static_cast<int>(stage.trucks.size()) ? stored : 0);
    player = vehicle->get<Player>();

    engine.renderSettings().skybox = platform::SkyMaterial::sunny();
    engine.renderSettings().skybox.name = kSceneSky;
    pause->sun->intensity = kSceneSun;
    pause->timer->setText(kTimerBeforeTheFirstFrame);
    for (int n = static_cast<int>(pause->level.size()); n < levelEntries; ++n)
      pause->level.push_back(&hidden(s, "level[" + std::to_string(n) + "]"));
    wall = &s.create("Wall");
    // A zone the course lacks (a level without a course has none, an early
    // level no "damage" block) gets an untouchable stand-in with its tag.
    const bool hasObstacles = stage.course && !stage.course->obstacles.empty();
    const bool hasBounds = stage.course && !stage.course->bounds.empty();
    for (auto [tag, has] : {std::pair{tags::Finish, stage.course != nullptr}, std::pair{tags::WorldBounds, hasBounds},
                            std::pair{tags::damage, hasObstacles}})
      if (!has) s.create(std::string(tag) + " stand-in").setTag(tag);
  }

  // The course's zones (or their stand-ins): the contacts are delivered by
  // hand, so only their tags matter.
  platform::SceneObject* finish() const { return zone(tags::Finish); }
  platform::SceneObject* bounds() const { return zone(tags::WorldBounds); }
  platform::SceneObject* obstacle() const { return zone(tags::damage); }
  // The course's checkpoint i ("cube[i]"), active or not.
  platform::SceneObject* checkpoint(int i) const { return &named(pause->engine(), "cube[" + std::to_string(i) + "]"); }

 private:
  platform::SceneObject* zone(const char* tag) const {
    platform::SceneObject* found = pause->engine().findActiveWithTag(tag);
    EXPECT_NE(found, nullptr) << tag;
    return found;
  }
  static platform::SceneObject& hidden(platform::Scene& s, const std::string& name) {
    platform::SceneObject& o = s.create(name);
    o.setActive(false);
    return o;
  }
};

struct EndingScene {
  endScreen* screen = nullptr;
  EndScreenReward* reward = nullptr;

  void build(platform::Scene& s) {
    content::buildEndingScene(s, sounds());
    platform::SceneObject* logic = s.find("EndScreen");
    screen = logic->get<endScreen>();
    reward = logic->get<EndScreenReward>();
  }
  platform::SceneObject& object(const std::string& name) const { return named(screen->engine(), name); }
  bool active(const std::string& name) const { return object(name).activeSelf(); }
};

// The game's two ad controllers, as the boot scene leaves them surviving every
// load, started in a scene of their own over a hand-driven SDK; fill()
// delivers an ad to all four slots.
struct AdRig {
  explicit AdRig(platform::Engine& engine) : engine(engine), sdk(engine) {}

  void start(testsupport::EngineRig& rig) {
    content::buildSurvivors(engine);
    rig.loadNow("AdsBoot", [](platform::Scene& s) { s.create("AdsBootRoot"); });
    platform::SceneObject* root = engine.survivors().find(content::kAdControllers);
    ASSERT_NE(root, nullptr);
    interstitial = root->get<InterstitialAdController>();
    rewarded = root->get<RewardedAdController>();
    ASSERT_NE(interstitial, nullptr);
    ASSERT_NE(rewarded, nullptr);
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
  engine.registerScene(scenes::extra, [&extra](platform::Scene& s) { extra.build(s); });
  engine.registerScene(scenes::Ending, [&ending](platform::Scene& s) { ending.build(s); });
  engine.registerScene(scenes::Menu, [](platform::Scene& s) { s.create("MenuRoot"); });
}

}  // namespace leveltest
