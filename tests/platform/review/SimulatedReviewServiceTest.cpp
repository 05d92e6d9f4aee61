// The review service simulator: a request completes on unscaled time with a
// review-info object or an error code, a launch after its dialog has closed;
// completions for an owner that is gone are dropped.

#include <memory>

#include "platform/MainThreadQueue.h"
#include "platform/review/SimulatedReviewService.h"
#include "support/EngineFixture.h"

namespace platformtest::simulatedreviewservicetest {
using namespace testsupport;
namespace {

using platform::SimulatedReviewService;

// Drives the simulated service through a client while the tests advance the engine's clock, and
// reads each outcome from the request or launch object handed back. Every call carries a guard of
// one scene object's behaviour, which ties the completion to that owner. The constructor loads the
// owner's scene before it creates the client, and the tests then step time to just before and just
// after a completion is due.
class SimulatedReviewServiceTest : public EngineFixture {
 protected:
  SimulatedReviewServiceTest() : review(engine) {
    loadNow("S", [this](platform::Scene& s) {
      owner = &s.create("Owner");
      behaviour = &record(*owner, "Owner");
    });
    client = review.createClient();
    // Drops what the set-up logged: the first test compares the whole list of Platform texts, not
    // just one line.
    log.clearCapture();
  }
  // A weak pointer, so a pending request that holds it does not keep the behaviour alive.
  std::weak_ptr<const void> guard() const { return platform::guardOf(*behaviour); }
  // Declared before the client, so it is destroyed after it.
  SimulatedReviewService review;
  std::unique_ptr<platform::ReviewClient> client;
  platform::SceneObject* owner = nullptr;
  platform::Behaviour* behaviour = nullptr;
};

TEST_F(SimulatedReviewServiceTest, ARequestCompletesOnUnscaledTimeWithAReviewInfo) {
  EXPECT_EQ(engine.service<platform::ReviewService>(), &review);
  // Scaled time now runs 1000 times slower: the waits below add up to kRequestSeconds + 0.05, of
  // which a scaled clock would see only a thousandth.
  engine.setTimeScale(0.001f);
  auto request = client->requestReviewFlow(guard());
  EXPECT_EQ(log.texts(platform::LogLevel::Platform), std::vector<std::string>{"review request"});
  simulate(SimulatedReviewService::kRequestSeconds - 0.05);
  EXPECT_FALSE(request->isDone());
  simulate(0.1);
  ASSERT_TRUE(request->isDone());
  EXPECT_EQ(request->error, platform::reviewErrors::kNoError);
  EXPECT_TRUE(request->result);
}

TEST_F(SimulatedReviewServiceTest, AFailingServiceAnswersWithAnErrorCode) {
  review.setRequestSucceeds(false);
  auto request = client->requestReviewFlow(guard());
  simulate(1);
  ASSERT_TRUE(request->isDone());
  EXPECT_EQ(request->error, platform::reviewErrors::kServiceUnavailable);
  EXPECT_FALSE(request->result);
}

TEST_F(SimulatedReviewServiceTest, ALaunchWaitsForThePlayerToCloseTheDialog) {
  SimulatedReviewService windowed(engine, {.requestSucceeds = true, .selfClosing = false});
  auto windowedClient = windowed.createClient();
  auto info = std::make_shared<platform::ReviewInfo>();
  auto launch = windowedClient->launchReviewFlow(info, guard());
  EXPECT_TRUE(log.contains("review launch"));
  EXPECT_TRUE(windowed.dialogOnScreen());
  simulate(5);
  EXPECT_FALSE(launch->isDone());
  EXPECT_EQ(engine.findObjects("ReviewDialog").size(), 1u);
  EXPECT_TRUE(windowed.closeDialog());
  simulate(SimulatedReviewService::kLaunchSeconds + 0.05);
  EXPECT_TRUE(launch->isDone());
  EXPECT_FALSE(windowed.dialogOnScreen());
  EXPECT_TRUE(engine.findObjects("ReviewDialog").empty());
}

TEST_F(SimulatedReviewServiceTest, AGoneOwnerGetsNoCompletion) {
  auto request = client->requestReviewFlow(guard());
  engine.destroy(*owner);
  frame();
  // The failing request above completes within the same second, so the wait is long enough.
  simulate(1);
  EXPECT_FALSE(request->isDone());
}

}  // namespace
}  // namespace platformtest::simulatedreviewservicetest
