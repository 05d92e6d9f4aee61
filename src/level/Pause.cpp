/*
 * Drives a level from loading to its end. onCreate() sets the scene up behind the loading overlay,
 * which functhree() lifts shortly after. From then on onUpdate() runs the countdown down until
 * UpdateLevelTimer() sets Ads and schedules Lose(), which records the result and schedules
 * LoadSceneJun(). The delayed calls go by name, using names from the handler table. The level
 * number, the sound choices and the control scheme come from the settings store.
 */
#include "level/Pause.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "ads/AdService.h"
#include "level/MissionRules.h"
#include "platform/AudioSource.h"
#include "platform/Engine.h"
#include "platform/Light.h"
#include "platform/SceneObject.h"
#include "platform/SettingsStore.h"
#include "platform/ui/Ui.h"
#include "state/Flow.h"
#include "state/Keys.h"

OFFROAD_HANDLERS(Pause, .add("LevelStarter", &Pause::LevelStarter)
                            .add("functhree", &Pause::functhree)
                            .add("Lose", &Pause::Lose)
                            .add("LoadSceneJun", &Pause::LoadSceneJun)
                            .add("InterstitialAds", &Pause::InterstitialAds)
                            .add("PauseBtn", &Pause::PauseBtn)
                            .add("ResumeBtn", &Pause::ResumeBtn)
                            .add("RestartBtn", &Pause::RestartBtn)
                            .add("RestartTwoBtn", &Pause::RestartTwoBtn)
                            .add("MenuBtn", &Pause::MenuBtn)
                            .add("ControlGameply", &Pause::ControlGameply)
                            .add("ControlerNumber", &Pause::ControlerNumber))

