// The level controller: set-up (time scale, sound, music, the level's object
// and its sky preset), the first-run instructions, the countdown display, the
// timeout road to "Ending", pausing, the buttons and the control cycle.

#include <string>
#include <vector>

#include "level/LevelRunFixture.h"

namespace leveltest::pausetest {
namespace {

using platform::Key;

// Drives the level controller through real loads of "extra" and checks what it leaves in the
// scene, the engine, the settings and the log. Stored settings and the fields of `extra` have to
// be set before startLevel(), because the load builds the scene and runs the set-up from them.
// Each load also refreshes the pointers in `extra`, so a pointer copied before a load must not be
// used after it. Tests that need ads call startAds() first: it loads a scene of its own and clears
// the captured log. Time then moves in 0.02 s frames, and delays are checked just before and just
// after they fall due.
class PauseTest : public LevelRunFixture {};

// 'D' day, 'R' rain, 'N' night, 'X' rainy night, per level number 0 ... 36.
constexpr const char* kPresetByLevel = "DDDRNRDXNXDRNRDNXDDRDDRNRDNXNDRNRDNXD";

// What the set-up should leave for one level number: the skybox's name, the sun's intensity and
// whether the rain object is active.
struct SkyCase {
  int levelNumber;
  const char* sky;
  float sun;
  bool rain;
};

// The range check comes first because n indexes the preset string; numbers outside it keep the sky
// and sun that ExtraScene::build() set. Level 7 reads 'X', which takes the default case: night
// sky, sun 0.2, rain.
SkyCase expectedSky(int n) {
  if (n < 0 || n > 36) return {n, kSceneSky, kSceneSun, false};
  switch (kPresetByLevel[n]) {
    case 'D':
      return {n, "SkyboxSunny", 1.6f, false};
    case 'R':
      return {n, "SkyboxRainy", 0.6f, true};
    case 'N':
      return {n, "SkyboxNight", 0.2f, false};
    default:
      return {n, "SkyboxNight", 0.2f, true};
  }
}

TEST_F(PauseTest, EveryLevelNumberGetsItsSkySunAndRain) {
  // With one letter missing, level 36 would read the string's terminating null and pass through
  // the default case as a rainy night, so the length is checked first.
  ASSERT_EQ(std::string(kPresetByLevel).size(), 37u);
  // Padded with inactive objects so that level 40, beyond the presets, still has an entry of its
  // own: index 39, the last.
  extra.levelEntries = 40;
  for (int n : {-1, 0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 40}) {
    SCOPED_TRACE("level " + std::to_string(n));
    startLevel(n);
    const SkyCase want = expectedSky(n);
    EXPECT_EQ(engine.renderSettings().skybox.name, want.sky);
    EXPECT_FLOAT_EQ(extra.pause->sun->intensity, want.sun);
    EXPECT_EQ(extra.pause->RainStart->activeSelf(), want.rain);
    // The level's own object, and no other; level 0 has none.
    for (int entry = 0; entry < extra.levelEntries; ++entry)
      EXPECT_EQ(extra.pause->level[entry]->activeSelf(), entry == n - 1) << "entry " << entry;
  }
}

// The expected values are written out here rather than read from the preset string, so a wrong
// letter there can't agree with itself.
TEST_F(PauseTest, NamedLevelsGetTheirPresets) {
  const SkyCase cases[] = {{7, "SkyboxNight", 0.2f, true},
                           {36, "SkyboxSunny", 1.6f, false},
                           {0, "SkyboxSunny", 1.6f, false},
                           {3, "SkyboxRainy", 0.6f, true},
                           {4, "SkyboxNight", 0.2f, false}};
  for (const SkyCase& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.levelNumber));
    startLevel(c.levelNumber);
    EXPECT_EQ(engine.renderSettings().skybox.name, c.sky);
    EXPECT_FLOAT_EQ(extra.pause->sun->intensity, c.sun);
    EXPECT_EQ(extra.pause->RainStart->activeSelf(), c.rain);
  }
}

TEST_F(PauseTest, SetUpAppliesTimeScaleSoundAndMusic) {
  struct Case {
    int sound, music;
    bool audioPaused, musicOn;
  };
  // Sound is stored the other way round from Music: 0 leaves the audio running and any other value
  // tried, 2 included, pauses it, while Music 1 turns the music on.
  for (const Case c :
       {Case{0, 0, false, false}, Case{1, 1, true, true}, Case{0, 1, false, true}, Case{2, 0, true, false}}) {
    SCOPED_TRACE("Sound " + std::to_string(c.sound) + " Music " + std::to_string(c.music));
    settings.setInt(keys::Sound, c.sound);
    settings.setInt(keys::Music, c.music);
    // Time scale and audio start out opposite to the expected result, so the checks pass only if
    // the set-up writes both.
    engine.setTimeScale(Pause::kPausedTimeScale);
    engine.setAudioPaused(!c.audioPaused);
    startLevel(5);
    EXPECT_EQ(engine.timeScale(), 1.0f);
    EXPECT_EQ(engine.audioPaused(), c.audioPaused);
    EXPECT_EQ(extra.pause->backgrndMusic->object().activeSelf(), c.musicOn);
    EXPECT_TRUE(extra.pause->LoadingPanl->enabled());
  }
}

