// The rewarded coin offer of the main menu, over the game's ad controllers and
// a hand-driven SDK: when it starts checking, its 5-second loop, and its
// payment through each row of the rewarded waterfall.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/InterstitialAdController.h"
#include "ads/RewardedAdController.h"
#include "content/AdControllers.h"
#include "platform/ui/Ui.h"
#include "screens/VideoAdsScript.h"
#include "state/Catalogue.h"
#include "state/Keys.h"
#include "support/EngineFixture.h"
#include "support/FakeAdSdk.h"

namespace offertest {
using namespace testsupport;
namespace {

using platform::Scene;
using platform::SceneObject;

// Checks the coin offer's timing and payments against simulated engine time, with ad readiness set
// by hand. A rig loads the Boot scene so that the ad controllers exist, fills their slots once
// their delayed loads have gone out, then loads the menu with the offer in it. That order matters,
// because the offer makes its first check in the menu's first frame. The tests then press the
// button or advance time, and read the outcome from the panel, the stored coins, the captured log
// and the number of running routines.
constexpr const char* kNotReady = "Rewarded Ads are not ready yet.";
constexpr const char* kExecuted = "Code executed!";

// The ad controllers kept from a boot scene, and the menu's offer panel.
struct OfferRig : EngineRig {
  OfferRig() {
    // Stamps log lines with engine time, so that timesOf can measure the gap between two checks in
    // simulated seconds.
    log.setClock([this] { return engine.time().time; });
    loadNow(scenes::Boot, [](Scene& s) { content::addAdControllers(s.create("Ads")); });
  }

  // Runs to the controllers' start-up loads and fills all four slots.
  void fillAll() {
    simulate(2.05);  // the loads are due 2 s after the first frame
    sdk.completeAll();
    frame();
  }
  // The "Menu" scene with the offer at level `level`, its panel shown as the
  // scene gives it; runs the start-up frame.
  void openOffer(int level) {
    // Stored before the start-up frame, because that frame already decides from the level whether
    // the offer runs.
    settings.setInt(keys::LevelNumber, level);
    loadNow(scenes::Menu, [this](Scene& s) {
      offer = &s.create("VideoAds").add<VideoAdsScript>();
      panel = &s.create("RewardAdsPanel");
      offer->RewardAdsPanel = panel;
      panel->createChild("WatchBtn").add<platform::Button>().bind(*offer, "VideoAdCoins");
      offer->coinstxt = &s.create("coinstxt").add<platform::Text>();
      offer->coinstxt->setText("--");
    });
    // Cleared between the load and the first frame, so the counts the tests make include the
    // offer's start-up check but nothing logged while loading.
    log.clearCapture();
    frame();
  }
  void press() { panel->find("WatchBtn")->get<platform::Button>()->click(); }

  // The cast is unchecked and relies on the fake SDK having made the ad. An unfilled slot yields
  // null, so setReady may only be called once all four slots are filled.
  fakeads::Rewarded* rewarded(bool high) const {
    auto* r = RewardedAdController::instance.get();
    return static_cast<fakeads::Rewarded*>((high ? r->_rewardedAdHigh : r->_rewardedAdLow).get());
  }
  fakeads::Interstitial* interstitial(bool high) const {
    auto* i = InterstitialAdController::instance.get();
    return static_cast<fakeads::Interstitial*>((high ? i->_interstitialAdHigh : i->_interstitialAdLow).get());
  }
  // Readiness of the filled slots: rewarded high, rewarded low, interstitial high, interstitial low.
  void setReady(bool rh, bool rl, bool ih, bool il) {
    rewarded(true)->ready = rh;
    rewarded(false)->ready = rl;
    interstitial(true)->ready = ih;
    interstitial(false)->ready = il;
  }
  std::vector<double> timesOf(const std::string& text) const {
    std::vector<double> out;
    for (const auto& line : log.lines())
      if (line.text == text) out.push_back(line.time);
    return out;
  }

