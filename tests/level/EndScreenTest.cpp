// The result screen: the loading panel and the result panel after 5 s, the
// skip for its coins, the menu buttons, the quit panel, the rating link and
// the checked instance; and its two reward offers over the ad waterfall.

#include <string>
#include <vector>

#include "level/FileStoreRun.h"
#include "level/LevelRunFixture.h"
#include "platform/UrlOpeners.h"
#include "state/Catalogue.h"
#include "state/Deployment.h"

namespace leveltest::endscreentest {
namespace {

using platform::Key;
using Strings = std::vector<std::string>;

// Drives the ending scene through a simulated clock and checks what it shows, stores and logs.
// Each test writes level, coins and outcome before the scene starts, runs one frame, then presses
// buttons by calling their handlers directly. A scene change asked for by a button is seen only
// after the next frame, so tests read the old scene's objects before that frame and the stored
// values and scene name after it. The reward tests also set which ad slots are ready and compare
// show counts around a press. Settings and statics carry over between runs within a test, so loops
// set them afresh.
class EndScreenTest : public LevelRunFixture {
 protected:
  void startResult(int winlose, int levelNumber = 5, int coins = 0) {
    settings.setInt(keys::LevelNumber, levelNumber);
    settings.setInt(keys::coins, coins);
    Player::winlose = winlose;
    startEnding();
    frame();
  }
  endScreen& screen() const { return *ending.screen; }
  EndScreenReward& reward() const { return *ending.reward; }
  // Counts whole-line matches only, so a message that merely contains the text does not add to the
  // count.
  long errorsSaying(const std::string& text) const {
    long n = 0;
    for (const std::string& e : errors()) n += e == text;
    return n;
  }
};

TEST_F(EndScreenTest, ResultPanelFollowsTheLoadingPanelAfterFiveSeconds) {
  for (const int winlose : {1, 0}) {
    SCOPED_TRACE("winlose " + std::to_string(winlose));
    // The paused time scale is left in place on purpose: the scene has to put it back to 1 itself,
    // as it would after a run that ended while paused.
    engine.setTimeScale(Pause::kPausedTimeScale);
    startResult(winlose);
    EXPECT_EQ(engine.timeScale(), 1.0f);
    EXPECT_EQ(endScreen::instance.get(), &screen());
    EXPECT_TRUE(ending.active("Loading"));
    // Stops just short of the five seconds, so the next small step must be the one that swaps the
    // panels.
    simulate(4.94);
    EXPECT_TRUE(ending.active("Loading"));
    EXPECT_FALSE(ending.active("winpanel"));
    EXPECT_FALSE(ending.active("losepanel"));
    simulate(0.06);
    EXPECT_FALSE(ending.active("Loading"));
    EXPECT_EQ(ending.active("winpanel"), winlose != 0);
    EXPECT_EQ(ending.active("losepanel"), winlose == 0);
  }
}

// The key is written before the scene starts, and each pass starts the scene anew to pick up the
// new value.
TEST_F(EndScreenTest, MusicFollowsItsKey) {
  for (const int music : {0, 1}) {
    settings.setInt(keys::Music, music);
    startResult(1);
    EXPECT_EQ(ending.active("backgrndMusic"), music != 0);
  }
}

TEST_F(EndScreenTest, TheTimeoutLossShowsTheLossPanel) {
  startLevel(9);
  frame();
  // Here the loss comes from a level that ran out of time, not from a `winlose` set by the test,
  // so the whole path from level to ending scene is covered.
  runToTimeout();
  simulate(4.0);
  ASSERT_EQ(scene(), scenes::Ending);
  simulate(5.04);
  EXPECT_TRUE(ending.active("losepanel"));
  EXPECT_FALSE(ending.active("winpanel"));
}

// The stored level and coins before a skip, and whether the screen should accept it. The refused
// reward offers further down use the same type.
struct SkipCase {
  int levelNumber;
  int coins;
  bool skips;
};

TEST_F(EndScreenTest, SkipCostsItsCoinsAtLevelsOneToTheLastThatAdvances) {
  // Coins and level are tested apart. One coin short fails and the exact cost passes; the refused
  // levels 0, the cap and 40 have coins to spare, so only the level can be what stops them. For an
  // accepted row such as level 1 with 9000 coins, the result is level 2 and 9000 less the skip's
  // cost.
  const SkipCase cases[] = {
      {5, catalogue::kSkipCost - 1, false},
      {5, catalogue::kSkipCost, true},
      {0, 2 * catalogue::kSkipCost, false},
      {catalogue::kProgressCap, 2 * catalogue::kSkipCost, false},
      {catalogue::kLastAdvancingLevel, catalogue::kSkipCost, true},
      {1, 9000, true},
      {40, 9000, false},
  };
  for (const SkipCase& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.levelNumber) + " coins " + std::to_string(c.coins));
    endScreen::EndingBool = false;  // each case starts with no opening asked for
    startResult(0, c.levelNumber, c.coins);
    screen().SkipBtn();
    frame();
    EXPECT_EQ(settings.getInt(keys::coins), c.skips ? c.coins - catalogue::kSkipCost : c.coins);
    EXPECT_EQ(settings.getInt(keys::LevelNumber), c.skips ? c.levelNumber + 1 : c.levelNumber);
    EXPECT_EQ(scene(), c.skips ? scenes::Menu : scenes::Ending);
    EXPECT_EQ(endScreen::EndingBool, c.skips);
  }
}