TEST_F(PauseTest, FirstRunShowsTheInstructionsAndLaterRunsTheCounter) {
  startLevel(1);
  // Nine frames in, the loading panel is still up; two frames later, at 0.22 s, it has given way
  // to the instructions.
  simulate(0.18);
  EXPECT_TRUE(extra.pause->LoadingPanl->enabled());
  EXPECT_EQ(settings.getInt(keys::gameplaystart), 0);
  simulate(0.04);
  EXPECT_FALSE(extra.pause->LoadingPanl->enabled());
  EXPECT_TRUE(extra.pause->InstructionPanel->activeSelf());
  EXPECT_TRUE(extra.pause->TransparentPanel->activeSelf());
  EXPECT_FALSE(extra.pause->CounterPanel->activeSelf());
  EXPECT_EQ(settings.getInt(keys::gameplaystart), 1);

  // Relies on the flag the first run has just stored: with gameplaystart at 1 the same delay ends
  // in the counter instead.
  startLevel(2);
  simulate(0.22);
  EXPECT_FALSE(extra.pause->LoadingPanl->enabled());
  EXPECT_TRUE(extra.pause->CounterPanel->activeSelf());
  EXPECT_FALSE(extra.pause->InstructionPanel->activeSelf());
  EXPECT_FALSE(extra.pause->TransparentPanel->activeSelf());
}

TEST_F(PauseTest, CountdownShowsRoundedMinutesAndSeconds) {
  startLevel(1);
  // Seconds are rounded before they are split into minutes, so 59.7 gives 01:00 and not 00:60.
  // Exact halves go to the even number: 58.5 shows 58, 59.5 shows 60 and 0.5 shows 0.
  const std::pair<float, const char*> cases[] = {
      {0.4f, "00:00"},   {0.6f, "00:01"},  {59.5f, "01:00"},  {58.5f, "00:58"}, {59.7f, "01:00"},
      {125.0f, "02:05"}, {60.0f, "01:00"}, {160.0f, "02:40"}, {9.49f, "00:09"}, {0.5f, "00:00"},
  };
  for (const auto& [seconds, shown] : cases) {
    extra.pause->UpdateLevelTimer(seconds);
    EXPECT_EQ(timerText(), shown) << seconds << " s";
  }
}

TEST_F(PauseTest, FirstFrameShowsTwoFortyAndTheCountdownUsesScaledTime) {
  startLevel(1);
  // The load alone runs no frame of the level, so the placeholder text is still there.
  EXPECT_EQ(timerText(), kTimerBeforeTheFirstFrame);
  frame();
  EXPECT_EQ(timerText(), "02:40");
  EXPECT_FLOAT_EQ(extra.pause->totalTimeForTests(), 160 - 0.02f);
  // 1025 more frames make 1026 in all: 160 - 20.52 = 139.48, which rounds to 139 s, or 2:19.
  simulate(20.5);
  EXPECT_EQ(timerText(), "02:19");
}

TEST_F(PauseTest, TimeoutHoldsZeroAsksForTheAdAtTwoAndEndsAtFour) {
  startAds();
  startLevel(4);
  const auto start = engine.frameCount();
  runToTimeout(/*wholeCountdown=*/true);
  EXPECT_EQ(engine.frameCount() - start, 8001u) << "160 s of 0.02 s frames, and the one that goes below 0";
  EXPECT_EQ(timerText(), "00:00");
  EXPECT_TRUE(extra.pause->TimesText->activeSelf());
  EXPECT_LT(extra.pause->totalTimeForTests(), 0);
  EXPECT_EQ(ads.shows(), 0);
  Player::winlose = 1;  // the undecided rules leave the timeout to set the result

  // 98 frames, just short of the 2 s mark; the ad, the lost result and the loading panel all come
  // within the next two frames.
  simulate(1.96);
  EXPECT_EQ(ads.shows(), 0);
  EXPECT_EQ(Player::winlose, 1);
  simulate(0.04);
  EXPECT_EQ(ads.ih()->shows, 1);
  EXPECT_TRUE(log.contains("Showing interstitial ad High."));
  EXPECT_EQ(Player::winlose, 0);
  EXPECT_TRUE(extra.pause->LoadingPanl->enabled());
  EXPECT_EQ(timerText(), "00:00");

  // The second wait is bracketed the same way: still in "extra" 3.96 s after the timeout, in
  // "Ending" at 4 s.
  simulate(1.96);
  EXPECT_EQ(scene(), scenes::extra);
  EXPECT_EQ(timerText(), "00:00");
  EXPECT_EQ(ads.shows(), 1);
  simulate(0.04);
  EXPECT_EQ(scene(), scenes::Ending);
  EXPECT_TRUE(analytics.events.empty());
  // A timeout pays nothing.
  EXPECT_EQ(settings.getInt(keys::LevelNumber), 4);
}