  FakeAdSdk sdk{engine};
  // Both pointers are null until openOffer runs, and the objects belong to the Menu scene, so they
  // are valid only while it stays loaded.
  VideoAdsScript* offer = nullptr;
  SceneObject* panel = nullptr;
};

class VideoAdsScriptTest : public ::testing::Test, public OfferRig {};

TEST_F(VideoAdsScriptTest, BelowLevelThreeTheOfferStaysHiddenAndSilent) {
  for (int level : {0, 2}) {
    SCOPED_TRACE(level);
    // A fresh rig per level keeps stored values and log lines from carrying over. The ads are
    // filled as well, so only the level can be what keeps the panel hidden.
    OfferRig rig;
    rig.fillAll();
    rig.openOffer(level);
    EXPECT_FALSE(rig.panel->activeSelf());
    rig.simulate(30);
    EXPECT_FALSE(rig.panel->activeSelf());
    EXPECT_FALSE(rig.log.contains(kExecuted));
    EXPECT_FALSE(rig.log.contains(kNotReady));
    // Zero routines shows that the loop was never started, not merely that it ran without logging.
    EXPECT_EQ(rig.engine.routineCount(), 0u);
  }
}

TEST_F(VideoAdsScriptTest, WithAnAdReadyThePanelShowsAtTheStartAndTheCheckingEndsFiveSecondsLater) {
  fillAll();
  openOffer(3);
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(log.count(kExecuted), 1u);
  // The first check found an ad and cleared the flag, yet its routine lives on until the 5-second
  // wait runs out: still there at 4.9 s, gone at 5.1 s, with no second check logged.
  EXPECT_FALSE(offer->keepRepeatingForTests());
  EXPECT_EQ(engine.routineCount(), 1u);
  simulate(4.9);
  EXPECT_EQ(engine.routineCount(), 1u);
  simulate(0.2);
  EXPECT_EQ(engine.routineCount(), 0u);
  EXPECT_EQ(log.count(kExecuted), 1u);
  setReady(false, false, false, false);
  simulate(20);
  EXPECT_TRUE(panel->activeSelf()) << "nothing hides the panel once the checking has ended";
  EXPECT_TRUE(errors().empty());
}

TEST_F(VideoAdsScriptTest, WhileNoAdIsReadyItChecksEveryFiveSecondsAndShowsThePanelAtTheFirstReadyCheck) {
  openOffer(5);  // the controllers' loads go out 2 s after this start and stay open
  bool everShown = false;
  simulate(12, [&] { everShown = everShown || panel->activeSelf(); });
  EXPECT_FALSE(everShown);
  const std::vector<double> errorsAt = timesOf(kNotReady);
  // Checks fall at about 0, 5 and 10 s, so 12 s holds three; the next is due at 15 s.
  ASSERT_EQ(errorsAt.size(), 3u);
  for (std::size_t k = 0; k < errorsAt.size(); ++k)
    EXPECT_NEAR(errorsAt[k] - errorsAt[0], 5.0 * static_cast<double>(k), 2 * kFrameDt) << k;
  // This line is logged by each check whether or not an ad is ready, while kNotReady comes only
  // from failing ones. That is why the counts part later, at 4 against 3.
  EXPECT_EQ(log.count(kExecuted), 3u);
  EXPECT_TRUE(offer->keepRepeatingForTests());

  sdk.complete(2);  // rewarded high
  frame();
  EXPECT_FALSE(panel->activeSelf()) << "shown at the next check, not when the ad arrives";
  simulate(3);
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_NEAR(log.lines().back().time - errorsAt[0], 15, 2 * kFrameDt);
  EXPECT_EQ(timesOf(kNotReady).size(), 3u);
  EXPECT_EQ(log.count(kExecuted), 4u);
  simulate(5.1);
  EXPECT_EQ(engine.routineCount(), 0u);
}

TEST_F(VideoAdsScriptTest, TheButtonPaysThroughEachRowOfTheWaterfallThatShowsAnAd) {
  struct Case {
    bool ready[4];  // rewarded high, rewarded low, interstitial high, interstitial low
    std::string line;
    bool paid;
  };
  const Case cases[] = {
      {{true, true, true, true}, "Showing rewarded ad High.", true},
      {{false, true, true, true}, "Showing rewarded ad Low.", true},
      {{false, false, true, true}, "Showing interstitial ad High.", true},
      {{false, false, false, true}, "Showing interstitial ad Low.", true},
      {{false, false, false, false}, "Rewarded ad is not ready yet.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    OfferRig rig;
    rig.fillAll();
    rig.settings.setInt(keys::coins, 100);
    rig.openOffer(3);
    ASSERT_TRUE(rig.panel->activeSelf());
    rig.setReady(c.ready[0], c.ready[1], c.ready[2], c.ready[3]);
    // Drops the lines from start-up, so that the first captured line is the one the press
    // produced.
    rig.log.clearCapture();
    const std::size_t requestsBefore = rig.sdk.requests.size();
    rig.press();
    ASSERT_FALSE(rig.log.lines().empty());
    EXPECT_EQ(rig.log.lines()[0].text, c.line);
    EXPECT_EQ(rig.settings.getInt(keys::coins), c.paid ? 100 + catalogue::kCoinOfferReward : 100);
    // The label is written only by a payment: from 100 coins a paid press shows 2600, while an
    // unpaid one leaves the placeholder.
    EXPECT_EQ(rig.offer->coinstxt->text(), c.paid ? std::to_string(100 + catalogue::kCoinOfferReward) : "--");
    // The press itself sets the flag again, paid or not; the successful start-up check had cleared
    // it.
    EXPECT_TRUE(rig.offer->keepRepeatingForTests());
    if (!c.paid) {
      EXPECT_EQ(rig.sdk.requests.size() - requestsBefore, 4u) << "all four slots are asked to load";
    }
  }
}

TEST_F(VideoAdsScriptTest, EachPressWithAnAdReadyPaysAgain) {
  fillAll();
  openOffer(4);
  // Held here: the second show asks for a fresh rewarded high, which replaces the first.
  const std::shared_ptr<platform::adsdk::Ad> high = RewardedAdController::instance->_rewardedAdHigh;
  const std::shared_ptr<platform::adsdk::Ad> low = RewardedAdController::instance->_rewardedAdLow;
  press();
  press();
  EXPECT_EQ(settings.getInt(keys::coins), 2 * catalogue::kCoinOfferReward);
  EXPECT_EQ(offer->coinstxt->text(), std::to_string(2 * catalogue::kCoinOfferReward));
  // One show each: the first press used the high ad and the second fell through to the low one, so
  // two payments came from two different ads.
  EXPECT_EQ(static_cast<fakeads::Rewarded*>(high.get())->shows, 1);
  EXPECT_EQ(static_cast<fakeads::Rewarded*>(low.get())->shows, 1);
}

// A payment near the top of the balance stops there, with one line each time.
TEST_F(VideoAdsScriptTest, APaymentNearTheLargestBalanceIsHeldThereWithOneLine) {
  fillAll();
  openOffer(4);
  // One coin of room is left, so the first payment adds 1 of its 2500 and the second adds nothing.
  // Each logs an error naming the balance before the addition.
  const int before = catalogue::kMaxCoins - 1;
  settings.setInt(keys::coins, before);
  press();
  EXPECT_EQ(settings.getInt(keys::coins), catalogue::kMaxCoins);
  EXPECT_EQ(offer->coinstxt->text(), std::to_string(catalogue::kMaxCoins));
  press();
  EXPECT_EQ(settings.getInt(keys::coins), catalogue::kMaxCoins);
  EXPECT_EQ(errors(),
            (std::vector<std::string>{catalogue::coinsHeldLine(before, catalogue::kCoinOfferReward),
                                      catalogue::coinsHeldLine(catalogue::kMaxCoins, catalogue::kCoinOfferReward)}));
}

TEST_F(VideoAdsScriptTest, APressDuringTheWaitKeepsTheCheckingGoing) {
  fillAll();
  openOffer(3);
  simulate(2);
  // Pressed at 2 s, inside the first wait, this sets the flag again before the routine looks at
  // it, so a check follows at 5 s instead of the loop ending.
  press();
  setReady(false, false, false, false);
  simulate(3.1);
  // The 5 s check finds nothing ready and hides the panel that the first check had shown.
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_EQ(log.count(kNotReady), 1u);
  EXPECT_EQ(log.count(kExecuted), 2u);
  simulate(5);
  EXPECT_EQ(log.count(kNotReady), 2u);
  rewarded(false)->ready = true;
  simulate(5);
  EXPECT_TRUE(panel->activeSelf());
  // Four checks, at 0, 5, 10 and 15 s; the last finds the low ad and lets the loop end after one
  // more wait.
  EXPECT_EQ(log.count(kExecuted), 4u);
  simulate(5.1);
  EXPECT_EQ(engine.routineCount(), 0u);
}

TEST_F(VideoAdsScriptTest, APressAfterTheCheckingEndedDoesNotRestartIt) {
  fillAll();
  openOffer(3);
  simulate(5.2);
  ASSERT_EQ(engine.routineCount(), 0u);
  setReady(false, false, false, false);
  press();
  EXPECT_EQ(settings.getInt(keys::coins), 0);
  // The press only sets a flag, and with the routine gone nothing reads it, so 20 s pass without
  // another check.
  simulate(20);
  EXPECT_EQ(engine.routineCount(), 0u);
  EXPECT_EQ(log.count(kExecuted), 1u);
  // The unpaid press logs the waterfall's similar "Rewarded ad is not ready yet.", which is a
  // different text from the loop's line.
  EXPECT_FALSE(log.contains(kNotReady));
  EXPECT_TRUE(panel->activeSelf());
}

}  // namespace
}  // namespace offertest