TEST_F(EndScreenTest, RestartAndMenuLeaveForTheMenuWithTheirOpening) {
  startResult(1);
  // Makes sure the flag starts false, so that the true read below can only come from the restart
  // button.
  ASSERT_FALSE(endScreen::EndingBool);
  screen().RestartBtn();
  EXPECT_TRUE(ending.active("Loading"));
  EXPECT_TRUE(endScreen::EndingBool);
  frame();
  EXPECT_EQ(scene(), scenes::Menu);

  startResult(1);
  // Waits until the loading panel has given way to the result, so finding it active again shows
  // that the menu button brought it back.
  simulate(5.1);
  screen().MenuBtn();
  EXPECT_TRUE(ending.active("Loading"));
  EXPECT_FALSE(endScreen::EndingBool);
  frame();
  EXPECT_EQ(scene(), scenes::Menu);
}

TEST_F(EndScreenTest, InstanceReadsNullOnceItsSceneIsGone) {
  startResult(1);
  EXPECT_EQ(endScreen::instance.get(), &screen());
  screen().MenuBtn();
  frame();
  // The handle must not outlive its screen: after the scene change both `get()` and the conversion
  // to bool report that nothing is there.
  EXPECT_EQ(endScreen::instance.get(), nullptr);
  EXPECT_FALSE(endScreen::instance);
}

TEST_F(EndScreenTest, HeldEscapeShowsTheQuitPanelAndTheResultGoesOn) {
  startResult(1);
  // No release is posted, so the key stays down through all the frames that follow.
  engine.input().postKey(Key::Escape, true);
  frame();
  EXPECT_TRUE(ending.active("QuitSetting"));
  // Hiding the panel by hand and finding it back a frame later shows that it follows the held key,
  // not just the first press.
  ending.object("QuitSetting").setActive(false);
  frame();
  EXPECT_TRUE(ending.active("QuitSetting"));
  // The five-second wait runs on behind the quit panel.
  simulate(5.0);
  EXPECT_TRUE(ending.active("winpanel"));
  EXPECT_FALSE(ending.active("Loading"));
}