TEST_F(PauseTest, TimeoutWithoutMissionRulesStillLoses) {
  // The vehicles get no Player from addMissionRules(), so the loss has to come from the level
  // controller alone, and helpers that go through extra.player can't be used.
  extra.withPlayer = false;
  startLevel(2);
  Player::winlose = 1;
  runToTimeout();
  simulate(2.0);
  EXPECT_EQ(Player::winlose, 0);
  // No ads were started, so the request ends in this message, and the road to "Ending" goes on
  // regardless.
  EXPECT_TRUE(log.contains("Interstitial ad is not ready yet."));
  simulate(2.0);
  EXPECT_EQ(scene(), scenes::Ending);
}

TEST_F(PauseTest, TimeoutDoesNotStopTheCamera) {
  startLevel(2);
  runToTimeout();
  // Far enough for the timeout to have set its loss, yet the camera still runs and the mission
  // rules count the run as undecided.
  simulate(2.0);
  EXPECT_TRUE(extra.camera->enabled());
  EXPECT_FALSE(extra.player->decided());
}

TEST_F(PauseTest, PauseButtonStretchesTheCountdownAndTheDelaysAThousandfold) {
  startLevel(3);
  // Near the end, where the float countdown resolves a paused frame's step.
  runToRemaining(5);
  extra.pause->PauseBtn();
  EXPECT_FLOAT_EQ(engine.timeScale(), Pause::kPausedTimeScale);
  const float before = extra.pause->totalTimeForTests();
  // Simulated time is real time: 10 s at a thousandth of the speed takes 0.01 s off the countdown.
  simulate(10.0);
  EXPECT_NEAR(before - extra.pause->totalTimeForTests(), 0.01f, 1e-4f);
  extra.pause->ResumeBtn();
  EXPECT_EQ(engine.timeScale(), 1.0f);

  // A timeout loss pending while paused waits a thousand times as long.
  runToTimeout();
  extra.pause->PauseBtn();
  simulate(100.0);  // 0.1 s of game time
  EXPECT_FALSE(extra.pause->LoadingPanl->enabled());
  extra.pause->ResumeBtn();
  // 0.1 s passed while paused, so this makes 1.9 s of the 2 s delay; the 0.12 s after it brings
  // the total to 2.02 s.
  simulate(1.8);
  EXPECT_FALSE(extra.pause->LoadingPanl->enabled());
  simulate(0.12);
  EXPECT_TRUE(extra.pause->LoadingPanl->enabled());
}

TEST_F(PauseTest, HeldEscapeKeepsThePauseMenuUpOnEveryFrame) {
  startLevel(3);
  runToRemaining(5);
  // Posted once, the key counts as down until its release is posted below, so each frame in
  // between sees it held.
  engine.input().postKey(Key::Escape, true);
  frame();
  EXPECT_TRUE(extra.pause->PauseSetting->activeSelf());
  EXPECT_FLOAT_EQ(engine.timeScale(), Pause::kPausedTimeScale);
  // Resumed and hidden, the menu comes back on the next frame the key is still down.
  for (int n = 0; n < 5; ++n) {
    extra.pause->ResumeBtn();
    // Hidden by hand, so that finding it active again shows that the frame itself reopened it.
    extra.pause->PauseSetting->setActive(false);
    frame();
    EXPECT_TRUE(extra.pause->PauseSetting->activeSelf()) << n;
    EXPECT_FLOAT_EQ(engine.timeScale(), Pause::kPausedTimeScale) << n;
  }
  // Held on, the game stays paused: the countdown moves a thousandth of a frame per frame.
  const float before = extra.pause->totalTimeForTests();
  frames(10);
  EXPECT_NEAR(before - extra.pause->totalTimeForTests(), 10 * 0.02f * Pause::kPausedTimeScale, 1e-5f);

  engine.input().postKey(Key::Escape, false);
  extra.pause->ResumeBtn();
  extra.pause->PauseSetting->setActive(false);
  frame();
  EXPECT_FALSE(extra.pause->PauseSetting->activeSelf());
  EXPECT_EQ(engine.timeScale(), 1.0f);
}

