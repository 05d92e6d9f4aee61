// The two ad controllers and the service's waterfalls over a hand-driven SDK:
// the start-up loads, load completions, the reload policy, ShowAd, the
// waterfalls row by row, the readiness check and the status object.

#include <memory>

#include "ads/AdService.h"
#include "ads/InterstitialAdController.h"
#include "ads/RewardedAdController.h"
#include "state/Catalogue.h"
#include "state/Keys.h"
#include "support/EngineFixture.h"
#include "support/FakeAdSdk.h"

namespace adstest::adcontrollerstest {
using namespace testsupport;
namespace {

using platform::Scene;
using platform::SceneObject;
using Fill = FakeAdSdk::Fill;
using Strings = std::vector<std::string>;

// Each slot has its own unit name, so the unit in a recorded request tells which slot asked for
// it.
constexpr const char* kIH = "unit/interstitial-high";
constexpr const char* kIL = "unit/interstitial-low";
constexpr const char* kRH = "unit/rewarded-high";
constexpr const char* kRL = "unit/rewarded-low";

// Both controllers on one object of a rig's boot scene, their four slots
// filled and delivered.
void loadFilled(EngineRig& rig, FakeAdSdk& fakeSdk) {
  rig.loadNow("Boot", [](Scene& s) {
    SceneObject& root = s.create("Ads");
    auto& i = root.add<InterstitialAdController>();
    i._adUnitIdHigh = kIH;
    i._adUnitIdLow = kIL;
    auto& r = root.add<RewardedAdController>();
    r._adUnitIdHigh = kRH;
    r._adUnitIdLow = kRL;
  });
  rig.simulate(2.05);  // the loads are due 2 s after the first frame
  fakeSdk.completeAll();
  // Completing a request does not fill its slot yet: the controllers receive the result in a later
  // frame, so without this one the slots would still be empty.
  rig.frame();
}

// Fixture for the tests that need one scene only. The controller pointers are null until loadAds
// has run, and fillAll needs loadAds before it. Tests that go through a table of cases mostly
// build a new EngineRig per case instead, so that slots, log, coins and request numbers start
// afresh.
class AdControllersTest : public EngineFixture {
 protected:
  // Both controllers on one object, with or without a status object.
  void loadAds(bool withStatus = true) {
    loadNow("Boot", [&, withStatus](Scene& s) {
      SceneObject& root = s.create("Ads");
      interstitial = &root.add<InterstitialAdController>();
      interstitial->_adUnitIdHigh = kIH;
      interstitial->_adUnitIdLow = kIL;
      rewarded = &root.add<RewardedAdController>();
      rewarded->_adUnitIdHigh = kRH;
      rewarded->_adUnitIdLow = kRL;
      if (withStatus) {
        status = &s.create("AdLoadedStatus");
        // The object starts inactive, so finding it active later proves that a delivered ad
        // switched it on.
        status->setActive(false);
        interstitial->AdLoadedStatus = status;
        rewarded->AdLoadedStatus = status;
      }
    });
  }
  // Runs to the start-up loads, fills all four slots and delivers them.
  void fillAll() {
    simulate(2.05);  // the loads are due 2 s after the first frame
    sdk.completeAll();
    frame();
    // Drops the start-up lines, so that a test's expected log begins with its own first action.
    log.clearCapture();
  }
  template <class AdT>
  static AdT* fake(const std::shared_ptr<platform::adsdk::Ad>& ad) {
    return static_cast<AdT*>(ad.get());
  }
  // These four read the slot again on each call and need it to hold an ad made by the fake SDK. A
  // reload empties the slot and the accessor then returns null, so a test that checks the old ad
  // afterwards must fetch its pointer before the reload.
  fakeads::Interstitial* ih() { return static_cast<fakeads::Interstitial*>(interstitial->_interstitialAdHigh.get()); }
  fakeads::Interstitial* il() { return static_cast<fakeads::Interstitial*>(interstitial->_interstitialAdLow.get()); }
  fakeads::Rewarded* rh() { return static_cast<fakeads::Rewarded*>(rewarded->_rewardedAdHigh.get()); }
  fakeads::Rewarded* rl() { return static_cast<fakeads::Rewarded*>(rewarded->_rewardedAdLow.get()); }
  Strings infos() const { return log.texts(platform::LogLevel::Info); }