TEST_F(EndScreenTest, RateOpensTheRatingLink) {
  startResult(1);
  screen().rateus();
  // With no opener provided, the address goes to the platform log, and the link is that of a
  // default `Deployment`.
  EXPECT_EQ(log.texts(platform::LogLevel::Platform).back(), "url " + Deployment().ratingLink);

  Deployment deployment;
  deployment.ratingLink = "https://store.example.invalid/rate?id=test";
  engine.provide<Deployment>(&deployment);
  struct Recorder : platform::UrlOpener {
    void open(const std::string& address) override { opened.push_back(address); }
    Strings opened;
  } opener;
  engine.provide<platform::UrlOpener>(&opener);
  screen().rateus();
  EXPECT_EQ(opener.opened, Strings{deployment.ratingLink});
  // Both provided objects are locals of this test while the engine belongs to the fixture, so they
  // are withdrawn before they go out of scope.
  engine.provide<platform::UrlOpener>(nullptr);
  engine.provide<Deployment>(nullptr);
}

// A skip whose second write fails takes no coins: both keys commit together.
TEST(EndScreenStoreTest, ASkipThatCannotWriteItsLevelKeepsTheCoins) {
  FileStoreRun run("endscreen-store");
  run.settings.setInt(keys::LevelNumber, 7);
  run.settings.setInt(keys::coins, 3000);
  // The refusal acts on updates only, so the level gets its 7 first; the skip's write of 8 over it
  // is then what fails. The coins must still read 3000 although their own key is not refused.
  run.refuseUpdates(keys::LevelNumber, "level refused by the test");
  run.start(scenes::Ending);
  run.ending.screen->SkipBtn();
  EXPECT_EQ(run.settings.getInt(keys::coins), 3000);
  EXPECT_EQ(run.settings.getInt(keys::LevelNumber), 7);
  EXPECT_TRUE(run.log.contains("level refused by the test"));
}

// --- the reward offers

TEST_F(EndScreenTest, OffersStayHiddenAndTheCheckRepeatsWhileNoAdIsReady) {
  startAds();
  // The slots are emptied before the scene starts because the first check happens as it starts.
  ads.onlyReady({});
  startResult(1);
  EXPECT_FALSE(ending.active("RewardAdsPanel"));
  EXPECT_FALSE(ending.active("SkipLevelPanel"));
  EXPECT_EQ(errorsSaying("Rewarded Ads are not ready yet."), 1);
  EXPECT_EQ(log.count("Code executed!"), 1u);
  // Checks fall five seconds apart. At 4.9 s there is still one, at 5.1 s two and at 10.1 s three,
  // each logging both the check and the error.
  simulate(4.9);
  EXPECT_EQ(errorsSaying("Rewarded Ads are not ready yet."), 1);
  simulate(0.2);
  EXPECT_EQ(errorsSaying("Rewarded Ads are not ready yet."), 2);
  simulate(5.0);
  EXPECT_EQ(errorsSaying("Rewarded Ads are not ready yet."), 3);
  EXPECT_EQ(log.count("Code executed!"), 3u);
  EXPECT_FALSE(ending.active("RewardAdsPanel"));
  EXPECT_FALSE(ending.active("SkipLevelPanel"));

  // An ad arriving is found at the next check; the checks end five seconds after.
  ads.onlyReady({"IL"});
  simulate(5.0);
  EXPECT_TRUE(ending.active("RewardAdsPanel"));
  EXPECT_TRUE(ending.active("SkipLevelPanel"));
  EXPECT_FALSE(reward().keepRepeatingForTests());
  // Long enough for four more checks. The count stays at four, the last being the one that found
  // the ad, and the errors stay at three.
  simulate(20.0);
  EXPECT_EQ(log.count("Code executed!"), 4u);
  EXPECT_EQ(errorsSaying("Rewarded Ads are not ready yet."), 3);
}

TEST_F(EndScreenTest, OffersShowAtOnceWithAnAdReadyAndTheChecksEnd) {
  startAds();
  startResult(1);
  EXPECT_TRUE(ending.active("RewardAdsPanel"));
  EXPECT_TRUE(ending.active("SkipLevelPanel"));
  EXPECT_EQ(log.count("Code executed!"), 1u);
  // Six intervals pass without a second check, since the first one already found an ad.
  simulate(30.0);
  EXPECT_EQ(log.count("Code executed!"), 1u);
  EXPECT_TRUE(ending.active("RewardAdsPanel"));
  EXPECT_TRUE(errors().empty());
}