TEST_F(PauseTest, GoingToTheBackgroundPausesAndComesBackWithTheSoundAsStored) {
  for (int sound : {0, 1}) {
    SCOPED_TRACE("Sound " + std::to_string(sound));
    settings.setInt(keys::Sound, sound);
    startLevel(3);
    runToRemaining(5);
    // The menu's own pause of the sound, changed behind the level's back.
    engine.setAudioPaused(sound == 0);
    // Takes effect within the call: the menu, the time scale and the held audio are checked
    // without running a frame.
    engine.setInBackground(true);
    EXPECT_TRUE(extra.pause->PauseSetting->activeSelf());
    EXPECT_FLOAT_EQ(engine.timeScale(), Pause::kPausedTimeScale);
    EXPECT_TRUE(engine.audioHeld());
    engine.setInBackground(false);
    // The stored Sound decides, not the opposite state set just before going to the background.
    EXPECT_EQ(engine.audioPaused(), sound != 0);
    EXPECT_EQ(engine.audioHeld(), sound != 0);
    // Back, the level stays paused until the player resumes.
    const float before = extra.pause->totalTimeForTests();
    frames(10);
    EXPECT_TRUE(extra.pause->PauseSetting->activeSelf());
    EXPECT_NEAR(before - extra.pause->totalTimeForTests(), 10 * 0.02f * Pause::kPausedTimeScale, 1e-5f);
    extra.pause->ResumeBtn();
    frame();
    EXPECT_EQ(engine.timeScale(), 1.0f);
  }
}

TEST_F(PauseTest, RestartReloadsTheLevelWithOrWithoutTheAd) {
  startAds();
  startLevel(6);
  // Takes the countdown down to about 159 s, so a value above 159.9 after the restart can only
  // come from a new level.
  simulate(1.0);
  extra.pause->RestartBtn();
  // The ad is asked for while the old scene is still up.
  EXPECT_EQ(ads.ih()->shows, 1);
  EXPECT_TRUE(extra.pause->LoadingPanl->enabled());
  // The reload happens in this frame, and the build points extra.pause at the new controller.
  frame();
  EXPECT_EQ(scene(), scenes::extra);
  // A fresh run: the countdown starts over.
  EXPECT_GT(extra.pause->totalTimeForTests(), 159.9f);

  simulate(1.0);
  extra.pause->RestartTwoBtn();
  frame();
  EXPECT_EQ(scene(), scenes::extra);
  EXPECT_EQ(ads.shows(), 1);

  extra.pause->MenuBtn();
  frame();
  EXPECT_EQ(scene(), scenes::Menu);
  EXPECT_EQ(ads.shows(), 1);
}

TEST_F(PauseTest, InterstitialFallsToTheLowSlotAndOnToAnError) {
  startAds();
  startLevel(6);
  // The high slot keeps its ad but reports it as not ready, which sends the request on to the low
  // slot.
  ads.onlyReady({"IL"});
  extra.pause->InterstitialAds();
  EXPECT_EQ(ads.il()->shows, 1);
  EXPECT_TRUE(log.contains("Showing interstitial ad Low."));
  // Switched off by hand to show that the request puts the panel up even when no ad can be shown.
  extra.pause->LoadingPanl->setEnabled(false);
  extra.pause->InterstitialAds();
  EXPECT_TRUE(log.contains("Interstitial ad is not ready yet."));
  EXPECT_TRUE(extra.pause->LoadingPanl->enabled());
  EXPECT_EQ(ads.shows(), 1);
}

TEST_F(PauseTest, ControlButtonCyclesTheStoredScheme) {
  startLevel(1);
  // Only 0 to 3 take part in the cycle, with 3 going back to 0; stored values outside it, such as
  // 4, -1 and 17, stay as they are.
  const std::pair<int, int> cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 4}, {-1, -1}, {17, 17}};
  for (const auto& [stored, next] : cases) {
    settings.setInt(keys::controlN, stored);
    extra.pause->ControlGameply();
    EXPECT_EQ(settings.getInt(keys::controlN), next) << "from " << stored;
  }
  // Called by name with a number, as opposed to the cycling button, the handler stores that number
  // directly; the loop left 17 behind, so the 2 is newly written.
  EXPECT_TRUE(extra.pause->callHandler("ControlerNumber", 2));
  EXPECT_EQ(settings.getInt(keys::controlN), 2);
}

}  // namespace
}  // namespace leveltest::pausetest
