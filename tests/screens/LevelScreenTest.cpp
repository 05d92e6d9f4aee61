// The level selection: the counter and the buttons it opens, the scroll
// position by group, the coin unlock, and the start of a chosen level.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/Ui.h"
#include "screens/LevelScreen.h"
#include "screens/RefusingFileStore.h"
#include "state/Catalogue.h"
#include "state/Keys.h"
#include "support/EngineFixture.h"
#include "support/RecordingAnalytics.h"

namespace leveltest::levelscreentest {
using namespace testsupport;
namespace {

using platform::Scene;
using platform::SceneObject;
using Strings = std::vector<std::string>;

// The limits and the price come from the catalogue, so most expectations follow a change there.
// The bar table and the bar values in the unlock cases are literal numbers and have to be adapted
// by hand. One unlock from kLast has to land on kCap, as the unlock cases expect.
constexpr int kLevels = catalogue::kLevelCount;
constexpr int kLast = catalogue::kLastAdvancingLevel;
constexpr int kCap = catalogue::kProgressCap;
constexpr int kPrice = catalogue::kUnlockCost;

// Each test stores its keys first, then calls startLevels(), because the page reads the store
// during its set-up. The set-up has finished when startLevels() returns, so the helpers below can
// be asked without running a frame. The settings outlive a second startLevels(), while `screen` is
// replaced by the new page.
class LevelScreenTest : public EngineFixture {
 protected:
  // Choosing a level loads this scene, so it must exist under that name. It is empty: after the
  // load the tests look at the settings, the log and the scene name, no longer at `screen`.
  LevelScreenTest() {
    engine.registerScene(scenes::extra, [](Scene&) {});
  }

  // The level screen page as the scene gives it: level 1 open, every other
  // button locked behind its overlay, the unlock button shown, the bar at
  // `barAt`. With pageActive false the page is hidden until show().
  void startLevels(bool pageActive = true, float barAt = 0.3f) {
    loadNow(scenes::Menu, [this, pageActive, barAt](Scene& s) {
      SceneObject& page = s.create("LevelScr");
      // The page gets its state before the component is added, so a page that starts hidden has
      // had no set-up until show(). That gives a test time to change keys or objects in between.
      page.setActive(pageActive);
      screen = &page.add<LevelScreen>();
      for (int i = 0; i < kLevels; ++i) {
        SceneObject& button = page.createChild("levels[" + std::to_string(i) + "]");
        auto& b = button.add<platform::Button>();
        b.interactable = i == 0;
        // The handler receives the 1-based level, while the lists are 0-based: levels[2] reports
        // level 3.
        b.bind(*screen, "levelNumber", i + 1);
        screen->levels.push_back(&button);
        SceneObject& lock = page.createChild("LevelLocks[" + std::to_string(i) + "]");
        lock.setActive(i != 0);
        screen->LevelLocks.push_back(&lock);
      }
      // Without withRecords the three record lists stay empty, so the tests that leave it off also
      // show that the page works without them. Rows and marks start hidden, so one found shown was
      // turned on by the screen.
      for (int i = 0; i < kLevels && withRecords; ++i) {
        SceneObject& row = page.createChild("LevelStars[" + std::to_string(i) + "]");
        for (int k = 0; k < 3; ++k) row.createChild("Star[" + std::to_string(k) + "]");
        row.setActive(false);
        screen->LevelStars.push_back(&row);
        screen->LevelBest.push_back(&page.createChild("Best[" + std::to_string(i) + "]").add<platform::Text>());
        SceneObject& mark = page.createChild("LevelCurrent[" + std::to_string(i) + "]");
        mark.setActive(false);
        screen->LevelCurrent.push_back(&mark);
      }
      screen->SkipLevelBtn = &page.createChild("SkipLevelBtn");
      screen->CoinsTxt = &page.createChild("CoinsTxt").add<platform::Text>();
      // A text the screen does not write itself: finding it later proves that the balance was not
      // refreshed.
      screen->CoinsTxt->setText("--");
      screen->LevelBar = &page.createChild("LevelBar").add<platform::Scrollbar>();
      // Set without notifying, so placing the bar runs no handler. The default of 0.3 is the
      // position of none of the groups, which makes an untouched bar recognisable.
      screen->LevelBar->setValueWithoutNotify(barAt);
    });
  }
  void show() { screen->object().setActive(true); }
  // The stars shown on level n's tile; -1 when its row is hidden.
  int starsShown(int level) const {
    // Needs withRecords set before startLevels(), since the list is empty otherwise. The result -1
    // (row hidden, level closed) differs from 0 (row shown, no star earned).
    const SceneObject* row = screen->LevelStars[level - 1];
    if (!row->activeSelf()) return -1;
    int n = 0;
    for (int k = 0; k < 3; ++k) n += row->find("Star[" + std::to_string(k) + "]")->activeSelf() ? 1 : 0;
    return n;
  }
  // Read while the scene is built, so it must be set before startLevels().
  bool withRecords = false;