TEST_F(EndScreenTest, AButtonDuringTheLastWaitKeepsTheChecksGoing) {
  startAds();
  startResult(1);
  simulate(1.0);
  // The first check found an ad and would have been the last. Pressing during the wait after it
  // turns repeating on again, so a second check runs at about five seconds.
  reward().FiveTimeReward();
  EXPECT_TRUE(reward().keepRepeatingForTests());
  simulate(4.1);
  EXPECT_EQ(log.count("Code executed!"), 2u);
}

struct RowCase {
  const char* name;
  Strings ready;      // slots with an ad: "RH", "RL", "IH", "IL"
  const char* line;   // what the waterfall logs
  const char* shown;  // the slot whose ad is shown; "" for none
};

// Each row takes away the best slot of the row before, which fixes the order of preference:
// rewarded high, rewarded low, interstitial high, interstitial low, then nothing.
const RowCase kRows[] = {
    {"rewarded high", {"RH", "RL", "IH", "IL"}, "Showing rewarded ad High.", "RH"},
    {"rewarded low", {"RL", "IH", "IL"}, "Showing rewarded ad Low.", "RL"},
    {"interstitial high in a rewarded ad's place", {"IH", "IL"}, "Showing interstitial ad High.", "IH"},
    {"interstitial low", {"IL"}, "Showing interstitial ad Low.", "IL"},
    {"nothing ready", {}, "Rewarded ad is not ready yet.", ""},
};

// Runs `press` on the row's slots and checks that the row's ad, and only it, was shown.
template <class Press>
void showRow(AdRig& ads, testsupport::EngineRig& rig, const RowCase& row, Press press) {
  // Refilling comes first because earlier rows may have used up slots, and the loop below needs an
  // ad in all four.
  ads.refill(rig);
  ads.onlyReady(row.ready);
  // Without this the expected line could be found left over from an earlier row.
  rig.log.clearCapture();
  // The ads held now, with their shows so far (a waterfall may empty a slot after its show).
  std::vector<std::pair<std::shared_ptr<platform::adsdk::Ad>, int>> before;
  for (const char* name : {"IH", "IL", "RH", "RL"}) {
    auto ad = ads.slot(name);
    ASSERT_TRUE(ad) << name;
    before.emplace_back(ad, AdRig::showsOf(*ad, name));
  }
  press();
  EXPECT_TRUE(rig.log.contains(row.line));
  int index = 0;
  // The names must run in the same order as in the loop above, because `index` pairs them with the
  // saved ads. For the "RL" row the differences are 0, 0, 0, 1; an empty `shown` matches no name,
  // so all four must be 0.
  for (const char* name : {"IH", "IL", "RH", "RL"}) {
    const auto& [ad, shows] = before[index++];
    EXPECT_EQ(AdRig::showsOf(*ad, name) - shows, std::string(row.shown) == name ? 1 : 0) << name;
  }
}

TEST_F(EndScreenTest, FiveTimesRewardPaysOnEveryRowThatShowsAnAd) {
  startAds();
  for (const RowCase& row : kRows) {
    SCOPED_TRACE(row.name);
    startResult(1, 6, 1000);
    showRow(ads, *this, row, [&] { reward().FiveTimeReward(); });
    // Tests the first character: an empty `shown` starts with the terminator, so nothing is paid
    // on that row.
    const bool pays = *row.shown != 0;
    EXPECT_EQ(settings.getInt(keys::coins), pays ? 1000 + catalogue::kFiveTimesReward : 1000);
    EXPECT_EQ(reward().totalReward->text(), pays ? std::to_string(catalogue::kWinCoins + catalogue::kFiveTimesReward)
                                                 : std::to_string(catalogue::kWinCoins));
    EXPECT_EQ(reward().AdsTextColor->text(), pays ? std::to_string(catalogue::kFiveTimesReward) : "0");
    // Holds on the row without an ad too: the press itself keeps the checks going, whether or not
    // it pays.
    EXPECT_TRUE(reward().keepRepeatingForTests());
  }
}

