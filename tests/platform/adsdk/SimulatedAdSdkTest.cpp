// The simulated ad SDK: the outcome of every setting, the frame each report
// arrives in, the hand-over from its worker thread to the main thread, the
// guards and destroyed ads, determinism, and a clean shutdown.

#include <cmath>
#include <string>
#include <vector>

#include "AdSdkFixture.h"

namespace adstest::simulatedadsdktest {
namespace {

using platform::adsdk::AdSlot;
using platform::adsdk::SimulatedAdSdk;
namespace errors = platform::adsdk::errors;
using Reports = std::vector<std::string>;

// Each case gets a new SDK in the same level, since start() loads the level only while there is no
// owner. One request per ad format shows that fill works the same for both.
TEST_F(AdSdkTest, FillDecidesWhatTheCompletionCarries) {
  struct Case {
    const char* items;
    const char* outcome;
  };
  const Case cases[] = {
      {"fill=yes", "ad"},
      {"fill=no", "no ad, error 3 No fill."},
      {"fill=null", "no ad"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items);
    reports.clear();
    interstitial.reset();
    rewarded.reset();
    // Zero latency makes the completions due in the very next frame, so the expected frame is
    // asked + 1 for each fill setting.
    start(std::string(c.items) + ",latency=0");
    loadInterstitial(kInterstitialHigh);
    loadRewarded(kRewardedLow);
    const auto asked = engine.frameCount();
    frame();
    const std::string f = at(asked + 1) + " ";
    EXPECT_EQ(reports, (Reports{f + "loaded unit-interstitial-high: " + c.outcome,
                                f + "loaded unit-rewarded-low: " + c.outcome}));
    // Extra frames give a wrongly repeated completion the time to show up.
    frames(5);
    EXPECT_EQ(reports.size(), 2u) << "each request completes once";
    // The old SDK has to go before the next start(): make_unique builds the new one before the
    // assignment lets go of the old, so two would otherwise be attached to the engine at once.
    sdk.reset();
  }
}

// A completion arrives in the first frame by which its latency has passed, counted from the frame
// of the request, and at the earliest one frame later. So 0.25 s at 0.1 s a frame takes 3 frames,
// not 2.5, and 0.001 s still takes 1.
TEST_F(AdSdkTest, LatencyPicksTheFrameTheCompletionArrivesIn) {
  struct Case {
    double latency;
    float dt;
    int afterFrames;  // frames after the one it was asked in
  };
  const Case cases[] = {
      {0, 1.0f / 60, 1}, {1, 1.0f / 60, 60},    {0.5, 0.1f, 5}, {0.25, 0.1f, 3},
      {0.3, 0.1f, 3},    {0.3, 0.03f, 10},  // ten frames of 0.03f add up to a hair under 0.3 s: still that frame
      {2, 0.5f, 4},      {0.001, 1.0f / 30, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.latency);
    reports.clear();
    frameDt = c.dt;
    // std::to_string writes six decimals, enough for the smallest latency: 0.001 becomes
    // "0.001000".
    start("latency=" + std::to_string(c.latency));
    // A few frames run first, so the latency has to be counted from the request and not from the
    // SDK's start. In the first case the request is made in f4 and reported in f5.
    frames(3);
    // Asked for from a behaviour's update, as the game does.
    bool asked = false;
    std::uint64_t askedIn = 0;
    owner->on("onUpdate", [&](testsupport::Recorder&) {
      if (asked) return;
      asked = true;
      askedIn = engine.frameCount();
      loadInterstitial(kInterstitialHigh);
      EXPECT_TRUE(reports.empty()) << "never inside the load call";
    });
    // The three extra frames would reveal a late or repeated completion.
    for (int i = 0; i < c.afterFrames + 3; ++i) frame();
    // The handler refers to locals of this loop pass, so it must be replaced before they go out of
    // scope.
    owner->on("onUpdate", {});
    EXPECT_EQ(reports, Reports{at(askedIn + c.afterFrames) + " loaded unit-interstitial-high: ad"});
    sdk.reset();
  }
}

// Two probes, one registered on each side of the SDK, record the main-thread queue just before and
// just after the SDK's beginFrame. That shows in which phase the completion is posted and in which
// it runs.
TEST_F(AdSdkTest, TheWorkerPostsTheCompletionInTheServicePhaseOfItsFrame) {
  Probe before, after;
  // The order of registration matters: this probe has to come before start() and the other after
  // it, so that the SDK's service runs between them.
  engine.addFrameService(before);
  start("latency=0.05");
  engine.addFrameService(after);
  std::vector<std::string> seen;
  auto look = [&](const char* who) {
    // The returned function outlives the call to look, so it copies who; the other captures belong
    // to the test body.
    return [&, who] {
      seen.push_back(std::string(who) + " " + at(engine.frameCount()) + " pending " +
                     std::to_string(engine.mainThread().pending()) + " reports " + std::to_string(reports.size()));
    };
  };
  before.each = look("before");
  after.each = look("after");
  owner->on("onUpdate", [&](testsupport::Recorder&) {
    if (!reports.empty()) seen.push_back("update " + at(engine.frameCount()) + " has the report");
  });
  loadInterstitial(kInterstitialHigh);
  EXPECT_EQ(engine.mainThread().pending(), 0u) << "nothing is posted inside the load call";
  EXPECT_TRUE(reports.empty());
  frames(3);  // 0.05 s is due in frame 3 (3/60 s)
  // Frames 1 and 2: nothing due, nothing posted. Frame 3: the worker posted
  // the completion (and its own bookkeeping) while the SDK's beginFrame
  // waited, the drain after the services ran it, before the updates.
  EXPECT_EQ(seen,
            (Reports{"before f1 pending 0 reports 0", "after f1 pending 0 reports 0", "before f2 pending 0 reports 0",
                     "after f2 pending 0 reports 0", "before f3 pending 0 reports 0", "after f3 pending 2 reports 0",
                     "update f3 has the report"}));
  EXPECT_EQ(reports, Reports{"f3 loaded unit-interstitial-high: ad"});
  // The engine got the probes by reference and they are locals, so they are taken out before the
  // test returns.
  engine.removeFrameService(before);
  engine.removeFrameService(after);
}

TEST_F(AdSdkTest, ACompletionUnderAnExpiredGuardIsDroppedAndForgotten) {
  start("latency=0.5");
  loadInterstitial(kInterstitialHigh);
  // The SDK lists the ad from the moment of the request, before the load has completed.
  ASSERT_EQ(sdk->ads().size(), 1u);
  // Five frames are about 0.08 s, well short of the 0.5 s latency, so the owner goes while the
  // load is still under way. Its end expires the guard, and the 60 frames after that run past the
  // due time.
  frames(5);
  engine.destroy(owner->object());
  frames(60);
  EXPECT_TRUE(reports.empty());
  EXPECT_TRUE(sdk->ads().empty()) << "the request and its ad are let go";
}

// There are two moments at which destroying the ad must silence its completion: after the
// completion was posted but before it ran, and while the load is still under way.
TEST_F(AdSdkTest, ACompletionForAnAdDestroyedBeforeDeliveryIsDropped) {
  start("latency=0");
  Probe after;
  engine.addFrameService(after);
  bool destroyedWhilePosted = false;
  // Between the worker's post and the drain, on the main thread.
  after.each = [&] {
    // Nothing is posted yet, so it is too early to destroy. The flag set below proves that the
    // intended moment was really met; without it the test could pass by missing it.
    if (engine.mainThread().pending() == 0) return;
    for (auto& ad : sdk->ads()) ad->destroy();
    destroyedWhilePosted = true;
  };
  loadInterstitial(kInterstitialHigh);
  frames(3);
  EXPECT_TRUE(destroyedWhilePosted);
  EXPECT_TRUE(reports.empty());
  engine.removeFrameService(after);
  // An ad destroyed while its load is under way: nothing either.
  loadRewarded(kRewardedHigh);
  for (auto& ad : sdk->ads()) ad->destroy();
  frames(3);
  EXPECT_TRUE(reports.empty());
}

TEST_F(AdSdkTest, ShowOkPutsTheAdOnScreenAndShowFailFailsToOpen) {
  start("latency=0,interstitial-low:show=fail");
  loadedInterstitial(kInterstitialHigh);
  reports.clear();
  EXPECT_TRUE(interstitial->canShowAd());
  interstitial->show();
  EXPECT_FALSE(interstitial->canShowAd()) << "shown once";
  EXPECT_FALSE(sdk->adOnScreen()) << "it opens in the next service phase";
  frame();
  EXPECT_TRUE(sdk->adOnScreen());
  EXPECT_NE(overlay(), nullptr);
  EXPECT_EQ(platformLines(), Reports{"ad shown interstitial unit unit-interstitial-high"});
  // These 200 frames, about 3.3 s, are enough for the ad to close by itself with the default
  // settings.
  frames(200);
  EXPECT_FALSE(sdk->adOnScreen());

  reports.clear();
  // loadedInterstitial() waits only while the pointer is empty. Without this reset it would not
  // wait, and would watch the old ad instead of the new one.
  interstitial.reset();
  loadedInterstitial(kInterstitialLow);
  reports.clear();
  interstitial->show();
  frame();
  EXPECT_EQ(reports, Reports{at(engine.frameCount()) + " failed to open: 5 The ad could not be shown."});
  EXPECT_FALSE(sdk->adOnScreen());
  EXPECT_EQ(overlay(), nullptr);
}

// Both refusals arrive as failed-to-open events in the frame after show(), not as a result of the
// call itself.
TEST_F(AdSdkTest, AnAdThatCannotBeShownFailsToOpen) {
  start("latency=0,close=1");
  loadedInterstitial();
  // Both calls come before the next service phase: the first one opens the ad, the second one
  // fails with code 2.
  interstitial->show();
  interstitial->show();  // the same ad again
  frame();
  const std::string f = at(engine.frameCount());
  // Another ad while one is on screen.
  auto first = interstitial;
  // The shown ad stays alive through `first` while the member is emptied for the next load.
  interstitial.reset();
  loadedInterstitial(kInterstitialLow);
  interstitial->show();
  frame();
  const std::string g = at(engine.frameCount());
  // Nothing was cleared, so reports[0] is the first load, [1] this failure, then come the second
  // load and its failure. With close=1 the first ad stays up for 60 frames, so its own close is
  // not among them.
  EXPECT_EQ(reports[1], f + " failed to open: 2 The ad has already been shown.");
  EXPECT_EQ(reports.back(), g + " failed to open: 4 Another ad is already showing.");
  EXPECT_EQ(platformLines(), Reports{"ad shown interstitial unit unit-interstitial-high"});
  EXPECT_FALSE(interstitial->canShowAd()) << "an ad that failed to open was shown";
}

// Seconds on screen count from the frame the ad opens in: at 60 frames a second close=2 ends 120
// frames later and close=0.5 after 30. The later prefixed item overrides the general close for its
// slot alone.
TEST_F(AdSdkTest, SelfClosingAdsCloseAfterTheirSecondsAndRewardAtTheClose) {
  start("latency=0,close=2,rewarded-high:close=0.5,rewarded-high:reward=25:gems");
  loadedInterstitial();
  loadedRewarded();
  reports.clear();
  interstitial->show();
  frame();
  const auto opened = engine.frameCount();
  EXPECT_EQ(countdown(), "Closes in 2 s");
  untilFrame(opened + 60);
  EXPECT_EQ(countdown(), "Closes in 1 s");
  // Running ten frames past the expected close would also catch a second close report.
  untilFrame(opened + 130);
  EXPECT_EQ(reports, Reports{at(opened + 120) + " closed"});

  reports.clear();
  showRewarded();
  frame();
  const auto shown = engine.frameCount();
  untilFrame(shown + 40);
  const std::string f = at(shown + 30);
  // Both reports come in the same frame, the reward first, so the game has the reward by the time
  // it hears of the close.
  EXPECT_EQ(reports, (Reports{f + " reward 25 gems", f + " closed"}));
  EXPECT_EQ(platformLines(),
            (Reports{"ad shown interstitial unit unit-interstitial-high",
                     "ad closed interstitial unit unit-interstitial-high", "ad shown rewarded unit unit-rewarded-high",
                     "ad closed rewarded unit unit-rewarded-high"}));
}

TEST_F(AdSdkTest, ClosingTheShownAdEarlyGivesNoReward) {
  start("latency=0");
  loadedRewarded();
  reports.clear();
  EXPECT_FALSE(sdk->closeShown()) << "nothing on screen";
  showRewarded();
  // Half a second is too short for the ad to finish by itself, so closing it now counts as early.
  frames(30);
  ASSERT_TRUE(sdk->adOnScreen());
  EXPECT_TRUE(sdk->closeShown());
  frame();
  EXPECT_EQ(reports, Reports{at(engine.frameCount()) + " closed"});
  EXPECT_EQ(overlay(), nullptr);
  frames(300);
  EXPECT_EQ(reports.size(), 1u) << "neither a reward nor a second close later";

  // The player closes it: the same before the reward's seconds are up.
  sdk->setSelfClosing(false);
  rewarded.reset();
  loadedRewarded();
  reports.clear();
  showRewarded();
  frames(60);
  ASSERT_TRUE(sdk->closeShown());
  frames(400);
  // The close is reported in the first of the 400 frames, hence the count minus 400 plus 1. A
  // single report also means that no reward followed.
  EXPECT_EQ(reports, Reports{at(engine.frameCount() - 400 + 1) + " closed"});
}

// The general items come first and the prefixed ones refine them. Interstitial-low alone keeps a 1
// s latency, so although it was asked for fourth it is reported last, in f60; the others arrive in
// f1 in the order of the requests.
TEST_F(AdSdkTest, SlotSettingsApplyToTheirAdUnitsAndUnassignedIdsGetTheAllSlotsOnes) {
  start("fill=no,latency=0,rewarded-high:fill=yes,interstitial-low:fill=null,interstitial-low:latency=1");
  EXPECT_EQ(sdk->slotOf(kRewardedHigh), AdSlot::RewardedHigh);
  EXPECT_EQ(sdk->slotOf(kUnassigned), std::nullopt);
  loadRewarded(kRewardedHigh);
  loadRewarded(kRewardedLow);
  loadInterstitial(kInterstitialHigh);
  loadInterstitial(kInterstitialLow);
  loadInterstitial(kUnassigned);
  frame();
  frames(60);
  EXPECT_EQ(reports,
            (Reports{"f1 loaded unit-rewarded-high: ad", "f1 loaded unit-rewarded-low: no ad, error 3 No fill.",
                     "f1 loaded unit-interstitial-high: no ad, error 3 No fill.",
                     "f1 loaded unit-elsewhere: no ad, error 3 No fill.", "f60 loaded unit-interstitial-low: no ad"}));
  // An id assigned later gets its slot's settings.
  reports.clear();
  sdk->assignAdUnit(kUnassigned, AdSlot::RewardedHigh);
  loadInterstitial(kUnassigned);
  frame();
  // 1 + 60 frames have passed, so a request with zero latency completes in f62. The ad itself
  // shows that the unit now follows rewarded-high's fill=yes.
  EXPECT_EQ(reports, Reports{"f62 loaded unit-elsewhere: ad"});
}

// A request keeps the fill and latency in force when it was made. The first one still takes its
// full second and gets an ad, while the later one, made with no fill and no latency, overtakes it.
TEST_F(AdSdkTest, ASettingsChangeCountsForLaterRequestsOnly) {
  start("latency=1");
  loadInterstitial(kInterstitialHigh);
  ASSERT_EQ(sdk->configureItems({"fill=no", "latency=0"}), std::nullopt);
  loadInterstitial(kInterstitialLow);
  frames(60);
  EXPECT_EQ(reports, (Reports{"f1 loaded unit-interstitial-low: no ad, error 3 No fill.",
                              "f60 loaded unit-interstitial-high: ad"}));
  // A shown ad reads show, close and reward when it is shown.
  ASSERT_EQ(sdk->configure("fill=yes,latency=0"), std::nullopt);
  loadedRewarded();
  // Changed after the ad was loaded but before it is shown, so the new reward and close time must
  // still count.
  ASSERT_EQ(sdk->configureItems({"reward=7:stars", "close=0.5"}, AdSlot::RewardedHigh), std::nullopt);
  reports.clear();
  showRewarded();
  // close=0.5 is 30 frames, so 40 cover both the reward and the close.
  frames(40);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_NE(reports[0].find("reward 7 stars"), std::string::npos) << reports[0];
  EXPECT_EQ(sdk->configure("latency=-1"), "ads item 'latency=-1': latency is a number of seconds, 0 or more");
}

TEST_F(AdSdkTest, ResponseInfoNamesTheAdUnit) {
  start("latency=0");
  loadedRewarded(kRewardedLow);
  EXPECT_EQ(rewarded->responseInfo(), "test network, unit unit-rewarded-low, request 1");
  EXPECT_EQ(rewarded->adUnitId(), kRewardedLow);
  EXPECT_EQ(rewarded->format(), platform::adsdk::AdFormat::Rewarded);
}

TEST_F(AdSdkTest, EventsOnADestroyedAdAreDropped) {
  start("latency=0,close=1,interstitial-low:show=fail");
  loadedRewarded();
  reports.clear();
  showRewarded();
  frame();
  // Destroying an ad that is on screen cuts off its reports only: the overlay runs to its end and
  // still writes its closing line.
  rewarded->destroy();
  EXPECT_FALSE(rewarded->canShowAd());
  frames(120);
  EXPECT_TRUE(reports.empty()) << "no reward, no close";
  EXPECT_EQ(platformLines().back(), "ad closed rewarded unit unit-rewarded-high") << "the test ad still closes";
  EXPECT_FALSE(sdk->adOnScreen());

  // A failed-to-open event already posted when the ad is destroyed.
  loadedInterstitial(kInterstitialLow);
  reports.clear();
  Probe after;
  engine.addFrameService(after);
  // The load finished before this probe was added, so anything pending now comes from show(). The
  // ad is destroyed after its failure was posted and before it is delivered.
  after.each = [&] {
    if (engine.mainThread().pending() > 0) interstitial->destroy();
  };
  interstitial->show();
  frames(3);
  engine.removeFrameService(after);
  EXPECT_TRUE(reports.empty());
  // Showing a destroyed ad: it cannot, and says nothing.
  interstitial->show();
  frames(3);
  EXPECT_TRUE(reports.empty());
}

// The guard given with the event handlers is tested here, not the one of the load, which had
// already completed. The overlay does not depend on the owner and still closes by itself.
TEST_F(AdSdkTest, EventsUnderAnExpiredGuardAreDropped) {
  start("latency=0");
  loadedInterstitial();
  reports.clear();
  interstitial->show();
  frame();
  engine.destroy(owner->object());
  frames(300);
  EXPECT_TRUE(reports.empty());
  EXPECT_FALSE(sdk->adOnScreen());
}

// The engine must not keep a pointer to an SDK that is gone, so the lookup gives null after the
// reset.
TEST_F(AdSdkTest, TheSimulatorIsTheEnginesAdSdkWhileItLives) {
  start();
  EXPECT_EQ(engine.service<platform::adsdk::AdSdk>(), sdk.get());
  sdk.reset();
  EXPECT_EQ(engine.service<platform::adsdk::AdSdk>(), nullptr);
}

TEST_F(AdSdkTest, ShutsDownCleanlyWithRequestsPending) {
  start("latency=0,rewarded-low:latency=0.5");
  loadedInterstitial();
  interstitial->show();
  frame();
  ASSERT_TRUE(sdk->adOnScreen());
  // Odd numbers ask for the slot with 0.5 s latency and even ones for the slot with none. After
  // the two frames below, the ten slow requests are still waiting.
  for (int i = 0; i < 20; ++i) loadRewarded(i % 2 ? kRewardedLow : kRewardedHigh);
  sdk->closeShown();
  frames(2);  // ... not all done
  reports.clear();
  loadInterstitial(kInterstitialLow);  // still with the worker
  sdk.reset();
  // 120 frames are 2 s, well past the 0.5 s latency, so a completion that survived the SDK would
  // show up here.
  frames(120);
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(overlay(), nullptr);
  // The game may keep an ad past the SDK: it does nothing.
  EXPECT_NO_FATAL_FAILURE(interstitial->show());
  frames(2);
  EXPECT_TRUE(reports.empty());
}

// A fixed round of requests and shows over fixed frames, in a fresh engine.
std::vector<std::string> oneRun() {
  // The rig is declared before the SDK and so is destroyed after it, the same order the fixture
  // keeps.
  testsupport::EngineRig rig;
  std::vector<std::string> out;
  platform::SceneObject* owner = nullptr;
  rig.loadNow("Level", [&](platform::Scene& s) { owner = &s.create("Owner"); });
  platform::adsdk::SimulatedAdSdk sdk(rig.engine, adOptions());
  // In frames of 1/60 s: a latency of 0.2 is 12 frames, 0.05 is 3, and close=0.5 is 30.
  EXPECT_EQ(sdk.configure("latency=0.2,close=0.5,interstitial-low:fill=no,rewarded-high:latency=0.05"), std::nullopt);
  std::vector<std::shared_ptr<platform::adsdk::Ad>> kept;
  auto note = [&](const std::string& s) { out.push_back(std::to_string(rig.engine.frameCount()) + " " + s); };
  auto onLoad = [&](const std::string& unit) {
    // One generic function serves both formats, as ad takes the type of whichever load call it is
    // passed to. It copies unit, because the parameter is gone by the time the completion runs.
    return [&, unit](auto ad, auto e) {
      note(unit + (ad ? " ad " + ad->responseInfo() : " none") + (e ? " " + e->message : ""));
      if (!ad) return;
      // Holding on to the ad keeps it alive after the completion returns, so that its later events
      // can still arrive.
      kept.push_back(ad);
      ad->setEventHandlers(
          platform::guardOf(*owner), [&, unit] { note(unit + " closed"); },
          [&, unit](const platform::adsdk::AdError& err) { note(unit + " failed " + err.message); });
      // Only a rewarded ad's show() takes a reward callback. The choice has to be made at compile
      // time, since the call in the other branch does not fit the type.
      if constexpr (std::is_same_v<decltype(ad), std::shared_ptr<platform::adsdk::RewardedAd>>)
        ad->show([&, unit](const platform::adsdk::Reward& r) { note(unit + " reward " + std::to_string(r.amount)); });
      else
        ad->show();
    };
  };
  for (int i = 0; i < 90; ++i) {
    // Interstitials are asked for before frames 0, 10, 20 and so on, with every other one on the
    // slot that has no fill. The overlap is intended: the rewarded ad asked for at i = 0 loads in
    // frame 3 and opens in frame 4, so the interstitial that loads in frame 12 finds the screen
    // taken.
    if (i % 10 == 0)
      sdk.loadInterstitial(i % 20 ? kInterstitialLow : kInterstitialHigh, {}, platform::guardOf(*owner),
                           onLoad("interstitial"));
    if (i % 15 == 0) sdk.loadRewarded(kRewardedHigh, {}, platform::guardOf(*owner), onLoad("rewarded"));
    rig.engine.frame(1.0f / 60);
  }
  // The log lines go after the notes, so the comparison covers what the engine logged as well as
  // what the callbacks saw.
  for (const auto& line : rig.log.lines()) out.push_back(platform::Log::format(line));
  return out;
}

TEST(AdSdkDeterminismTest, TheSameRequestsOverTheSameFramesGiveTheSameLog) {
  const auto first = oneRun();
  const auto second = oneRun();
  // The vectors are compared element by element, so a change of order counts as a difference too.
  EXPECT_EQ(first, second);
  // It did something worth comparing: loads, shows, failures and closes.
  auto has = [&](const std::string& what) {
    return std::any_of(first.begin(), first.end(), [&](const auto& l) { return l.find(what) != std::string::npos; });
  };
  // Two empty or trivial runs would also be equal, so these checks make sure that each kind of
  // outcome really occurred.
  EXPECT_TRUE(has("No fill."));
  EXPECT_TRUE(has("reward"));
  EXPECT_TRUE(has("Another ad is already showing."));
  EXPECT_TRUE(has("ad closed"));
}

}  // namespace
}  // namespace adstest::simulatedadsdktest
