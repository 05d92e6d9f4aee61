// The mission rules: the checkpoint count, the finish, bounds and damage
// decisions with their guard, the win and loss results two seconds later,
// and how a finish near the countdown's end combines with the timeout loss.

#include <cmath>
#include <string>
#include <vector>

#include "course/CourseBuilder.h"
#include "level/FileStoreRun.h"
#include "level/GhostRecord.h"
#include "level/LevelRunFixture.h"
#include "level/RunStars.h"
#include "state/Catalogue.h"
#include "state/Flow.h"
#include "state/Results.h"

namespace leveltest::playertest {
namespace {

using Event = testsupport::RecordingAnalytics::Event;

class PlayerTest : public LevelRunFixture {
 protected:
  void startDriving(int levelNumber, int coins = 1000) {
    settings.setInt(keys::coins, coins);
    startLevel(levelNumber);
    frame();
  }
  Player& rules() const { return *extra.player; }
  bool shown(const char* name) const { return named(engine, name).activeSelf(); }
};

TEST_F(PlayerTest, StartCountsTheActiveCheckpointsAndClearsTheResult) {
  Player::winlose = 1;
  startLevel(3);
  const auto stations = named(engine, "level[2]").get<course::CourseRoute>()->checkpointStations().size();
  ASSERT_GE(stations, 3u);
  // A checkpoint inactive at the start is not counted.
  extra.checkpoint(1)->setActive(false);
  frame();
  EXPECT_EQ(Player::winlose, 0);
  EXPECT_EQ(rules().totalCubesForTests(), static_cast<int>(stations) - 1);
  EXPECT_EQ(extra.player->TotalCk->text(), std::to_string(stations - 1));
  EXPECT_EQ(extra.player->RemainCk->text(), "0");
  EXPECT_EQ(extra.player->Healthtxt->text(), "100");
}

TEST_F(PlayerTest, FinishWinsTwoSecondsLaterAndEndsTheLevel) {
  startAds();
  startDriving(5, 700);
  trigger(extra.finish());
  EXPECT_TRUE(rules().decided());
  EXPECT_TRUE(shown("WinTxt"));
  EXPECT_FALSE(shown("FailTxt"));
  EXPECT_FALSE(extra.camera->enabled());

  simulate(1.98);
  EXPECT_EQ(settings.getInt(keys::LevelNumber), 5);
  EXPECT_EQ(ads.shows(), 0);
  simulate(0.02);
  EXPECT_EQ(settings.getInt(keys::LevelNumber), 6);
  EXPECT_EQ(settings.getInt(keys::coins), 1200);
  EXPECT_EQ(Player::winlose, 1);
  EXPECT_EQ(ads.ih()->shows, 1);
  EXPECT_TRUE(extra.player->LoadingPanl->enabled());
  EXPECT_EQ(analytics.events, (std::vector<Event>{{events::LevelUp, events::Level, "5"}}));

  simulate(0.18);
  EXPECT_EQ(scene(), scenes::extra);
  simulate(0.02);
  EXPECT_EQ(scene(), scenes::Ending);
}

TEST_F(PlayerTest, WinAtTheLastLevelChangesOnlyTheResult) {
  startDriving(catalogue::kProgressCap, 700);
  trigger(extra.finish());
  simulate(2.0);
  EXPECT_EQ(Player::winlose, 1);
  EXPECT_EQ(settings.getInt(keys::LevelNumber), catalogue::kProgressCap);
  EXPECT_EQ(settings.getInt(keys::coins), 700);
  EXPECT_EQ(analytics.events,
            (std::vector<Event>{{events::LevelUp, events::Level, std::to_string(catalogue::kProgressCap)}}));
}

// A win near the top of the balance stops there, with one line, and still advances.
TEST_F(PlayerTest, AWinNearTheLargestBalanceIsHeldThereWithOneLine) {
  const int before = catalogue::kMaxCoins - catalogue::kWinCoins + 1;
  startDriving(5, before);
  trigger(extra.finish());
  simulate(2.0);
  EXPECT_EQ(settings.getInt(keys::LevelNumber), 6);
  EXPECT_EQ(settings.getInt(keys::coins), catalogue::kMaxCoins);
  EXPECT_EQ(log.count("coins: "), 1u);
  EXPECT_TRUE(log.contains(catalogue::coinsHeldLine(before, catalogue::kWinCoins)));
}

TEST_F(PlayerTest, WinAtTheLastAdvancingLevelStillAdvances) {
  startDriving(catalogue::kLastAdvancingLevel, 0);
  trigger(extra.finish());
  simulate(2.0);
  EXPECT_EQ(settings.getInt(keys::LevelNumber), catalogue::kProgressCap);
  EXPECT_EQ(settings.getInt(keys::coins), catalogue::kWinCoins);
}

TEST_F(PlayerTest, BoundsLoseTwoSecondsLaterAndReportTheLevelEnd) {
  startAds();
  startDriving(8, 700);
  Player::winlose = 1;
  trigger(extra.bounds());
  EXPECT_TRUE(shown("FailTxt"));
  EXPECT_FALSE(shown("WinTxt"));
  EXPECT_FALSE(extra.camera->enabled());
  simulate(2.0);
  EXPECT_EQ(Player::winlose, 0);
  EXPECT_EQ(ads.ih()->shows, 1);
  EXPECT_TRUE(extra.player->LoadingPanl->enabled());
  EXPECT_EQ(settings.getInt(keys::LevelNumber), 8);
  EXPECT_EQ(settings.getInt(keys::coins), 700);
  EXPECT_EQ(analytics.events, (std::vector<Event>{{events::LevelEnd, events::Level, "8"}}));
  simulate(0.2);
  EXPECT_EQ(scene(), scenes::Ending);
}

TEST_F(PlayerTest, TheTenthDamagingHitLosesAndTheNinthDoesNot) {
  startDriving(2);
  hit(extra.wall);  // untagged: no damage
  EXPECT_FLOAT_EQ(rules().healthForTests(), 100);
  for (int n = 1; n <= 9; ++n) hit(extra.obstacle());
  EXPECT_EQ(extra.player->Healthtxt->text(), "10");
  EXPECT_FALSE(rules().decided());
  hit(extra.wall);
  EXPECT_FALSE(rules().decided());
  EXPECT_FALSE(shown("FailTxt"));

  hit(extra.obstacle());
  EXPECT_EQ(extra.player->Healthtxt->text(), "0");
  EXPECT_TRUE(rules().decided());
  EXPECT_TRUE(shown("FailTxt"));
  EXPECT_FALSE(extra.camera->enabled());
  // Further hits go below zero and decide nothing more.
  hit(extra.obstacle());
  EXPECT_EQ(extra.player->Healthtxt->text(), "-10");
  simulate(2.0);
  EXPECT_EQ(analytics.events, (std::vector<Event>{{events::LevelEnd, events::Level, "2"}}));
  simulate(0.2);
  EXPECT_EQ(scene(), scenes::Ending);
  EXPECT_EQ(Player::winlose, 0);
}

// The first decision of a run stands; whatever follows decides nothing.
TEST_F(PlayerTest, ALevelIsDecidedOnce) {
  struct Case {
    const char* name;
    bool firstWins;
    std::vector<std::string> steps;  // "finish", "bounds", "wreck" (ten hits)
  };
  const Case cases[] = {
      {"finish then bounds", true, {"finish", "bounds"}},  {"finish then wreck", true, {"finish", "wreck"}},
      {"bounds then finish", false, {"bounds", "finish"}}, {"wreck then finish", false, {"wreck", "finish"}},
      {"finish twice", true, {"finish", "finish"}},        {"bounds then wreck", false, {"bounds", "wreck"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    analytics.events.clear();
    startDriving(10, 0);
    for (const std::string& step : c.steps) {
      if (step == "finish") trigger(extra.finish());
      if (step == "bounds") trigger(extra.bounds());
      if (step == "wreck")
        for (int n = 0; n < 10; ++n) hit(extra.obstacle());
      simulate(0.5);
    }
    EXPECT_EQ(shown("WinTxt"), c.firstWins);
    EXPECT_EQ(shown("FailTxt"), !c.firstWins);
    simulate(1.5);
    EXPECT_EQ(Player::winlose, c.firstWins ? 1 : 0);
    EXPECT_EQ(settings.getInt(keys::LevelNumber), c.firstWins ? 11 : 10);
    EXPECT_EQ(settings.getInt(keys::coins), c.firstWins ? catalogue::kWinCoins : 0);
    ASSERT_EQ(analytics.events.size(), 1u);
    EXPECT_EQ(analytics.events[0].event, c.firstWins ? events::LevelUp : events::LevelEnd);
    simulate(0.2);
    EXPECT_EQ(scene(), scenes::Ending);
  }
}

TEST_F(PlayerTest, DamageAfterAFinishStillCountsButDecidesNothing) {
  startDriving(4);
  trigger(extra.finish());
  for (int n = 0; n < 10; ++n) hit(extra.obstacle());
  EXPECT_EQ(extra.player->Healthtxt->text(), "0");
  EXPECT_FALSE(shown("FailTxt"));
  simulate(2.0);
  EXPECT_EQ(Player::winlose, 1);
}

TEST_F(PlayerTest, CheckpointsAreCollectedOnceAndStillAfterTheDecision) {
  startDriving(4);
  trigger(extra.checkpoint(0));
  EXPECT_FALSE(extra.checkpoint(0)->activeSelf());
  EXPECT_EQ(extra.player->RemainCk->text(), "1");
  EXPECT_TRUE(extra.player->CubeAud->isPlaying());
  EXPECT_FALSE(rules().decided());

  // A finish wins with checkpoints left; those driven through afterwards still count.
  trigger(extra.finish());
  extra.player->CubeAud->stop();
  trigger(extra.checkpoint(2));
  EXPECT_FALSE(extra.checkpoint(2)->activeSelf());
  EXPECT_EQ(extra.player->RemainCk->text(), "2");
  EXPECT_EQ(rules().collectedForTests(), 2);
  EXPECT_TRUE(extra.player->CubeAud->isPlaying());
  EXPECT_EQ(extra.player->TotalCk->text(), "3");
  simulate(2.0);
  EXPECT_EQ(Player::winlose, 1);
}

TEST_F(PlayerTest, WithoutAnAnalyticsServiceTheResultStillRuns) {
  engine.provide<platform::Analytics>(nullptr);
  startDriving(4);
  trigger(extra.bounds());
  simulate(2.2);
  EXPECT_EQ(scene(), scenes::Ending);
}

// A finish and the countdown's timeout close together: the result screen
// shows what the player was paid for.
TEST_F(PlayerTest, FinishNearTheTimeoutIsShownAsItIsPaid) {
  struct Case {
    const char* name;
    float remainingAtFinish;  // countdown left when the finish is driven through; below 0: after the timeout
  };
  const Case cases[] = {
      {"0.1 s before the time runs out", 0.1f},
      {"0.02 s before", 0.02f},
      {"0.1 s after", -0.1f},
      {"1.9 s after", -1.9f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startDriving(12, 0);
    runToRemaining(c.remainingAtFinish);
    EXPECT_NEAR(extra.pause->totalTimeForTests(), c.remainingAtFinish, 0.02f);
    trigger(extra.finish());
    // Until "Ending" is up, then its result panel.
    while (scene() != scenes::Ending && engine.frameCount() < 100000) frame();
    simulate(5.04);
    EXPECT_EQ(settings.getInt(keys::LevelNumber), 13);
    EXPECT_EQ(settings.getInt(keys::coins), catalogue::kWinCoins);
    EXPECT_EQ(Player::winlose, 1);
    EXPECT_TRUE(ending.active("winpanel"));
    EXPECT_FALSE(ending.active("losepanel"));
  }
}

// The result screen tells each loss by its cause: the clock, the course's
// edge, the hits; a finish in the countdown's last fraction is the win it is
// paid as, with its time and no reason.
TEST_F(PlayerTest, TheResultScreenTellsTheRunsTimeOrTheLosssReason) {
  struct Case {
    const char* name;
    const char* how;  // "clock", "bounds", "hits", "finish"
    bool won;
    const char* reason;
  };
  const Case cases[] = {
      {"the countdown runs out", "clock", false, "TIME'S UP"},
      {"the vehicle leaves the course", "bounds", false, "OFF THE COURSE"},
      {"the tenth hit", "hits", false, "TOO MANY HITS"},
      {"a finish 0.1 s before the time runs out", "finish", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startDriving(12, 0);
    float finishSeconds = 0;
    const std::string how = c.how;
    if (how == "clock") {
      runToRemaining(-0.1f);
    } else if (how == "bounds") {
      trigger(extra.bounds());
    } else if (how == "hits") {
      for (int k = 0; k < 10; ++k) hit(extra.obstacle());
    } else {
      runToRemaining(0.1f);
      trigger(extra.finish());
      finishSeconds = rules().finishSecondsForTests();
      EXPECT_GT(finishSeconds, 1.0f);
    }
    while (scene() != scenes::Ending && engine.frameCount() < 100000) frame();
    simulate(5.04);
    EXPECT_EQ(ending.active("winpanel"), c.won);
    EXPECT_EQ(named(engine, "EndingCanvas/losepanel/Card/LevelTitle").get<platform::Text>()->text(), "LEVEL 12");
    EXPECT_EQ(named(engine, "ReasonTxt").get<platform::Text>()->text(), c.reason);
    if (c.won) {
      // The fixture skips the countdown forward; the time is the game time driven.
      const int hundredths = static_cast<int>(std::lround(finishSeconds * 100));
      EXPECT_EQ(named(engine, "RunTimeTxt").get<platform::Text>()->text(), results::runTimeText(hundredths));
      EXPECT_EQ(flow::lastRun.hundredths, hundredths);
      EXPECT_EQ(flow::lastRun.stars, 3);
      EXPECT_TRUE(ending.active("Star[2]"));
      EXPECT_TRUE(ending.active("NewBest"));
      EXPECT_EQ(named(engine, "EndingCanvas/winpanel/Card/LevelTitle").get<platform::Text>()->text(), "LEVEL 12");
    }
    settings.setInt(keys::LevelNumber, 12);
  }
}

// The time is game time from the level's first frame to the finish's
// contact; the level's best time and stars go with the win, and only a
// quicker run or more stars replace them.
TEST_F(PlayerTest, AWinKeepsTheLevelsBestTimeAndMostStars) {
  const std::string best = results::bestTimeKey(4), stars = results::starsKey(4);
  startDriving(4);
  const StarTimes times = rules().starTimes;
  ASSERT_GT(times.three, 10);
  simulate(9.98);  // with the first frame, 10 s of game time
  trigger(extra.finish());
  EXPECT_NEAR(rules().finishSecondsForTests(), 10.0f, 0.021f);
  simulate(2.0);
  EXPECT_NEAR(settings.getInt(best), 1000, 2);
  EXPECT_EQ(settings.getInt(stars), 3);
  EXPECT_TRUE(flow::lastRun.newBest);
  EXPECT_EQ(flow::lastRun.stars, 3);
  // The ghost goes with the new best: the run's steps up to the finish.
  const std::string firstGhost = settings.getString(results::ghostKey(4));
  const ghost::ReadResult first = ghost::decode(firstGhost);
  ASSERT_EQ(first.status, ghost::ReadResult::Status::Ok) << first.why;
  EXPECT_NEAR(static_cast<double>(first.record.frames.size()), 500, 2);

  // Slower and with hits: one star; the records stay.
  const int kept = settings.getInt(best);
  settings.setInt(keys::LevelNumber, 4);
  startDriving(4);
  simulate(times.two + 1);
  hit(extra.obstacle());
  trigger(extra.finish());
  simulate(2.0);
  EXPECT_EQ(flow::lastRun.stars, 1);
  EXPECT_FALSE(flow::lastRun.newBest);
  EXPECT_EQ(settings.getInt(best), kept);
  EXPECT_EQ(settings.getInt(stars), 3);
  EXPECT_EQ(settings.getString(results::ghostKey(4)), firstGhost) << "a slower run keeps the best run's ghost";

  // Quicker than the record: a new best, and the stars stay at their most.
  settings.setInt(best, 2000);
  settings.setInt(stars, 2);
  settings.setInt(keys::LevelNumber, 4);
  startDriving(4);
  simulate(4.98);
  hit(extra.obstacle());
  trigger(extra.finish());
  simulate(2.0);
  EXPECT_TRUE(flow::lastRun.newBest);
  EXPECT_EQ(flow::lastRun.stars, 2);
  EXPECT_NEAR(settings.getInt(best), 500, 2);
  EXPECT_EQ(settings.getInt(stars), 2);
  const ghost::ReadResult quicker = ghost::decode(settings.getString(results::ghostKey(4)));
  ASSERT_EQ(quicker.status, ghost::ReadResult::Status::Ok) << quicker.why;
  EXPECT_NEAR(static_cast<double>(quicker.record.frames.size()), 250, 2);
}

TEST_F(PlayerTest, TimeoutBeforeALossDecisionShowsTheLoss) {
  startDriving(12, 0);
  runToRemaining(0.1f);
  trigger(extra.bounds());
  while (scene() != scenes::Ending && engine.frameCount() < 100000) frame();
  simulate(5.04);
  EXPECT_EQ(Player::winlose, 0);
  EXPECT_TRUE(ending.active("losepanel"));
  EXPECT_EQ(settings.getInt(keys::LevelNumber), 12);
}

// A win whose second write fails pays nothing: level and coins commit together.
TEST(PlayerStoreTest, AWinThatCannotWriteItsCoinsDoesNotAdvanceTheLevel) {
  FileStoreRun run("player-store");
  run.settings.setInt(keys::LevelNumber, 7);
  run.settings.setInt(keys::coins, 100);
  run.refuseUpdates(keys::coins, "coins refused by the test");
  run.start(scenes::extra);
  run.extra.player->onTriggerBegin(platform::ContactInfo{run.extra.finish()});
  testsupport::runSeconds(run.engine, 2.0, 0.02f);
  EXPECT_EQ(run.settings.getInt(keys::LevelNumber), 7);
  EXPECT_EQ(run.settings.getInt(keys::coins), 100);
  EXPECT_TRUE(run.log.contains("coins refused by the test"));
  EXPECT_EQ(Player::winlose, 1);
  EXPECT_EQ(run.settings.getInt(results::bestTimeKey(7)), 0);
  EXPECT_EQ(run.settings.getInt(results::starsKey(7)), 0);
  EXPECT_FALSE(flow::lastRun.newBest);
}

// A win whose best time cannot be written pays nothing and keeps the old
// records: level, coins, best time and stars commit together.
TEST(PlayerStoreTest, AWinThatCannotWriteItsBestTimeWritesNoneOfItsKeys) {
  FileStoreRun run("player-best");
  run.settings.setInt(keys::LevelNumber, 7);
  run.settings.setInt(keys::coins, 100);
  run.settings.setInt(results::bestTimeKey(7), 99999);
  run.settings.setInt(results::starsKey(7), 1);
  run.refuseUpdates(results::bestTimeKey(7), "best time refused by the test");
  run.start(scenes::extra);
  run.extra.player->onTriggerBegin(platform::ContactInfo{run.extra.finish()});
  testsupport::runSeconds(run.engine, 2.0, 0.02f);
  EXPECT_TRUE(run.log.contains("best time refused by the test"));
  EXPECT_EQ(run.settings.getInt(keys::LevelNumber), 7);
  EXPECT_EQ(run.settings.getInt(keys::coins), 100);
  EXPECT_EQ(run.settings.getInt(results::bestTimeKey(7)), 99999);
  EXPECT_EQ(run.settings.getInt(results::starsKey(7)), 1);
  EXPECT_EQ(run.settings.getString(results::ghostKey(7)), "");
  EXPECT_FALSE(flow::lastRun.newBest);
  EXPECT_EQ(Player::winlose, 1);
}

// A win whose ghost cannot be written pays nothing and keeps the old records
// and the old ghost: the ghost commits with the level, coins, best time and stars.
TEST(PlayerStoreTest, AWinThatCannotWriteItsGhostWritesNoneOfItsKeys) {
  FileStoreRun run("player-ghost");
  ghost::Record old;
  old.frames.resize(30);
  const std::string oldGhost = ghost::encode(old);
  run.settings.setInt(keys::LevelNumber, 7);
  run.settings.setInt(keys::coins, 100);
  run.settings.setInt(results::bestTimeKey(7), 99999);
  run.settings.setInt(results::starsKey(7), 1);
  run.settings.setString(results::ghostKey(7), oldGhost);
  run.refuseUpdates(results::ghostKey(7), "ghost refused by the test");
  run.start(scenes::extra);
  testsupport::runSeconds(run.engine, 1.0, 0.02f);
  run.extra.player->onTriggerBegin(platform::ContactInfo{run.extra.finish()});
  testsupport::runSeconds(run.engine, 2.0, 0.02f);
  EXPECT_TRUE(run.log.contains("ghost refused by the test"));
  EXPECT_EQ(run.settings.getInt(keys::LevelNumber), 7);
  EXPECT_EQ(run.settings.getInt(keys::coins), 100);
  EXPECT_EQ(run.settings.getInt(results::bestTimeKey(7)), 99999);
  EXPECT_EQ(run.settings.getInt(results::starsKey(7)), 1);
  EXPECT_EQ(run.settings.getString(results::ghostKey(7)), oldGhost);
  EXPECT_FALSE(flow::lastRun.newBest);
  EXPECT_EQ(Player::winlose, 1);
}

}  // namespace
}  // namespace leveltest::playertest