TEST_F(EndScreenTest, FiveTimesRewardTwicePaysTwice) {
  startAds();
  startResult(1, 6, 500);
  // The ads are held from before the presses, since a slot may be given a new ad whose count
  // starts again.
  const auto high = ads.slot("RH");
  const auto low = ads.slot("RL");
  reward().FiveTimeReward();  // rewarded high
  reward().FiveTimeReward();  // rewarded low (which asks for a new high one)
  EXPECT_EQ(AdRig::showsOf(*high, "RH"), 1);
  EXPECT_EQ(AdRig::showsOf(*low, "RL"), 1);
  EXPECT_EQ(settings.getInt(keys::coins), 500 + 2 * catalogue::kFiveTimesReward);
  // The balance grows by two rewards, but the label shows the win's coins plus one reward: it is
  // not added up over presses.
  EXPECT_EQ(reward().totalReward->text(), std::to_string(catalogue::kWinCoins + catalogue::kFiveTimesReward));
  EXPECT_EQ(reward().AdsTextColor->text(), std::to_string(catalogue::kFiveTimesReward));
}

TEST_F(EndScreenTest, FiveTimesRewardNearTheLargestBalanceIsHeldThereWithOneLine) {
  startAds();
  // Only ten more coins fit, so the reward is cut to the largest balance and the loss is logged
  // once.
  const int before = catalogue::kMaxCoins - 10;
  startResult(1, 6, before);
  log.clearCapture();
  reward().FiveTimeReward();
  EXPECT_EQ(settings.getInt(keys::coins), catalogue::kMaxCoins);
  EXPECT_EQ(errorsSaying(catalogue::coinsHeldLine(before, catalogue::kFiveTimesReward)), 1);
  EXPECT_EQ(errors().size(), 1u);
}

TEST_F(EndScreenTest, SkipOfferRunsTheScreensSkipOnEveryRowThatShowsAnAd) {
  startAds();
  for (const RowCase& row : kRows) {
    SCOPED_TRACE(row.name);
    endScreen::EndingBool = false;  // each case starts with no opening asked for
    startResult(0, 12, 4000);
    showRow(ads, *this, row, [&] { reward().SkipLevelAds(); });
    const bool pays = *row.shown != 0;
    // Read before the frame, which on the paying rows leaves for the menu and takes the reward
    // object's scene with it.
    EXPECT_TRUE(reward().keepRepeatingForTests());
    frame();
    EXPECT_EQ(settings.getInt(keys::coins), pays ? 4000 - catalogue::kSkipCost : 4000);
    EXPECT_EQ(settings.getInt(keys::LevelNumber), pays ? 13 : 12);
    EXPECT_EQ(scene(), pays ? scenes::Menu : scenes::Ending);
    EXPECT_EQ(endScreen::EndingBool, pays);
  }
}

TEST_F(EndScreenTest, SkipOfferTheScreenRefusesShowsTheAdAndNothingElse) {
  startAds();
  // One coin short, then two levels that cannot be skipped despite enough coins.
  const SkipCase cases[] = {
      {12, catalogue::kSkipCost - 1, false}, {0, 4000, false}, {catalogue::kProgressCap, 4000, false}};
  for (const SkipCase& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.levelNumber) + " coins " + std::to_string(c.coins));
    ads.refill(*this);
    startResult(0, c.levelNumber, c.coins);
    ads.onlyReady({"RH"});
    // Taken just before the press, so only the show made by this offer is counted. The ad is shown
    // even though the skip is then refused.
    const int shown = ads.rh()->shows;
    reward().SkipLevelAds();
    EXPECT_EQ(ads.rh()->shows, shown + 1);
    frame();
    EXPECT_EQ(settings.getInt(keys::coins), c.coins);
    EXPECT_EQ(settings.getInt(keys::LevelNumber), c.levelNumber);
    EXPECT_EQ(scene(), scenes::Ending);
    EXPECT_FALSE(endScreen::EndingBool);
  }
}

}  // namespace
}  // namespace leveltest::endscreentest