  FakeAdSdk sdk{engine};
  InterstitialAdController* interstitial = nullptr;
  RewardedAdController* rewarded = nullptr;
  SceneObject* status = nullptr;
};

// The delay counts from the first frame: 1.9 s later nothing has been requested, and the remaining
// 0.1 s brings all four loads at once.
TEST_F(AdControllersTest, AllFourSlotsLoadTwoSecondsAfterTheStart) {
  loadAds();
  frame();
  EXPECT_EQ(InterstitialAdController::instance.get(), interstitial);
  EXPECT_EQ(RewardedAdController::instance.get(), rewarded);
  simulate(1.9);
  EXPECT_TRUE(sdk.requests.empty());
  simulate(0.1);
  // This order fixes the request numbers used throughout: 0 and 1 are the interstitial's high and
  // low slots, 2 and 3 the rewarded ad's. The first request a test causes after start-up is
  // therefore number 4.
  EXPECT_EQ(sdk.unitsSince(0), (Strings{kIH, kIL, kRH, kRL}));
  EXPECT_EQ(infos(), (Strings{"Loading interstitial ad.", "Loading interstitial ad.", "Loading rewarded ad.",
                              "Loading rewarded ad."}));
  EXPECT_EQ(sdk.requests[0].format, platform::adsdk::AdFormat::Interstitial);
  EXPECT_EQ(sdk.requests[2].format, platform::adsdk::AdFormat::Rewarded);
}

// Each case completes a single one of the four start-up requests and leaves the other three
// pending. An ad, an error and a completion with neither must each give exactly one line, and only
// the ad may end up in a slot.
TEST_F(AdControllersTest, ALoadCompletionIsLoggedByWhatItBrings) {
  struct Case {
    int request;  // 0 ih, 1 il, 2 rh, 3 rl
    Fill fill;
    std::string info;
    platform::LogLevel level;
    std::string line;
    bool stored;
  };
  const Case cases[] = {
      {0, Fill::Ad, "net A", platform::LogLevel::Info, "Interstitial ad loaded with response : net A", true},
      {1, Fill::Ad, "", platform::LogLevel::Info, "Interstitial ad loaded with response : ", true},
      {2, Fill::Ad, "net B", platform::LogLevel::Info, "Rewarded ad loaded with response : net B", true},
      {3, Fill::Ad, "", platform::LogLevel::Info, "Rewarded ad loaded with response : ", true},
      {0, Fill::Error, "", platform::LogLevel::Error, "Interstitial ad failed to load an ad with error : No fill.",
       false},
      {3, Fill::Error, "", platform::LogLevel::Error, "Rewarded ad failed to load an ad with error : No fill.", false},
      {1, Fill::Null, "", platform::LogLevel::Error,
       "Unexpected error: Interstitial load event fired with null ad and null error.", false},
      {2, Fill::Null, "", platform::LogLevel::Error,
       "Unexpected error: Rewarded load event fired with null ad and null error.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EngineRig rig;
    FakeAdSdk fakeSdk(rig.engine);
    rig.loadNow("Boot", [](Scene& s) {
      SceneObject& root = s.create("Ads");
      // Only the high units are set. The low slots keep their default unit and still send
      // requests, which the cases for requests 1 and 3 depend on.
      root.add<InterstitialAdController>()._adUnitIdHigh = kIH;
      root.add<RewardedAdController>()._adUnitIdHigh = kRH;
    });
    rig.simulate(2.05);  // the loads are due 2 s after the first frame
    rig.log.clearCapture();
    fakeSdk.complete(c.request, c.fill, c.info);
    EXPECT_TRUE(rig.log.lines().empty()) << "nothing reaches the controller inside the SDK's call";
    rig.frame();
    ASSERT_EQ(rig.log.lines().size(), 1u);
    EXPECT_EQ(rig.log.lines()[0].level, c.level);
    EXPECT_EQ(rig.log.lines()[0].text, c.line);
    auto* i = InterstitialAdController::instance.get();
    auto* r = RewardedAdController::instance.get();
    const bool held[] = {i->_interstitialAdHigh != nullptr, i->_interstitialAdLow != nullptr,
                         r->_rewardedAdHigh != nullptr, r->_rewardedAdLow != nullptr};
    // A slot is filled only if it is the one completed and the case brings an ad. Request 3 with
    // an ad gives false, false, false, true; request 3 with an error leaves all four empty.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(held[k], k == c.request && c.stored) << "slot " << k;
  }
}

TEST_F(AdControllersTest, AFailedLoadIsLoggedOnceAndNeverRetried) {
  loadAds();
  simulate(2.05);  // the loads are due 2 s after the first frame
  for (std::size_t i = 0; i < 4; ++i) sdk.complete(i, Fill::Error);
  frame();
  // Half a minute gives any retry time to show itself; the request count must stay at the four
  // from start-up.
  simulate(30);
  EXPECT_EQ(sdk.requests.size(), 4u);
  // Two per kind, because the high and the low slot each report their own failure with the same
  // text.
  EXPECT_EQ(log.count("Interstitial ad failed to load an ad with error : No fill."), 2u);
  EXPECT_EQ(log.count("Rewarded ad failed to load an ad with error : No fill."), 2u);
  EXPECT_FALSE(status->activeSelf());
}

// Both controllers share one status object, and the latest event decides its state: a delivery
// from either one switches it on, a show or a destroy from either one switches it off. Requests 1
// and 2 are never completed, so the deliveries are exactly the ones named here.
TEST_F(AdControllersTest, TheStatusObjectIsOnWithALoadedAdAndOffAfterAShowOrADestroy) {
  loadAds();
  simulate(2.05);  // the loads are due 2 s after the first frame
  sdk.complete(0);
  frame();
  EXPECT_TRUE(status->activeSelf());
  interstitial->ShowAd();
  EXPECT_FALSE(status->activeSelf());
  sdk.complete(3);
  frame();
  EXPECT_TRUE(status->activeSelf());
  rewarded->DestroyAdLow();
  EXPECT_FALSE(status->activeSelf());
  interstitial->LoadAdLow();
  // LoadAdLow made the fifth request, hence number 4; the low slot's start-up request, number 1,
  // is still pending.
  sdk.complete(4);
  frame();
  EXPECT_TRUE(status->activeSelf());
  interstitial->DestroyAd();
  EXPECT_FALSE(status->activeSelf());
  rewarded->DestroyAdHigh();  // an empty slot switches it off too
  EXPECT_FALSE(status->activeSelf());
}

// Leaves AdLoadedStatus null and then goes through delivery, show and destroy, the steps that
// switch the object when there is one. None of them may log an error.
TEST_F(AdControllersTest, WithoutAStatusObjectEverythingElseStillRuns) {
  loadAds(false);
  fillAll();
  interstitial->ShowAd();
  rewarded->ShowAd();
  interstitial->DestroyAd();
  rewarded->DestroyAdHigh();
  rewarded->DestroyAdLow();
  EXPECT_TRUE(errors().empty());
  // fillAll cleared the log, so the first line left belongs to ShowAd.
  EXPECT_EQ(infos().front(), "Showing interstitial ad High.");
}

// The end of a show, by closing or by failing to open, must empty and reload the slot it came from
// and no other. The unit of the new request proves which slot that was.
TEST_F(AdControllersTest, AClosedOrFailedShowReloadsTheSameSlot) {
  struct Case {
    int slot;  // 0 ih, 1 il, 2 rh, 3 rl
    bool closed;
    std::string line;
    const char* unit;
  };
  const Case cases[] = {
      {0, true, "Interstitial Ad full screen content closed.", kIH},
      {1, true, "Interstitial Ad full screen content closed.", kIL},
      {2, true, "Rewarded Ad full screen content closed.", kRH},
      {3, true, "Rewarded Ad full screen content closed.", kRL},
      {0, false, "Interstitial ad failed to open full screen content with error : broken", kIH},
      {1, false, "Interstitial ad failed to open full screen content with error : broken", kIL},
      {2, false, "Rewarded ad failed to open full screen content with error : broken", kRH},
      {3, false, "Rewarded ad failed to open full screen content with error : broken", kRL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line + " " + c.unit);
    EngineRig rig;
    FakeAdSdk fakeSdk(rig.engine);
    loadFilled(rig, fakeSdk);
    auto* i = InterstitialAdController::instance.get();
    auto* r = RewardedAdController::instance.get();
    // Same order as Case::slot, so the slot number is the index.
    platform::adsdk::Ad* ads[] = {i->_interstitialAdHigh.get(), i->_interstitialAdLow.get(), r->_rewardedAdHigh.get(),
                                  r->_rewardedAdLow.get()};
    // Generic because close and failToOpen are called on the concrete fakes; the branch below
    // picks the type by slot, 0 and 1 being interstitials.
    auto fire = [&](auto* ad) { c.closed ? ad->close() : ad->failToOpen("broken"); };
    if (c.slot < 2)
      fire(static_cast<fakeads::Interstitial*>(ads[c.slot]));
    else
      fire(static_cast<fakeads::Rewarded*>(ads[c.slot]));
    // Clearing comes after the event, yet the event's own line is still expected below: the
    // controller handles the report in the next frame, not inside the SDK's call.
    rig.log.clearCapture();
    rig.frame();
    // Four start-up loads plus exactly one reload.
    ASSERT_EQ(fakeSdk.requests.size(), 5u);
    EXPECT_EQ(fakeSdk.requests[4].unit, c.unit);
    const std::string kind = c.slot < 2 ? "interstitial" : "rewarded";
    const Strings expected{c.line, "Destroying " + kind + " ad.", "Loading " + kind + " ad."};
    Strings got;
    for (const auto& l : rig.log.lines()) got.push_back(l.text);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(rig.log.lines()[0].level, c.closed ? platform::LogLevel::Info : platform::LogLevel::Error);
  }
}

TEST_F(AdControllersTest, ALoadOfASlotHoldingAnAdDestroysItFirstReadyOrNot) {
  loadAds();
  fillAll();
  auto* readyAd = ih();
  // Loading lets go of the slot's reference. This copy keeps the ad alive, so that reading
  // destroyed through the raw pointer afterwards stays valid.
  std::shared_ptr<platform::adsdk::InterstitialAd> keepI = interstitial->_interstitialAdHigh;
  interstitial->LoadAdHigh();
  EXPECT_TRUE(readyAd->destroyed);
  // The slot is empty as soon as the load is asked for and stays so until the new ad is delivered;
  // the old ad is not kept as a fallback.
  EXPECT_EQ(interstitial->_interstitialAdHigh, nullptr);
  EXPECT_EQ(infos(), (Strings{"Destroying interstitial ad.", "Loading interstitial ad."}));

  log.clearCapture();
  rl()->ready = false;  // shown, not ready
  std::shared_ptr<platform::adsdk::RewardedAd> keepR = rewarded->_rewardedAdLow;
  auto* shownAd = rl();
  rewarded->LoadAdLow();
  EXPECT_TRUE(shownAd->destroyed);
  EXPECT_EQ(rewarded->_rewardedAdLow, nullptr);
  EXPECT_EQ(infos(), (Strings{"Destroying rewarded ad.", "Loading rewarded ad."}));
  // The high interstitial and the low rewarded slot were reloaded, one request each, and their
  // neighbours were left alone.
  EXPECT_EQ(sdk.unitsSince(4), (Strings{kIH, kRL}));
}

TEST_F(AdControllersTest, ALaterLoadOfTheSameSlotReplacesTheEarlierAd) {
  loadAds();
  simulate(2.05);              // the loads are due 2 s after the first frame
  // The slot is still empty here, so this call has nothing to destroy. The clean-up has to happen
  // when the second ad arrives.
  interstitial->LoadAdHigh();  // a second request in flight for the same slot
  // Both results arrive in the same frame in the order completed: request 0 fills the slot, then
  // request 4 takes its place and the first ad is destroyed. The returned pointers keep both ads
  // alive for the checks.
  auto first = sdk.complete(0);
  auto second = sdk.complete(4);
  frame();
  EXPECT_EQ(interstitial->_interstitialAdHigh, second);
  EXPECT_TRUE(static_cast<fakeads::Interstitial*>(first.get())->destroyed);
  EXPECT_FALSE(static_cast<fakeads::Interstitial*>(second.get())->destroyed);
}

// ShowAd of each controller, by which slots are ready.
TEST_F(AdControllersTest, ShowAdShowsHighThenLowElseAsksForBoth) {
  struct Case {
    bool rewardedKind;
    bool highReady, lowReady;
    Strings lines;  // every line, in order
    int shownHigh, shownLow;
    Strings requests;  // load requests made
    int coins;
  };
  // A slot found not ready is reloaded and one that was shown is not, so a ready high ad causes no
  // request, a ready low one reloads high, and none ready reloads both. The destroying lines
  // appear because an ad that is not ready still occupies its slot.
  const Case cases[] = {
      {false, true, true, {"Showing interstitial ad High."}, 1, 0, {}, 0},
      {false,
       false,
       true,
       {"Showing interstitial ad Low.", "Destroying interstitial ad.", "Loading interstitial ad."},
       0,
       1,
       {kIH},
       0},
      {false,
       false,
       false,
       {"Interstitial ad is not ready yet.", "Destroying interstitial ad.", "Loading interstitial ad.",
        "Destroying interstitial ad.", "Loading interstitial ad."},
       0,
       0,
       {kIH, kIL},
       0},
      {true, true, true, {"Showing rewarded ad High."}, 1, 0, {}, catalogue::kRewardedShowCoins},
      {true,
       false,
       true,
       {"Showing rewarded ad Low.", "Destroying rewarded ad.", "Loading rewarded ad."},
       0,
       1,
       {kRH},
       catalogue::kRewardedShowCoins},
      {true,
       false,
       false,
       {"Rewarded ad is not ready yet.", "Destroying rewarded ad.", "Loading rewarded ad.", "Destroying rewarded ad.",
        "Loading rewarded ad."},
       0,
       0,
       {kRH, kRL},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.front());
    EngineRig rig;
    FakeAdSdk fakeSdk(rig.engine);
    loadFilled(rig, fakeSdk);
    auto* i = InterstitialAdController::instance.get();
    auto* r = RewardedAdController::instance.get();
    platform::adsdk::Ad* high =
        c.rewardedKind ? static_cast<platform::adsdk::Ad*>(r->_rewardedAdHigh.get()) : i->_interstitialAdHigh.get();
    platform::adsdk::Ad* low =
        c.rewardedKind ? static_cast<platform::adsdk::Ad*>(r->_rewardedAdLow.get()) : i->_interstitialAdLow.get();
    auto shows = [&](platform::adsdk::Ad* ad) {
      return c.rewardedKind ? static_cast<fakeads::Rewarded*>(ad)->shows
                            : static_cast<fakeads::Interstitial*>(ad)->shows;
    };
    auto setReady = [&](platform::adsdk::Ad* ad, bool on) {
      if (c.rewardedKind)
        static_cast<fakeads::Rewarded*>(ad)->ready = on;
      else
        static_cast<fakeads::Interstitial*>(ad)->ready = on;
    };
    setReady(high, c.highReady);
    setReady(low, c.lowReady);
    // The ads stay alive for the checks even when a reload lets go of them.
    auto keep = c.rewardedKind
                    ? std::vector<std::shared_ptr<platform::adsdk::Ad>>{r->_rewardedAdHigh, r->_rewardedAdLow}
                    : std::vector<std::shared_ptr<platform::adsdk::Ad>>{i->_interstitialAdHigh, i->_interstitialAdLow};
    rig.log.clearCapture();
    c.rewardedKind ? r->ShowAd() : i->ShowAd();
    Strings got;
    for (const auto& l : rig.log.lines()) got.push_back(l.text);
    EXPECT_EQ(got, c.lines);
    // Only the first line's level is checked: Info when something was shown, Error when neither
    // slot was ready.
    EXPECT_EQ(rig.log.lines()[0].level,
              c.highReady || c.lowReady ? platform::LogLevel::Info : platform::LogLevel::Error);
    EXPECT_EQ(shows(high), c.shownHigh);
    EXPECT_EQ(shows(low), c.shownLow);
    // The first four requests are the start-up loads made by loadFilled, so only those from number
    // 4 on come from ShowAd.
    EXPECT_EQ(fakeSdk.unitsSince(4), c.requests);
    // The coins are there as soon as ShowAd returns. The expected log has no reward line, so the
    // payment comes from the show itself and does not wait for the SDK's reward callback.
    EXPECT_EQ(rig.settings.getInt("coins"), c.coins);
  }
}

TEST_F(AdControllersTest, TheRewardedShowAdNearTheLargestBalanceIsHeldThereWithOneLine) {
  loadAds();
  fillAll();
  auto keep = rewarded->_rewardedAdHigh;
  // Leaves room for 100 coins only. The reward is larger than that, so the balance must stop at
  // kMaxCoins instead of passing it, and the error line is built from this earlier balance and the
  // full reward.
  const int before = catalogue::kMaxCoins - 100;
  settings.setInt(keys::coins, before);
  log.clearCapture();
  rewarded->ShowAd();
  EXPECT_EQ(settings.getInt(keys::coins), catalogue::kMaxCoins);
  EXPECT_EQ(errors(), (Strings{catalogue::coinsHeldLine(before, catalogue::kRewardedShowCoins)}));
}

TEST_F(AdControllersTest, TheRewardedShowAdLogsTheRewardTheSdkReports) {
  loadAds();
  fillAll();
  auto keep = rewarded->_rewardedAdHigh;
  rewarded->ShowAd();
  // Showing the ad hands the SDK a reward callback, and the fake keeps it without calling it; the
  // test calls it by hand.
  ASSERT_TRUE(rh()->lastReward);
  log.clearCapture();
  // A fractional and a whole amount check the number format: 2.5 stays 2.5, and 10 is written
  // without decimals. No frame runs in between, so the line is logged inside the callback, unlike
  // load completions, which wait for a frame.
  rh()->lastReward(platform::adsdk::Reward{2.5, "coins"});
  rh()->lastReward(platform::adsdk::Reward{10, "gems"});
  EXPECT_EQ(infos(), (Strings{"Rewarded ad granted a reward: 2.5 coins", "Rewarded ad granted a reward: 10 gems"}));
}

TEST_F(AdControllersTest, LogResponseInfoLogsEachHeldAdHighFirst) {
  loadAds();
  simulate(2.05);  // the loads are due 2 s after the first frame
  // Only the rewarded slots are filled. Their info strings differ so that the order of the lines
  // can be checked.
  sdk.complete(2, Fill::Ad, "high info");
  sdk.complete(3, Fill::Ad, "low info");
  frame();
  log.clearCapture();
  rewarded->LogResponseInfo();
  EXPECT_EQ(infos(), (Strings{"high info", "low info"}));
  rewarded->DestroyAdHigh();
  // Removes the line logged by the destroy. What follows shows that an empty slot is skipped
  // silently and does not stop the one after it.
  log.clearCapture();
  rewarded->LogResponseInfo();
  EXPECT_EQ(infos(), (Strings{"low info"}));
}

// The rewarded waterfall: readiness of rh, rl, ih, il -> line, the ad shown,
// grant, and the load requests after it, in order.
TEST_F(AdControllersTest, TheRewardedWaterfallTakesTheFirstReadyRow) {
  struct Case {
    // Rewarded slots come first here, the order in which the waterfall asks; the start-up requests
    // are numbered with the interstitials first.
    bool ready[4];  // rh, rl, ih, il
    std::string line;
    int shown;  // index of the ad shown, -1 none
    bool granted;
    Strings requests;
  };
  // Each row passed over is reloaded, in the order asked. With both rewarded ads not ready, the
  // high interstitial is shown and {kRH, kRL} are requested; with nothing ready, all four are. An
  // interstitial shown in place of a rewarded ad still earns the grant.
  const Case cases[] = {
      {{true, true, true, true}, "Showing rewarded ad High.", 0, true, {}},
      {{false, true, true, true}, "Showing rewarded ad Low.", 1, true, {kRH}},
      {{false, false, true, true}, "Showing interstitial ad High.", 2, true, {kRH, kRL}},
      {{false, false, false, true}, "Showing interstitial ad Low.", 3, true, {kRH, kRL, kIH}},
      {{false, false, false, false}, "Rewarded ad is not ready yet.", -1, false, {kRH, kRL, kIH, kIL}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EngineRig rig;
    FakeAdSdk fakeSdk(rig.engine);
    loadFilled(rig, fakeSdk);
    auto* i = InterstitialAdController::instance.get();
    auto* r = RewardedAdController::instance.get();
    // Shared references, because the waterfall reloads the slots it passes over and those slots
    // then let go of their ads, whose show counts are read below.
    std::shared_ptr<fakeads::Rewarded> rewardedAds[] = {std::static_pointer_cast<fakeads::Rewarded>(r->_rewardedAdHigh),
                                                        std::static_pointer_cast<fakeads::Rewarded>(r->_rewardedAdLow)};
    std::shared_ptr<fakeads::Interstitial> interstitialAds[] = {
        std::static_pointer_cast<fakeads::Interstitial>(i->_interstitialAdHigh),
        std::static_pointer_cast<fakeads::Interstitial>(i->_interstitialAdLow)};
    rewardedAds[0]->ready = c.ready[0];
    rewardedAds[1]->ready = c.ready[1];
    interstitialAds[0]->ready = c.ready[2];
    interstitialAds[1]->ready = c.ready[3];
    rig.log.clearCapture();
    std::vector<std::string> order;  // the grant against the load requests
    // The grant notes how many requests exist when it runs. A count of 4 means only the start-up
    // loads were made by then, so the reloads came after it; an empty list means no grant at all.
    ads::showRewardedWaterfall(rig.log,
                               [&] { order.push_back("grant after " + std::to_string(fakeSdk.requests.size())); });
    ASSERT_FALSE(rig.log.lines().empty());
    EXPECT_EQ(rig.log.lines()[0].text, c.line);
    EXPECT_EQ(rig.log.lines()[0].level, c.granted ? platform::LogLevel::Info : platform::LogLevel::Error);
    const int shows[] = {rewardedAds[0]->shows, rewardedAds[1]->shows, interstitialAds[0]->shows,
                         interstitialAds[1]->shows};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(shows[k], k == c.shown ? 1 : 0) << "ad " << k;
    EXPECT_EQ(order, c.granted ? Strings{"grant after 4"} : Strings{}) << "the grant comes before the loads";
    EXPECT_EQ(fakeSdk.unitsSince(4), c.requests);
    // Only a rewarded ad has a reward callback to check; in the interstitial rows this part is
    // skipped.
    if (c.shown == 0 || c.shown == 1) {
      // Its reward callback does nothing: the grant pays.
      ASSERT_TRUE(rewardedAds[c.shown]->lastReward);
      rig.log.clearCapture();
      rewardedAds[c.shown]->lastReward(platform::adsdk::Reward{10, "coins"});
      EXPECT_TRUE(rig.log.lines().empty());
    }
    EXPECT_EQ(rig.settings.getInt("coins"), 0) << "the waterfall pays only through its grant";
  }
}

TEST_F(AdControllersTest, TheInterstitialWaterfallShowsHighThenLowAndRequestsNothing) {
  struct Case {
    bool high, low;
    std::string line;
    int shown;
  };
  const Case cases[] = {
      {true, true, "Showing interstitial ad High.", 0},
      {false, true, "Showing interstitial ad Low.", 1},
      {false, false, "Interstitial ad is not ready yet.", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EngineRig rig;
    FakeAdSdk fakeSdk(rig.engine);
    platform::SceneObject* statusObject = nullptr;
    // Only the interstitial controller is in this scene, so start-up makes two requests instead of
    // four.
    rig.loadNow("Boot", [&](Scene& s) {
      SceneObject& root = s.create("Ads");
      auto& i = root.add<InterstitialAdController>();
      i._adUnitIdHigh = kIH;
      i._adUnitIdLow = kIL;
      statusObject = &s.create("Status");
      i.AdLoadedStatus = statusObject;
    });
    rig.simulate(2.05);  // the loads are due 2 s after the first frame
    fakeSdk.completeAll();
    rig.frame();
    auto* i = InterstitialAdController::instance.get();
    auto high = std::static_pointer_cast<fakeads::Interstitial>(i->_interstitialAdHigh);
    auto low = std::static_pointer_cast<fakeads::Interstitial>(i->_interstitialAdLow);
    high->ready = c.high;
    low->ready = c.low;
    rig.log.clearCapture();
    ads::showInterstitialWaterfall(rig.log);
    // A single line, even when nothing is ready: no slot is destroyed or reloaded. This is where
    // the waterfall differs from the controller's ShowAd, which reloads what it finds not ready.
    ASSERT_EQ(rig.log.lines().size(), 1u);
    EXPECT_EQ(rig.log.lines()[0].text, c.line);
    EXPECT_EQ(rig.log.lines()[0].level, c.shown < 0 ? platform::LogLevel::Error : platform::LogLevel::Info);
    EXPECT_EQ(high->shows, c.shown == 0 ? 1 : 0);
    EXPECT_EQ(low->shows, c.shown == 1 ? 1 : 0);
    EXPECT_EQ(fakeSdk.requests.size(), 2u) << "no loads";
    // The delivery in the frame above switched the object on. ShowAd would switch it off again,
    // while the waterfall does not touch it, even when it shows an ad.
    EXPECT_TRUE(statusObject->activeSelf()) << "the status is left alone";
  }
}

// Here the slots hold no ad at all, rather than one that is not ready. Both must give the same
// error line and no request beyond the four from start-up.
TEST_F(AdControllersTest, TheInterstitialWaterfallWithEmptySlotsOnlyLogs) {
  loadAds();
  simulate(2.05);  // the loads are due 2 s after the first frame  // requested, nothing delivered
  log.clearCapture();
  ads::showInterstitialWaterfall(log);
  EXPECT_EQ(errors(), (Strings{"Interstitial ad is not ready yet."}));
  EXPECT_EQ(sdk.requests.size(), 4u);
}

TEST_F(AdControllersTest, TheReadinessCheckAsksInOrderAndStopsAtTheFirstReady) {
  loadAds();
  fillAll();
  struct Case {
    bool ready[4];  // rh, rl, ih, il
    bool answer;
    // Equals the position of the first ready slot counted from one, or 4 when none is ready, since
    // then each slot has been asked.
    int asked;  // how many slots were asked
  };
  const Case cases[] = {
      {{true, true, true, true}, true, 1},      {{false, true, false, false}, true, 2},
      {{false, false, true, false}, true, 3},   {{false, false, false, true}, true, 4},
      {{false, false, false, false}, false, 4},
  };
  for (const Case& c : cases) {
    rh()->ready = c.ready[0];
    rl()->ready = c.ready[1];
    ih()->ready = c.ready[2];
    il()->ready = c.ready[3];
    // All cases share one set of ads whose counters keep growing, so each case compares the counts
    // before and after its own call.
    const int before[] = {rh()->canShowAsked, rl()->canShowAsked, ih()->canShowAsked, il()->canShowAsked};
    log.clearCapture();
    EXPECT_EQ(ads::isRewardedReady(), c.answer);
    const int after[] = {rh()->canShowAsked, rl()->canShowAsked, ih()->canShowAsked, il()->canShowAsked};
    // With only the high interstitial ready, asked is 3: both rewarded slots and that one are
    // asked once, and the low interstitial not at all.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(after[k] - before[k], k < c.asked ? 1 : 0) << "slot " << k;
    // The check is a pure query: it logs nothing and loads nothing, whatever the answer.
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(sdk.requests.size(), 4u);
  }
  // Empty slots are not ready.
  interstitial->DestroyAd();
  rewarded->DestroyAdHigh();
  rewarded->DestroyAdLow();
  EXPECT_FALSE(ads::isRewardedReady());
}

// The four requests are still pending when their controllers go away with the scene. A completion
// that arrives afterwards must be dropped without a log line.
TEST_F(AdControllersTest, OnceTheControllersAreGoneTheServiceFindsNoSlotsAndLateReportsAreDropped) {
  loadAds();
  simulate(2.05);  // the loads are due 2 s after the first frame
  engine.registerScene("Other", [](Scene&) {});
  engine.loadScene("Other");  // not kept: the controllers end with the boot scene
  frame();
  // The static instance handles read as null once their controllers are gone, which is how the
  // service comes to find no slots.
  EXPECT_EQ(InterstitialAdController::instance.get(), nullptr);
  EXPECT_EQ(RewardedAdController::instance.get(), nullptr);
  log.clearCapture();
  sdk.completeAll();  // completions for behaviours that are gone
  frame();
  EXPECT_TRUE(log.lines().empty());
  EXPECT_FALSE(ads::isRewardedReady());
  bool granted = false;
  // Without controllers both waterfalls behave as if nothing were ready: an error line each, no
  // grant and no load, since there is no slot to reload.
  ads::showRewardedWaterfall(log, [&] { granted = true; });
  ads::showInterstitialWaterfall(log);
  EXPECT_FALSE(granted);
  EXPECT_EQ(errors(), (Strings{"Rewarded ad is not ready yet.", "Interstitial ad is not ready yet."}));
  EXPECT_EQ(sdk.requests.size(), 4u);
}

TEST_F(AdControllersTest, WithoutAnSdkALoadIsAnErrorLine) {
  // Has to come before the loads fall due, because it replaces the fake SDK that the fixture set
  // up with none.
  engine.provide<platform::adsdk::AdSdk>(nullptr);
  loadAds();
  simulate(2.05);  // the loads are due 2 s after the first frame
  // Each slot reports for itself, in the usual request order, and with the same opening words as a
  // load that the SDK refused.
  EXPECT_EQ(errors(), (Strings{"Interstitial ad failed to load an ad with error : there is no ad SDK",
                               "Interstitial ad failed to load an ad with error : there is no ad SDK",
                               "Rewarded ad failed to load an ad with error : there is no ad SDK",
                               "Rewarded ad failed to load an ad with error : there is no ad SDK"}));
}

}  // namespace
}  // namespace adstest::adcontrollerstest
