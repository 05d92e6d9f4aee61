// The ad controllers as the scenes hold them: made by the boot scene (or,
// for a start elsewhere, before the first scene), kept across every load,
// one copy only, loading 2 s after the start with the deployment's ad units.

#include "ads/InterstitialAdController.h"
#include "ads/RewardedAdController.h"
#include "content/Content.h"
#include "state/Deployment.h"
#include "state/Keys.h"
#include "support/EngineFixture.h"
#include "support/FakeAdSdk.h"

namespace contenttest::adcontrollersscenetest {
using namespace testsupport;
namespace {

using Strings = std::vector<std::string>;

// Runs the real scenes against a fake ad SDK and follows the two controllers through their static
// instance pointers. The fixture registers the scenes but makes no controllers, so each test picks
// who makes them first: the boot scene in one, buildSurvivors before the menu in the other. Both
// then enter the boot scene with controllers already alive, and check that one of each kind is
// left.
class AdControllersSceneTest : public EngineFixture {
 protected:
  AdControllersSceneTest() { content::registerScenes(engine); }
  FakeAdSdk sdk{engine};
};

TEST_F(AdControllersSceneTest, TheBootScenesControllersOutliveEveryLoadAndStayUnique) {
  ASSERT_TRUE(engine.loadSceneNow(scenes::Boot));
  frame();
  InterstitialAdController* interstitial = InterstitialAdController::instance.get();
  RewardedAdController* rewarded = RewardedAdController::instance.get();
  ASSERT_NE(interstitial, nullptr);
  ASSERT_NE(rewarded, nullptr);
  const Deployment defaults;
  simulate(2.05);
  // One request for each unit, in this order: the interstitial pair, then the rewarded pair, high
  // before low in both.
  EXPECT_EQ(sdk.unitsSince(0), (Strings{defaults.interstitialHigh, defaults.interstitialLow, defaults.rewardedHigh,
                                        defaults.rewardedLow}));
  sdk.completeAll();
  // With the 2.05 s already run this makes a little over 10 s, just past the change of scene.
  simulate(8.0);  // the boot screen leaves for "Menu" at 9.9 s
  ASSERT_EQ(engine.sceneName(), scenes::Menu);
  EXPECT_EQ(InterstitialAdController::instance.get(), interstitial);
  EXPECT_NE(interstitial->_interstitialAdHigh, nullptr) << "an ad loaded during the boot screen is still there";

  engine.loadScene(scenes::Boot);  // entered again
  frame();
  // Longer than the 2 s delay, so a second copy would have sent its requests by now and raised the
  // count of four below.
  simulate(3.0);
  EXPECT_EQ(engine.sceneName(), scenes::Boot);
  EXPECT_EQ(InterstitialAdController::instance.get(), interstitial);
  EXPECT_EQ(RewardedAdController::instance.get(), rewarded);
  EXPECT_EQ(engine.liveCount<InterstitialAdController>(), 1u);
  EXPECT_EQ(engine.liveCount<RewardedAdController>(), 1u);
  EXPECT_EQ(sdk.requests.size(), 4u) << "the dropped copy asked for nothing";
  EXPECT_NE(interstitial->_interstitialAdHigh, nullptr);
  EXPECT_TRUE(errors().empty());
}

TEST_F(AdControllersSceneTest, AStartInAnotherSceneMakesTheControllersFirstWithTheDeploymentsUnits) {
  Deployment deployment;
  // One unit of each controller is changed and the others keep their defaults, so the expected
  // list shows both that custom units arrive and that they land in the right places.
  deployment.interstitialHigh = "custom/ih";
  deployment.rewardedLow = "custom/rl";
  engine.provide(&deployment);
  content::buildSurvivors(engine);
  ASSERT_TRUE(engine.loadSceneNow(scenes::Menu));
  frame();
  ASSERT_NE(InterstitialAdController::instance.get(), nullptr);
  simulate(2.05);
  EXPECT_EQ(sdk.unitsSince(0),
            (Strings{"custom/ih", deployment.interstitialLow, deployment.rewardedHigh, "custom/rl"}));
  engine.loadScene(scenes::Boot);
  frame();
  EXPECT_EQ(engine.liveCount<InterstitialAdController>(), 1u);
  EXPECT_EQ(engine.liveCount<RewardedAdController>(), 1u);
}

}  // namespace
}  // namespace contenttest::adcontrollersscenetest