  // The levels (1-based) whose button can be chosen; each must also have its overlay hidden.
  std::vector<int> open() const {
    std::vector<int> out;
    for (int i = 0; i < kLevels; ++i) {
      const bool interactable = screen->levels[i]->get<platform::Button>()->interactable;
      // Button and overlay are separate objects that must agree. Checking the pair here makes each
      // test that asks for the open levels check it too.
      EXPECT_EQ(interactable, !screen->LevelLocks[i]->activeSelf()) << "level " << i + 1;
      if (interactable) out.push_back(i + 1);
    }
    return out;
  }
  static std::vector<int> upTo(int n) {
    std::vector<int> out;
    for (int i = 1; i <= n; ++i) out.push_back(i);
    return out;
  }
  float bar() const { return screen->LevelBar->value(); }
  bool unlockShown() const { return screen->SkipLevelBtn->activeSelf(); }
  Strings infos() const { return log.texts(platform::LogLevel::Info); }

  LevelScreen* screen = nullptr;
};

// Four levels share a position, and the positions are eighths cut to two decimals. Counter 13 is
// in the fourth group, three eighths are 0.375, so the bar goes to 0.37 and "4" is logged. Zero
// and negative counters count as the first group; from 37 on the bar stays and nothing is logged.
TEST_F(LevelScreenTest, TheBarScrollsToTheGroupOfFourThatHoldsTheCounter) {
  struct Case {
    int lockNumber;
    float value;
    Strings logged;
  };
  const Case cases[] = {
      {-3, 0, {"1"}},     {0, 0, {"1"}},      {1, 0, {"1"}},      {4, 0, {"1"}},      {5, 0.12f, {"2"}},
      {8, 0.12f, {"2"}},  {9, 0.25f, {"3"}},  {12, 0.25f, {"3"}}, {13, 0.37f, {"4"}}, {16, 0.37f, {"4"}},
      {17, 0.5f, {"5"}},  {20, 0.5f, {"5"}},  {21, 0.62f, {"6"}}, {24, 0.62f, {"6"}}, {25, 0.75f, {"7"}},
      {28, 0.75f, {"7"}}, {29, 0.87f, {"8"}}, {32, 0.87f, {"8"}}, {33, 1, {"9"}},     {36, 1, {"9"}},
      {37, 0.3f, {}},     {500, 0.3f, {}},
  };
  startLevels();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lockNumber);
    settings.setInt(keys::LockNumber, c.lockNumber);
    // One page serves all the cases, so bar and log are reset for each. Without this, counter 37
    // would find the 1 left by counter 36 and an untouched bar could not be told from a moved one.
    screen->LevelBar->setValueWithoutNotify(0.3f);
    log.clearCapture();
    ASSERT_TRUE(screen->callHandler("LevelBarFunc"));
    EXPECT_FLOAT_EQ(bar(), c.value);
    EXPECT_EQ(infos(), c.logged);
  }
}

