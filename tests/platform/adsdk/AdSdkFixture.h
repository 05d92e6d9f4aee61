#pragma once

// An engine with the UI event system, a level with an owner behaviour whose
// guard the ad reports go under, and the simulated ad SDK; every report the
// game gets is written down with the frame it arrived in.

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Log.h"
#include "platform/adsdk/SimulatedAdSdk.h"
#include "platform/adsdk/TestAdOverlay.h"
#include "support/UiFixture.h"

namespace adstest {

inline constexpr const char* kInterstitialHigh = "unit-interstitial-high";
inline constexpr const char* kInterstitialLow = "unit-interstitial-low";
inline constexpr const char* kRewardedHigh = "unit-rewarded-high";
inline constexpr const char* kRewardedLow = "unit-rewarded-low";
inline constexpr const char* kUnassigned = "unit-elsewhere";

inline platform::adsdk::SimulatedAdSdkOptions adOptions(bool selfClosing = true) {
  using platform::adsdk::AdSlot;
  platform::adsdk::SimulatedAdSdkOptions o;
  o.adUnits = {{kInterstitialHigh, AdSlot::InterstitialHigh},
               {kInterstitialLow, AdSlot::InterstitialLow},
               {kRewardedHigh, AdSlot::RewardedHigh},
               {kRewardedLow, AdSlot::RewardedLow}};
  o.selfClosing = selfClosing;
  return o;
}

// Tells the time to the engine's frame services after (or before) the SDK:
// what the SDK's worker posted is in the main-thread queue, still waiting to run.
class Probe : public platform::FrameService {
 public:
  void beginFrame(const platform::Time&) override {
    if (each) each();
  }
  std::function<void()> each;
};

class AdSdkTest : public testsupport::UiFixture {
 protected:
  // The level: the owner, and what a test adds.
  virtual void buildLevel(platform::Scene& s) { owner = &record(s.create("Owner"), "Owner"); }

  // Loads the level and starts the SDK, with settings items when given.
  void start(const std::string& items = {}, bool selfClosing = true) {
    if (!owner) loadNow("Level", [&](platform::Scene& s) { buildLevel(s); });
    sdk = std::make_unique<platform::adsdk::SimulatedAdSdk>(engine, adOptions(selfClosing));
    if (!items.empty()) {
      ASSERT_EQ(sdk->configure(items), std::nullopt);
    }
  }

  // "f12": frame 12.
  static std::string at(std::uint64_t frame) {
    std::string s = "f";
    s += std::to_string(frame);
    return s;
  }
  std::weak_ptr<const void> guard() const { return platform::guardOf(*owner); }
  void note(const std::string& what) {
    EXPECT_EQ(std::this_thread::get_id(), mainThread) << what;
    reports.push_back(at(engine.frameCount()) + " " + what);
  }
  static std::string outcome(bool withAd, const std::optional<platform::adsdk::AdError>& e) {
    std::string s = withAd ? "ad" : "no ad";
    if (e) s += ", error " + std::to_string(e->code) + " " + e->message;
    return s;
  }

  void loadInterstitial(const std::string& unit) {
    sdk->loadInterstitial(unit, {}, guard(), [this, unit](auto ad, auto e) {
      note("loaded " + unit + ": " + outcome(ad != nullptr, e));
      if (ad) interstitial = ad;
    });
  }
  void loadRewarded(const std::string& unit) {
    sdk->loadRewarded(unit, {}, guard(), [this, unit](auto ad, auto e) {
      note("loaded " + unit + ": " + outcome(ad != nullptr, e));
      if (ad) rewarded = ad;
    });
  }
  void watch(platform::adsdk::Ad& ad) {
    ad.setEventHandlers(
        guard(), [this] { note("closed"); },
        [this](const platform::adsdk::AdError& e) {
          note("failed to open: " + std::to_string(e.code) + " " + e.message);
        });
  }
  void showRewarded() {
    rewarded->show([this](const platform::adsdk::Reward& r) {
      note("reward " + std::to_string(static_cast<int>(r.amount)) + " " + r.type);
    });
  }
  // Loads (latency 0 unless set otherwise) and waits for the ad; watches it.
  void loadedInterstitial(const std::string& unit = kInterstitialHigh) {
    loadInterstitial(unit);
    for (int i = 0; i < 200 && !interstitial; ++i) frame();
    ASSERT_TRUE(interstitial);
    watch(*interstitial);
  }
  void loadedRewarded(const std::string& unit = kRewardedHigh) {
    loadRewarded(unit);
    for (int i = 0; i < 200 && !rewarded; ++i) frame();
    ASSERT_TRUE(rewarded);
    watch(*rewarded);
  }

  platform::SceneObject* overlayRoot() const {
    auto found = engine.findObjects("TestAd");
    return found.empty() ? nullptr : found.front();
  }
  platform::adsdk::TestAdOverlay* overlay() const {
    platform::SceneObject* root = overlayRoot();
    return root && root->activeInHierarchy() ? root->get<platform::adsdk::TestAdOverlay>() : nullptr;
  }
  std::string countdown() const {
    auto* o = overlay();
    return o && o->countdown ? o->countdown->text() : "(no overlay)";
  }
  std::vector<std::string> platformLines() const {
    std::vector<std::string> out;
    for (const auto& t : log.texts(platform::LogLevel::Platform))
      if (t.rfind("ad ", 0) == 0) out.push_back(t);
    return out;
  }
  void mouse(platform::Vec2 p, bool down) {
    engine.input().postMouseMove(p);
    engine.input().postMouseButton(0, down);
    frame();
  }
  void tap(platform::Vec2 p) {
    mouse(p, true);
    mouse(p, false);
  }
  // Frames until the frame count is `n`.
  void untilFrame(std::uint64_t n) {
    while (engine.frameCount() < n) frame();
  }

  const std::thread::id mainThread = std::this_thread::get_id();
  testsupport::Recorder* owner = nullptr;
  std::vector<std::string> reports;
  std::shared_ptr<platform::adsdk::InterstitialAd> interstitial;
  std::shared_ptr<platform::adsdk::RewardedAd> rewarded;
  std::unique_ptr<platform::adsdk::SimulatedAdSdk> sdk;  // goes before the engine
};

}  // namespace adstest