namespace {

enum class Preset { Day, Rain, Night, RainyNight, Keep };

struct PresetLevels {
  Preset preset;
  std::initializer_list<int> levels;
};

// Each level number 0 ... 36 is in exactly one row.
const PresetLevels kPresetLevels[] = {
    {Preset::Day, {0, 1, 2, 6, 10, 14, 17, 18, 20, 21, 25, 29, 33, 36}},
    {Preset::Rain, {3, 5, 11, 13, 19, 22, 24, 30, 32}},
    {Preset::Night, {4, 8, 12, 15, 23, 26, 28, 31, 34}},
    {Preset::RainyNight, {7, 9, 16, 27, 35}},
};

// The sky preset of a level number; any number in no row keeps the scene's.
Preset presetOf(int levelNumber) {
  // The first row that lists the number wins: 7 gives RainyNight, 40 gives Keep.
  for (const PresetLevels& row : kPresetLevels)
    if (std::ranges::find(row.levels, levelNumber) != row.levels.end()) return row.preset;
  return Preset::Keep;
}

// At least two digits, the sign in front ("05", "-03", "125").
std::string twoDigits(int value) {
  char text[16];
  // "%02d" counts the sign in its width and would print -3 as "-3", so the sign is written apart.
  // Widening before the negation keeps the lowest int from overflowing.
  if (value < 0)
    std::snprintf(text, sizeof text, "-%02lld", -static_cast<long long>(value));
  else
    std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

}  // namespace

void Pause::onCreate() {
  // The pause code lowers the time scale and the restart and menu buttons do not raise it again,
  // so each run sets it here.
  engine().setTimeScale(1);
  if (LoadingPanl) LoadingPanl->setEnabled(true);
  // The two settings work in opposite senses: a nonzero Sound pauses all audio, while a nonzero
  // Music turns the music on.
  engine().setAudioPaused(settings().getInt(keys::Sound) != 0);
  if (backgrndMusic) backgrndMusic->object().setActive(settings().getInt(keys::Music) != 0);
  const int levelNumber = settings().getInt(keys::LevelNumber);
  // Level 0 has no object of its own; a number without an entry activates none.
  if (levelNumber > 0 && levelNumber <= static_cast<int>(level.size()) && level[levelNumber - 1])
    level[levelNumber - 1]->setActive(true);
  LevelStarter();
  invoke("functhree", 0.2);
}

void Pause::LevelStarter() {
  const Preset preset = presetOf(settings().getInt(keys::LevelNumber));
  // Leaves the scene's own sky, sun and rain as they are.
  if (preset == Preset::Keep) return;
  platform::RenderSettings& render = engine().renderSettings();
  switch (preset) {
    case Preset::Day:
      render.skybox = SkyboxSunny;
      break;
    case Preset::Rain:
      render.skybox = SkyboxRainy;
      break;
    case Preset::Night:
    case Preset::RainyNight:
      render.skybox = SkyboxNight;
      break;
    case Preset::Keep:
      break;
  }
  // Both night presets share the dimmest sun; rain by day lies between.
  if (sun) sun->intensity = preset == Preset::Day ? 1.6f : preset == Preset::Rain ? 0.6f : 0.2f;
  if ((preset == Preset::Rain || preset == Preset::RainyNight) && RainStart) RainStart->setActive(true);
}

void Pause::functhree() {
  if (LoadingPanl) LoadingPanl->setEnabled(false);
  // The flag is stored the first time through, so the instructions come up once and later runs go
  // straight to the counter panel.
  if (settings().getInt(keys::gameplaystart) != 0) {
    if (CounterPanel) CounterPanel->setActive(true);
    return;
  }
  settings().setInt(keys::gameplaystart, 1);
  if (InstructionPanel) InstructionPanel->setActive(true);
  if (TransparentPanel) TransparentPanel->setActive(true);
}

void Pause::onUpdate() {
  if (input().key(platform::Key::Escape)) {
    if (PauseSetting) PauseSetting->setActive(true);
    engine().setTimeScale(kPausedTimeScale);
  }
  // Runs on scaled time, so pausing slows the countdown instead of stopping it. The value goes on
  // falling below zero after the time is up.
  totalTime -= time().deltaTime;
  UpdateLevelTimer(totalTime);
}

void Pause::onAppBackground(bool entered) {
  if (!entered) {
    engine().setAudioPaused(settings().getInt(keys::Sound) != 0);
    return;
  }
  // The audio state is not touched on the way out, only on the return.
  if (PauseSetting) PauseSetting->setActive(true);
  engine().setTimeScale(kPausedTimeScale);
}

void Pause::UpdateLevelTimer(float totalSeconds) {
  int minutes = static_cast<int>(std::floor(totalSeconds / 60));
  // std::nearbyint rounds halves to the even neighbour (the default rounding mode).
  int seconds = static_cast<int>(std::nearbyint(std::fmod(totalSeconds, 60.0f)));
  // Rounding can carry the seconds up to 60: 119.7 s gives 1 minute and 60 seconds, shown as
  // "02:00".
  if (seconds == 60) {
    seconds = 0;
    minutes += 1;
  }
  // Ads latches the timeout: this runs every frame, but Lose() must be scheduled only once. From
  // then on the text stays at "00:00".
  if (totalTime < 0 && !Ads) {
    Ads = true;
    invoke("Lose", 2);
    if (TimesText) TimesText->setActive(true);
    if (timer) timer->setText("00:00");
    return;
  }
  if (Ads) return;
  if (timer) timer->setText(twoDigits(minutes) + ":" + twoDigits(seconds));
}

void Pause::Lose() {
  // A level the mission rules already decided keeps the result they give it:
  // their Win() may have run just before this, or may still be pending.
  if (!MissionRules::decidedIn(engine())) {
    flow::winlose = 0;
    // Cleared first, so that nothing from an earlier run remains in the result.
    flow::lastRun = flow::RunResult{};
    flow::lastRun.level = settings().getInt(keys::LevelNumber);
    flow::lastRun.reason = flow::LossReason::TimeUp;
  }
  if (LoadingPanl) LoadingPanl->setEnabled(true);
  // Scheduled before the interstitial is asked for, so the move to the ending does not depend on
  // how that goes.
  invoke("LoadSceneJun", 2);
  InterstitialAds();
}

void Pause::LoadSceneJun() {
  engine().loadScene(scenes::Ending);
}

void Pause::InterstitialAds() {
  ads::showInterstitialWaterfall(log());
  if (LoadingPanl) LoadingPanl->setEnabled(true);
}

void Pause::PauseBtn() {
  // At 0.001, a real minute of pause takes 0.06 s off the countdown.
  engine().setTimeScale(kPausedTimeScale);
}

void Pause::ResumeBtn() {
  engine().setTimeScale(1);
}

void Pause::RestartBtn() {
  // Restarting reloads the scene, and onCreate() then sets up the stored level number again.
  // RestartTwoBtn() does the same without an interstitial.
  engine().loadScene(scenes::extra);
  InterstitialAds();
}

void Pause::RestartTwoBtn() {
  engine().loadScene(scenes::extra);
}

void Pause::MenuBtn() {
  engine().loadScene(scenes::Menu);
}

void Pause::ControlGameply() {
  const int scheme = settings().getInt(keys::controlN);
  // From 3 the remainder leads back to 0; a stored value outside 0 ... 3 is left as it is.
  if (scheme >= 0 && scheme <= 3) ControlerNumber((scheme + 1) % 4);
}

void Pause::ControlerNumber(int i) {
  settings().setInt(keys::controlN, i);
}