TEST_F(LevelScreenTest, AFreshInstallationOpensNothingBeyondLevelOne) {
  startLevels();
  EXPECT_EQ(open(), std::vector<int>{1}) << "the scene's own open button stays open";
  EXPECT_EQ(settings.getInt(keys::LockNumber), 0);
  // The scene put the bar at 0.3, so a value of 0 shows that the set-up itself scrolls to the
  // first group.
  EXPECT_FLOAT_EQ(bar(), 0);
  EXPECT_EQ(infos(), Strings{"1"});
  EXPECT_FALSE(unlockShown());
}

TEST_F(LevelScreenTest, TheCounterRisesToTheLevelAndOpensEveryButtonUpToIt) {
  // The level is ahead of the counter, so the set-up has to write the counter as well as open the
  // buttons. Both 5 and 7 lie in the group 5 to 8, hence the bar at 0.12.
  settings.setInt(keys::LevelNumber, 7);
  settings.setInt(keys::LockNumber, 5);
  startLevels();
  EXPECT_EQ(settings.getInt(keys::LockNumber), 7);
  EXPECT_EQ(open(), upTo(7));
  EXPECT_FLOAT_EQ(bar(), 0.12f);
  EXPECT_EQ(infos(), Strings{"2"});

  // A counter above the level stays, and one past the buttons opens them all.
  for (int lockNumber : {9, kCap}) {
    // The level is still 7 from above, so both counters are ahead of it and must not be lowered.
    // The expected list is cut at kLevels because there are no further buttons to open.
    settings.setInt(keys::LockNumber, lockNumber);
    startLevels();
    EXPECT_EQ(settings.getInt(keys::LockNumber), lockNumber);
    EXPECT_EQ(open(), upTo(std::min(lockNumber, kLevels)));
  }
}

TEST_F(LevelScreenTest, TheSetUpRunsAtTheFirstShowingOfThePageOnly) {
  startLevels(false);
  settings.setInt(keys::LevelNumber, 3);  // read when the page is first shown, not at the load
  frames(2);
  EXPECT_EQ(open(), std::vector<int>{1});
  show();
  EXPECT_EQ(open(), upTo(3));
  EXPECT_EQ(settings.getInt(keys::LockNumber), 3);
  // Hiding and showing again with a higher level stored would open six levels if the set-up ran
  // twice.
  screen->object().setActive(false);
  settings.setInt(keys::LevelNumber, 6);
  show();
  EXPECT_EQ(open(), upTo(3)) << "showing the page again is no new set-up";
  EXPECT_EQ(settings.getInt(keys::LockNumber), 3);
}

TEST_F(LevelScreenTest, TheUnlockButtonIsOfferedFromLevelOneToTheLastWithTheUnlocksPrice) {
  struct Case {
    int level;
    int coins;
    bool sceneShows;
    bool shown;
  };
  // From level 1 to kLast the button depends on the balance, and exactly the price is enough; at
  // level 0 it is hidden even with twice the price. At kCap it keeps the state the scene gave it,
  // which is why that level appears with both states.
  const Case cases[] = {
      {0, 2 * kPrice, true, false}, {1, kPrice - 1, true, false},     {1, kPrice, false, true},
      {kLast, kPrice, false, true}, {kLast, kPrice - 1, true, false}, {kCap, 2 * kPrice, false, false},
      {kCap, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + " with " + std::to_string(c.coins));
    settings.setInt(keys::LevelNumber, c.level);
    settings.setInt(keys::coins, c.coins);
    // The page starts hidden so that the button's state can be set before the set-up decides on
    // it. Up to kLast that state is the opposite of the expected one, so a button left alone would
    // fail.
    startLevels(false);
    screen->SkipLevelBtn->setActive(c.sceneShows);
    show();
    EXPECT_EQ(unlockShown(), c.shown);
  }
}

