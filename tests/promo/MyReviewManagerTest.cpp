// The review prompt: only a stored "LevelNumber" of 2 schedules it; the
// service is first asked 10 s of game time later; a granted request is
// launched, a failed one is not.

#include <optional>

#include "platform/review/SimulatedReviewService.h"
#include "promo/MyReviewManager.h"
#include "state/Keys.h"
#include "support/EngineFixture.h"

namespace promotest::myreviewmanagertest {
using namespace testsupport;
namespace {

class MyReviewManagerTest : public EngineFixture {
 protected:
  MyReviewManagerTest() : review(engine) {}
  // An empty level leaves the key absent, which is not the same as a stored 0. The level is stored
  // before the scene loads, because the prompt decides at its start.
  void start(std::optional<int> level) {
    if (level) settings.setInt(keys::LevelNumber, *level);
    loadNow("Menu", [this](platform::Scene& s) { manager = &s.create("Review").add<MyReviewManager>(); });
    frame();  // onStart
  }
  // The lines the prompt and the service write, in order.
  std::vector<std::string> reviewLines() const {
    std::vector<std::string> out;
    // Both spellings are needed because starts_with is case-sensitive: the expected lines are
    // "Review Start", "review request" and "review launch".
    for (const auto& line : log.lines())
      if (line.text.starts_with("Review") || line.text.starts_with("review")) out.push_back(line.text);
    return out;
  }
  platform::SimulatedReviewService review;
  MyReviewManager* manager = nullptr;
};

class NoPromptTest : public MyReviewManagerTest, public ::testing::WithParamInterface<std::optional<int>> {};

TEST_P(NoPromptTest, OtherLevelsScheduleNothing) {
  start(GetParam());
  EXPECT_FALSE(engine.isScheduled(*manager, "ShowTheReview"));
  // Goes past the 10 s delay, so a prompt scheduled by mistake would have shown up in the log.
  simulate(12);
  EXPECT_TRUE(reviewLines().empty());
}
INSTANTIATE_TEST_SUITE_P(Levels, NoPromptTest,
                         ::testing::Values(std::optional<int>{1}, std::optional<int>{3}, std::optional<int>{}));

TEST_F(MyReviewManagerTest, LevelTwoAsksTenSecondsLaterAndLaunches) {
  start(2);
  EXPECT_EQ(reviewLines(), std::vector<std::string>{"Review Start"});
  EXPECT_TRUE(engine.isScheduled(*manager, "ShowTheReview"));
  simulate(9.9);
  EXPECT_EQ(reviewLines(), std::vector<std::string>{"Review Start"}) << "the service not asked yet";
  // 9.9 + 0.2 gives 10.1 s, just over the delay, so the two checks close in on the 10 s from both
  // sides.
  simulate(0.2);
  EXPECT_EQ(reviewLines(), (std::vector<std::string>{"Review Start", "review request"}));
  simulate(platform::SimulatedReviewService::kRequestSeconds + 0.1);
  EXPECT_EQ(reviewLines(), (std::vector<std::string>{"Review Start", "review request", "review launch"}));
  EXPECT_TRUE(review.dialogOnScreen());
  EXPECT_EQ(engine.routineCount(), 1u) << "waiting for the launch";
  // Long enough for the dialog to close by itself and for the launch to report back. The waiting
  // routine must end then, and write no further line.
  simulate(platform::SimulatedReviewService::kSelfCloseSeconds + platform::SimulatedReviewService::kLaunchSeconds +
           0.1);
  EXPECT_FALSE(review.dialogOnScreen());
  EXPECT_EQ(engine.routineCount(), 0u);
  EXPECT_EQ(reviewLines().size(), 3u);
  EXPECT_TRUE(errors().empty());
}

TEST_F(MyReviewManagerTest, AFailedRequestNeverLaunches) {
  review.setRequestSucceeds(false);
  start(2);
  // Five seconds beyond the delay leave the failed answer ample time to come back.
  simulate(15);
  EXPECT_EQ(reviewLines(), (std::vector<std::string>{"Review Start", "review request"}));
  EXPECT_FALSE(review.dialogOnScreen());
  EXPECT_EQ(engine.routineCount(), 0u);
}

TEST_F(MyReviewManagerTest, TheDelayRunsOnScaledTime) {
  start(2);
  engine.setTimeScale(0.5f);
  // At half speed, 15 s give 7.5 s of game time, which is short of the delay. Another 5.5 s add
  // 2.75, for 10.25 in all.
  simulate(15);
  EXPECT_FALSE(log.contains("review request"));
  simulate(5.5);
  EXPECT_TRUE(log.contains("review request"));
}

TEST_F(MyReviewManagerTest, ASceneGoneBeforeTheDelayAsksNothing) {
  start(2);
  simulate(5);
  engine.registerScene("Other", [](platform::Scene&) {});
  engine.loadScene("Other");
  // 15 s in total since the start, so the call would have been due at 10 s had it outlived its
  // scene.
  simulate(10);
  EXPECT_FALSE(log.contains("review request"));
}

TEST_F(MyReviewManagerTest, ASceneGoneWhileTheRequestIsOutLaunchesNothing) {
  start(2);
  // Just past the delay: the request has been sent but its answer is still to come. The check
  // below makes sure the scene is left in exactly that gap.
  simulate(10.05);
  ASSERT_TRUE(log.contains("review request"));
  engine.registerScene("Other", [](platform::Scene&) {});
  engine.loadScene("Other");
  simulate(3);
  EXPECT_FALSE(log.contains("review launch"));
  EXPECT_FALSE(review.dialogOnScreen());
  EXPECT_TRUE(errors().empty());
}

}  // namespace
}  // namespace promotest::myreviewmanagertest
