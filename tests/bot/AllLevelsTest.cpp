// Every level driven by the bot in the real level scene, vehicle 0, 0.02 s
// frames: each is won inside the countdown, with few obstacle hits and at
// least two stars, and the game time to the finish grows with the level.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "bot/Autopilot.h"
#include "content/Content.h"
#include "content/ExtraScene.h"
#include "course/CourseParams.h"
#include "level/Player.h"
#include "level/RunStars.h"
#include "platform/SceneObject.h"
#include "state/Flow.h"
#include "state/Keys.h"
#include "support/EngineFixture.h"

namespace alllevelstest {

namespace {

constexpr float kCountdown = 160;

struct LevelRun {
  bool won = false;
  bool decided = false;
  float seconds = 0;  // game time from the start to the decision
  int hits = 0;
  bool flipped = false;
  bool stuck = false;
  int stars = 0;
  StarTimes starTimes;
};

class AllLevelsTest : public testsupport::EngineFixture, public ::testing::WithParamInterface<int> {
 protected:
  AllLevelsTest() {
    frameDt = 0.02f;
    options.autopilot = true;
    engine.provide<content::PlayOptions>(&options);
    content::registerScenes(engine);
    content::buildSurvivors(engine);
  }
  ~AllLevelsTest() override { engine.provide<content::PlayOptions>(nullptr); }

  LevelRun drive(int level) {
    settings.setInt(keys::LevelNumber, level);
    settings.setInt(keys::gameplaystart, 1);
    settings.setInt(keys::player, 0);
    LevelRun run;
    EXPECT_TRUE(engine.loadSceneNow("extra"));
    auto found = engine.findObjects("Autopilot");
    EXPECT_EQ(found.size(), 1u);
    if (found.size() != 1) return run;
    Autopilot* bot = found[0]->get<Autopilot>();
    Player* player = bot->vehicle->get<Player>();
    run.starTimes = player->starTimes;
    float clock = 0;
    // Until the decision (or the countdown's end, which leaves the scene),
    // then until the result scene loads.
    for (; clock < kCountdown + 5 && engine.sceneName() == "extra" && !player->decided(); clock += frameDt) {
      frame();
      if (engine.sceneName() != "extra") break;
      run.hits =
          static_cast<int>(std::lround((Player::kStartHealth - player->healthForTests()) / Player::kDamagePerHit));
      run.flipped = bot->flipped();
      run.stuck = bot->stuck();
      run.decided = player->decided();
    }
    run.seconds = clock;
    for (int k = 0; k < 200 && engine.sceneName() != "Ending"; ++k) frame();
    run.won = run.decided && engine.sceneName() == "Ending" && Player::winlose == 1;
    run.stars = flow::lastRun.stars;
    return run;
  }

  content::PlayOptions options;
};

TEST_P(AllLevelsTest, TheBotWinsTheLevelInsideTheCountdown) {
  const int level = GetParam();
  const LevelRun run = drive(level);
  std::printf("level %d: %.2f s, %d hits, %d stars (three within %.0f s, two within %.0f s)\n", level, run.seconds,
              run.hits, run.stars, run.starTimes.three, run.starTimes.two);
  EXPECT_TRUE(run.won) << "level " << level;
  EXPECT_FALSE(run.flipped);
  EXPECT_FALSE(run.stuck);
  EXPECT_LT(run.seconds, kCountdown);
  EXPECT_LE(run.hits, 2) << "a few hits at most";
  EXPECT_GE(run.stars, 2) << "level " << level << " is won with at least two stars";
  if (level == 1) {
    EXPECT_GE(run.seconds, 30);
    EXPECT_LE(run.seconds, 80);
  }
  if (level == course::kLevelCount) {
    EXPECT_GE(run.seconds, 100);
    EXPECT_LE(run.seconds, 150);
  }
}

std::string levelName(const ::testing::TestParamInfo<int>& info) {
  return "Level" + std::to_string(info.param);
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, AllLevelsTest, ::testing::Range(1, course::kLevelCount + 1), levelName);

}  // namespace

}  // namespace alllevelstest