TEST_F(LevelScreenTest, ACoinUnlockTakesItsPriceAndOpensOneMoreLevel) {
  struct Case {
    std::string what;
    int level, lockNumber, coins;
    int lockAfter, coinsAfter;
    bool unlockShown;
    float bar;
  };
  // A counter of 0 counts as level 1 being open, so one unlock stores 2. With exactly the price at
  // counter 3, the counter becomes 4, the balance 0 and the button goes away. From 4 to 5 the
  // counter enters the second group and the bar moves to 0.12.
  const Case cases[] = {
      {"from a fresh counter two open", 0, 0, 2 * kPrice, 2, kPrice, false, 0},
      {"with exactly the price", 3, 3, kPrice, 4, 0, false, 0},
      {"into the next group", 4, 4, 3 * kPrice, 5, 2 * kPrice, true, 0.12f},
      {"to the last counter", kLast, kLast, 2 * kPrice, kCap, kPrice, true, 1},
      {"at the last counter", kLast, kCap, kPrice + 500, kCap, 500, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings.setInt(keys::LevelNumber, c.level);
    settings.setInt(keys::LockNumber, c.lockNumber);
    settings.setInt(keys::coins, c.coins);
    startLevels();
    // Turned to the opposite of the expected state after the set-up, so the final state can come
    // only from the unlock deciding again.
    screen->SkipLevelBtn->setActive(!c.unlockShown);
    ASSERT_TRUE(screen->callHandler("SkipLevel"));
    EXPECT_EQ(settings.getInt(keys::LockNumber), c.lockAfter);
    EXPECT_EQ(settings.getInt(keys::coins), c.coinsAfter);
    EXPECT_EQ(screen->CoinsTxt->text(), std::to_string(c.coinsAfter));
    EXPECT_EQ(open(), upTo(std::min(c.lockAfter, kLevels)));
    EXPECT_EQ(unlockShown(), c.unlockShown) << "decided again with the new balance";
    EXPECT_FLOAT_EQ(bar(), c.bar);
  }
}

TEST_F(LevelScreenTest, AnUnlockTheBalanceDoesNotCoverDoesNothing) {
  settings.setInt(keys::LevelNumber, 4);
  settings.setInt(keys::coins, kPrice - 1);
  startLevels();
  // Copied after the set-up, which itself raises the counter from 0 to 4. The size comparison
  // below catches added keys; the two checks after it cover the values.
  const auto before = settings.all();
  // The set-up has hidden the button because the balance is one coin short. Forced visible here,
  // it would be hidden again if the refused unlock repeated the set-up.
  screen->SkipLevelBtn->setActive(true);
  log.clearCapture();
  screen->SkipLevel();
  EXPECT_EQ(settings.all().size(), before.size());
  EXPECT_EQ(settings.getInt(keys::coins), kPrice - 1);
  EXPECT_EQ(settings.getInt(keys::LockNumber), 4);
  EXPECT_EQ(screen->CoinsTxt->text(), "--");
  EXPECT_EQ(open(), upTo(4));
  EXPECT_TRUE(unlockShown()) << "no new set-up";
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(LevelScreenTest, ChoosingALevelStoresItReportsItAndLoadsTheLevelHalfASecondLater) {
  RecordingAnalytics analytics(engine);
  settings.setInt(keys::LevelNumber, 9);
  startLevels();
  frame();
  // The third button stores level 3 over the 9. The counter had already risen to 9 in the set-up,
  // so going back to an earlier level closes nothing.
  screen->levels[2]->get<platform::Button>()->click();
  EXPECT_EQ(settings.getInt(keys::LevelNumber), 3);
  EXPECT_EQ(settings.getInt(keys::LockNumber), 9) << "the reached levels stay open";
  EXPECT_EQ(analytics.events, (std::vector<RecordingAnalytics::Event>{{events::LevelStart, events::Level, "3"}}));
  // The two steps enclose the half second: at 0.45 s the menu is still loaded, at 0.55 s the level
  // is. The margin on each side absorbs the length of a frame.
  simulate(0.45);
  EXPECT_EQ(engine.sceneName(), scenes::Menu);
  simulate(0.1);
  EXPECT_EQ(engine.sceneName(), scenes::extra);
  EXPECT_EQ(settings.getInt(keys::LockNumber), 9);
}

TEST_F(LevelScreenTest, ALevelLoadsWithoutAnAnalyticsService) {
  startLevels();
  frame();
  screen->levelNumber(1);
  simulate(0.55);
  EXPECT_EQ(engine.sceneName(), scenes::extra);
  EXPECT_EQ(settings.getInt(keys::LevelNumber), 1);
  EXPECT_TRUE(errors().empty());
}

// An unlock whose second write fails takes no coins: the price and the level
// commit together.
TEST(LevelScreenStoreTest, AnUnlockThatCannotOpenTheLevelKeepsTheCoins) {
  screenstest::RefusingFileStore run("levels-store");
  run.settings.setInt(keys::LevelNumber, 4);
  // Equal to the level, so the set-up has no reason to raise the counter and the refusal is met by
  // the unlock. The values are stored before the refusal is switched on, or this key could not be
  // written.
  run.settings.setInt(keys::LockNumber, 4);
  run.settings.setInt(keys::coins, catalogue::kUnlockCost + 100);
  run.refuseWrites(keys::LockNumber, "level refused by the test");
  LevelScreen* screen = nullptr;
  // A bare screen without buttons, bar or texts is enough, since only the store matters here;
  // set-up and unlock must cope with the absent objects.
  run.engine.registerScene(scenes::Menu,
                           [&screen](platform::Scene& s) { screen = &s.create("LevelScr").add<LevelScreen>(); });
  ASSERT_TRUE(run.engine.loadSceneNow(scenes::Menu));
  run.engine.frame(testsupport::kFrameDt);
  ASSERT_NE(screen, nullptr);
  screen->SkipLevel();
  EXPECT_EQ(run.settings.getInt(keys::coins), catalogue::kUnlockCost + 100);
  EXPECT_EQ(run.settings.getInt(keys::LockNumber), 4);
  // The message proves that the write was attempted and refused. Unchanged coins alone would also
  // fit an unlock that never started.
  EXPECT_TRUE(run.log.contains("level refused by the test"));
}

// Each open level shows its stars and best time; a closed level shows none,
// whatever is stored; the ring marks the level the player is on.
TEST_F(LevelScreenTest, OpenLevelsShowTheirStarsAndBestTimesAndTheCurrentLevelIsMarked) {
  withRecords = true;
  settings.setInt(keys::LevelNumber, 3);
  settings.setInt(keys::LockNumber, 3);
  // Times are stored in hundredths of a second: 3458 is 34.58 s. 612345 is 6123.45 s, which is 102
  // minutes and 3.45 s, because minutes are not carried into hours.
  settings.setInt("BestTime1", 3458);
  settings.setInt("Stars1", 3);
  settings.setInt("BestTime2", 612345);
  settings.setInt("Stars2", 1);
  settings.setInt("BestTime5", 4000);  // stored, but level 5 is closed
  settings.setInt("Stars5", 2);
  startLevels();
  EXPECT_EQ(starsShown(1), 3);
  EXPECT_EQ(screen->LevelBest[0]->text(), "00:34.58");
  EXPECT_EQ(starsShown(2), 1);
  EXPECT_EQ(screen->LevelBest[1]->text(), "102:03.45");
  // Level 3 is open but has no record: its row is shown without stars and its time is blank,
  // unlike the closed level 5 with its hidden row.
  EXPECT_EQ(starsShown(3), 0);
  EXPECT_EQ(screen->LevelBest[2]->text(), "");
  EXPECT_EQ(starsShown(5), -1);
  EXPECT_EQ(screen->LevelBest[4]->text(), "");
  for (int i = 0; i < kLevels; ++i) EXPECT_EQ(screen->LevelCurrent[i]->activeSelf(), i == 2) << "level " << i + 1;
}

// A fresh installation: level 1 open with no record, and marked.
TEST_F(LevelScreenTest, AFreshInstallationMarksLevelOneWithoutARecord) {
  withRecords = true;
  // No level is stored, yet the mark must stand on level 1, not be missing.
  startLevels();
  EXPECT_EQ(starsShown(1), 0);
  EXPECT_EQ(starsShown(2), -1);
  EXPECT_TRUE(screen->LevelCurrent[0]->activeSelf());
  EXPECT_FALSE(screen->LevelCurrent[1]->activeSelf());
}

}  // namespace
}  // namespace leveltest::levelscreentest
