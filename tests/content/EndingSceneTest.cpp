// The result scene as the game builds it: the loading panel, then the page
// the last level's result asks for, the video offers once an ad is ready,
// the buttons' bindings, and the back key's quit panel.

#include "ads/InterstitialAdController.h"
#include "content/Content.h"
#include "level/Player.h"
#include "level/endScreen.h"
#include "platform/Input.h"
#include "platform/ui/Ui.h"
#include "state/Catalogue.h"
#include "state/Deployment.h"
#include "state/Keys.h"
#include "support/EngineFixture.h"
#include "support/FakeAdSdk.h"

namespace contenttest::endingscenetest {
using namespace testsupport;
namespace {

// Plays the result scene from a chosen outcome and checks what its buttons do to the stored coins,
// the level number and the next scene. The outcome travels in the static Player::winlose, 1 for a
// win and 0 for a loss, which start sets before the scene loads. The ad controllers come from
// buildSurvivors, and the fake SDK answers their requests only when a test calls completeAll, so
// each test decides whether a video offer can appear. Clicks go straight to the button, without a
// pointer or a hit test.
class EndingSceneTest : public EngineFixture {
 protected:
  EndingSceneTest() {
    content::registerScenes(engine);
    content::buildSurvivors(engine);
  }
  void start(int winlose) {
    Player::winlose = winlose;
    ASSERT_TRUE(engine.loadSceneNow(scenes::Ending));
    frame();
  }
  bool shown(const std::string& path) { return object(path).activeInHierarchy(); }
  void click(const std::string& path) { object(path).get<platform::Button>()->click(); }

  FakeAdSdk sdk{engine};
};

TEST_F(EndingSceneTest, AWinShowsTheWinPageAfterTheLoadingPanelAndItsOfferPaysFiveTimes) {
  // The win's coins are stored beforehand, and the sum checked below has them only once: the scene
  // shows them but does not pay them again.
  settings.setInt(keys::coins, catalogue::kWinCoins);
  start(1);
  EXPECT_TRUE(shown("EndingCanvas/Loading"));
  EXPECT_FALSE(shown("EndingCanvas/winpanel"));
  sdk.completeAll();
  simulate(2.1);  // the ad controllers ask at 2 s
  // Answers the requests just made, which is what makes the offer appear when the page opens.
  sdk.completeAll();
  simulate(3.0);
  EXPECT_FALSE(shown("EndingCanvas/Loading"));
  EXPECT_TRUE(shown("EndingCanvas/winpanel"));
  EXPECT_FALSE(shown("EndingCanvas/losepanel"));
  ASSERT_TRUE(shown("EndingCanvas/winpanel/Card/RewardAdsPanel")) << "an ad is ready";
  // The video-bonus row shows once a video has paid.
  EXPECT_FALSE(shown("EndingCanvas/winpanel/Card/AdReward"));
  // No frame runs between this click and the checks, so the reward, the bonus row and the new
  // total must all be in place when click returns.
  click("EndingCanvas/winpanel/Card/RewardAdsPanel/FiveTimesBtn");
  EXPECT_TRUE(shown("EndingCanvas/winpanel/Card/AdReward"));
  EXPECT_EQ(settings.getInt(keys::coins), catalogue::kWinCoins + catalogue::kFiveTimesReward);
  EXPECT_EQ(object("EndingCanvas/winpanel/Card/TotalReward/Value").get<platform::Text>()->text(),
            std::to_string(catalogue::kWinCoins + catalogue::kFiveTimesReward));
  EXPECT_EQ(object("EndingCanvas/winpanel/Card/AdReward/Value").get<platform::Text>()->text(),
            std::to_string(catalogue::kFiveTimesReward));
  click("EndingCanvas/winpanel/Card/NextBtn");
  frame();
  EXPECT_EQ(engine.sceneName(), scenes::Menu);
  EXPECT_TRUE(endScreen::EndingBool) << "the menu opens on the level selection";
}

TEST_F(EndingSceneTest, ALossShowsTheLossPageWithItsSkipsAndMenu) {
  // Exactly the price of one skip, so the purchase must be allowed at equality and leave 0.
  settings.setInt(keys::coins, catalogue::kSkipCost);
  settings.setInt(keys::LevelNumber, 4);
  start(0);
  // Long enough for the loading panel to go. The requests sent meanwhile are never completed, so
  // the video skip stays hidden.
  simulate(5.1);
  EXPECT_TRUE(shown("EndingCanvas/losepanel"));
  EXPECT_FALSE(shown("EndingCanvas/winpanel"));
  EXPECT_FALSE(shown("EndingCanvas/losepanel/Card/SkipLevelPanel")) << "no ad is ready";
  // The two escaped bytes are the UTF-8 form of the middle dot.
  EXPECT_EQ(object("EndingCanvas/losepanel/Card/SkipBtn/Label").get<platform::Text>()->text(),
            "SKIP LEVEL  \xC2\xB7  2,500 COINS");
  EXPECT_EQ(object("EndingCanvas/promos/Subtitle").get<platform::Text>()->text(),
            "Five trucks, 35 courses, 160 seconds. Get it free on the store.");
  click("EndingCanvas/losepanel/Card/SkipBtn");
  frame();
  EXPECT_EQ(settings.getInt(keys::coins), 0);
  EXPECT_EQ(settings.getInt(keys::LevelNumber), 5);
  EXPECT_EQ(engine.sceneName(), scenes::Menu);
}

TEST_F(EndingSceneTest, TheMenuButtonLeavesForTheMenuPageAndRatingOpensTheRatingLink) {
  start(0);
  simulate(5.1);
  click("EndingCanvas/RateBtn");
  // The link is opened through the engine, which logs it; no deployment is provided here, so the
  // default one's link is expected.
  EXPECT_TRUE(log.contains("url " + Deployment().ratingLink));
  click("EndingCanvas/losepanel/Card/MenuBtn");
  frame();
  EXPECT_EQ(engine.sceneName(), scenes::Menu);
  // This flag is what tells the two ways to the menu apart: the win page's Next button leaves it
  // true.
  EXPECT_FALSE(endScreen::EndingBool);
}

TEST_F(EndingSceneTest, TheBackKeyShowsTheQuitPanelWhoseButtonsStayOrQuit) {
  start(1);
  EXPECT_FALSE(shown("EndingCanvas/QuitSetting"));
  // Pressed one frame after the load, while the loading panel is still up, so the back key does
  // not wait for the page.
  engine.input().postKey(platform::Key::Escape, true);
  frame();
  EXPECT_TRUE(shown("EndingCanvas/QuitSetting"));
  // The key is let go and a frame run so that the second Escape below counts as a new press.
  engine.input().postKey(platform::Key::Escape, false);
  frame();
  click("EndingCanvas/QuitSetting/Card/QuitNo");
  EXPECT_FALSE(shown("EndingCanvas/QuitSetting"));
  EXPECT_FALSE(engine.quitRequested());
  engine.input().postKey(platform::Key::Escape, true);
  frame();
  click("EndingCanvas/QuitSetting/Card/QuitYes");
  EXPECT_TRUE(engine.quitRequested());
}

}  // namespace
}  // namespace contenttest::endingscenetest
