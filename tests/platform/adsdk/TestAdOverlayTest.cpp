// The test ad over the game: it takes every tap while up, goes with the close,
// stays over a scene load, and in the interactive mode the player closes it.

#include <string>
#include <vector>

#include "AdSdkFixture.h"

namespace adstest::testadoverlaytest {
namespace {

using platform::Vec2;
using Reports = std::vector<std::string>;

// The level has a full-screen game button bound to the owner's "Ping".
class TestAdOverlayTest : public AdSdkTest {
 protected:
  // The scene is only registered here; StaysOverASceneLoad loads it by name to replace the level
  // while an ad is up.
  TestAdOverlayTest() {
    engine.registerScene("Result", [](platform::Scene& s) { s.create("ResultScr"); });
  }
  void buildLevel(platform::Scene& s) override {
    AdSdkTest::buildLevel(s);
    platform::SceneObject& ui = s.create("GameUi");
    ui.add<platform::Canvas>().sortOrder = 5;
    platform::SceneObject& b = ui.createChild("PlayBtn");
    // Stretched over the whole screen, so a tap that slips past the ad at any point would show up
    // as a ping.
    b.add<platform::UiRect>().stretch();
    b.add<platform::Image>();
    b.add<platform::Button>().bind(*owner, "Ping");
  }
  // The count runs over the whole trace and is never reset, so tests compare running totals: 1
  // before the ad, still 1 under it, 2 after.
  long pings() const { return testsupport::countOf(trace, "Owner.Ping"); }
  // Dereferences the overlay unchecked, so call it only while an ad is up.
  Vec2 closeButtonCentre() const { return platform::uiScreenRect(overlay()->closeButton->object()).center(); }
  static constexpr Vec2 kCentre{640, 360};
};

TEST_F(TestAdOverlayTest, WhileUpItTakesEveryTapAndGoesWithTheClose) {
  start("latency=0,close=1");
  loadedInterstitial();
  // This tap before the ad is the control: without it, an unchanged count later could just mean a
  // dead button.
  tap(kCentre);
  ASSERT_EQ(pings(), 1) << "the game's button works";
  interstitial->show();
  frame();
  ASSERT_NE(overlay(), nullptr);
  const platform::Canvas* canvas = overlayRoot()->get<platform::Canvas>();
  EXPECT_GT(canvas->sortOrder, 5);
  // Every part of the screen is the test ad's.
  for (Vec2 p : {Vec2{2, 2}, kCentre, Vec2{1278, 718}, Vec2{100, 600}}) {
    platform::SceneObject* hit = events.hitTest(p);
    ASSERT_NE(hit, nullptr);
    // rfind with position 0 is a starts-with test, so the hit object must lie below the TestAd
    // root.
    EXPECT_EQ(hit->path().rfind("TestAd/", 0), 0u) << hit->path();
  }
  tap(kCentre);
  tap({100, 600});
  EXPECT_EQ(pings(), 1) << "no tap reaches the game beneath";
  // By the closed event the test ad is hidden: the rest of that frame is the game's.
  std::optional<bool> visibleAtClose;
  // The optional starts empty, and an empty one does not equal false, so the check below also
  // fails if the closed handler never ran.
  interstitial->setEventHandlers(guard(), [&] { visibleAtClose = overlayRoot() && events.isVisible(*overlayRoot()); },
                                 {});
  frames(60);
  EXPECT_EQ(visibleAtClose, false);
  EXPECT_EQ(overlay(), nullptr);
  EXPECT_TRUE(engine.findObjects("TestAd").empty()) << "destroyed, not only hidden";
  tap(kCentre);
  EXPECT_EQ(pings(), 2);
}

TEST_F(TestAdOverlayTest, ShowsTheFormatAndTheAdUnit) {
  start("latency=0");
  loadedRewarded(kRewardedLow);
  showRewarded();
  frame();
  ASSERT_NE(overlay(), nullptr);
  std::vector<std::string> texts;
  // The walk covers the root's whole scene, hence the path filter that keeps only the ad's own
  // texts.
  overlayRoot()->scene().forEach([&](platform::SceneObject& o) {
    if (auto* t = o.get<platform::Text>(); t && o.path().rfind("TestAd/", 0) == 0) texts.push_back(t->text());
  });
  // With no close option the countdown starts at 3 s. It rounds up: one frame in, slightly under 3
  // s remain and it still reads 3.
  for (const char* want : {"Test ad", "Rewarded", "unit-rewarded-low", "Closes in 3 s", "Close"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), want), texts.end()) << want;
}

TEST_F(TestAdOverlayTest, StaysOverASceneLoadAndTheGameRunsOnBeneath) {
  start("latency=0,close=2");
  loadedInterstitial();
  interstitial->show();
  frame();
  ASSERT_NE(overlay(), nullptr);
  const auto updates = testsupport::countOf(trace, "Owner.onUpdate");
  frames(12);  // the level's end: the result scene loads 0.2 s later
  EXPECT_EQ(testsupport::countOf(trace, "Owner.onUpdate"), updates + 12) << "nothing pauses";
  engine.loadScene("Result");
  frame();
  ASSERT_EQ(engine.sceneName(), "Result");
  EXPECT_NE(overlay(), nullptr);
  EXPECT_EQ(countdown(), "Closes in 2 s");
  // At 60 frames a second, about 14 frames have gone by, leaving some 1.8 s, shown as 2. After 60
  // more about 0.8 s remain, shown as 1, and the next 60 pass the 2 s mark.
  frames(60);
  EXPECT_EQ(countdown(), "Closes in 1 s");
  frames(60);
  EXPECT_EQ(overlay(), nullptr);
  EXPECT_EQ(platformLines().back(), "ad closed interstitial unit unit-interstitial-high");
  // The owner went with the level: its closed event went with it.
  EXPECT_EQ(reports, Reports{"f1 loaded unit-interstitial-high: ad"});
}

TEST_F(TestAdOverlayTest, InteractiveRewardedClosesAfterItsRewardByTheCloseButton) {
  // The false turns off self-closing, so the ad stays until its close button is tapped.
  start("latency=0", false);
  loadedRewarded();
  // Drops the loaded report, so the exact comparisons below see only what happens from the show
  // on.
  reports.clear();
  showRewarded();
  frame();
  const auto opened = engine.frameCount();
  ASSERT_NE(overlay(), nullptr);
  EXPECT_FALSE(overlay()->closeButton->interactable);
  EXPECT_EQ(countdown(), "Reward in 5 s");
  // One frame past the full second: 239 of the 300 frames remain, 3.98 s, which rounds up to 4.
  untilFrame(opened + 61);
  EXPECT_EQ(countdown(), "Reward in 4 s");
  tap(closeButtonCentre());
  EXPECT_NE(overlay(), nullptr) << "not closable before the reward";
  untilFrame(opened + 300);
  // 5 s at 60 frames a second is 300 frames. Comparing the whole list also proves that the early
  // tap reported no close.
  EXPECT_EQ(reports, Reports{at(opened + 300) + " reward 10 coins"});
  EXPECT_EQ(countdown(), "Reward earned");
  EXPECT_TRUE(overlay()->closeButton->interactable);
  frames(200);
  EXPECT_NE(overlay(), nullptr) << "it waits for the player";
  reports.clear();
  mouse(closeButtonCentre(), true);
  mouse(closeButtonCentre(), false);
  EXPECT_EQ(reports, Reports{at(engine.frameCount()) + " closed"}) << "the closed event follows the tap";
  EXPECT_EQ(overlay(), nullptr);
  // Neither the tap on the disabled close button nor the one that closed the ad fell through to
  // the game's button.
  EXPECT_EQ(pings(), 0);
}

TEST_F(TestAdOverlayTest, InteractiveInterstitialClosesAtOnce) {
  start("latency=0", false);
  loadedInterstitial();
  reports.clear();
  interstitial->show();
  frame();
  ASSERT_NE(overlay(), nullptr);
  EXPECT_TRUE(overlay()->closeButton->interactable);
  EXPECT_EQ(countdown(), "");
  // Ten seconds, well past the 3 s after which an ad closes itself by default.
  frames(600);
  ASSERT_NE(overlay(), nullptr) << "no self-closing";
  tap(closeButtonCentre());
  EXPECT_EQ(reports, Reports{at(engine.frameCount()) + " closed"});
  EXPECT_EQ(overlay(), nullptr);
  EXPECT_EQ(pings(), 0);
}

TEST_F(TestAdOverlayTest, AnAdTheGameLetsGoOfAsItIsShownStillComesDown) {
  start("latency=0", false);
  loadedInterstitial();
  interstitial->show();
  // The fixture's pointer goes before any frame has run, so the overlay must come up and close
  // without it.
  interstitial.reset();
  frame();
  ASSERT_NE(overlay(), nullptr) << "the ad goes up all the same";
  tap(closeButtonCentre());
  EXPECT_EQ(overlay(), nullptr);
  // The screen is free for the next one.
  loadedInterstitial(kInterstitialLow);
  reports.clear();
  interstitial->show();
  frame();
  EXPECT_NE(overlay(), nullptr);
  // The message is evaluated only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(reports.empty()) << reports.front();
}

}  // namespace
}  // namespace adstest::testadoverlaytest
