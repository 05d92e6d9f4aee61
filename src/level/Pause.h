#pragma once

#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/RenderSettings.h"

namespace platform {
class AudioSource;
class Canvas;
class Light;
class SceneObject;
class Text;
}  // namespace platform

// The controller of one level run in the scene "extra": sets the level up
// (time scale, sound, music, the level's own object, and the sky, sun and
// rain of its number), shows the first-run instructions, runs the 160 s
// countdown and turns a timeout into a loss, and handles the pause menu's
// buttons and the control-scheme button. InterstitialAds() is the level-end
// interstitial, which the mission rules (Player) call too.
//
// The scene wires: PauseSetting (pause menu panel), level[n - 1] (the root of
// level n, every entry inactive), LoadingPanl (loading overlay canvas),
// backgrndMusic, timer (countdown text), TimesText (time-up message), the
// three sky materials, sun (the directional light), RainStart (rain effect,
// inactive), InstructionPanel, TransparentPanel and CounterPanel. The pause,
// resume, restart, menu and control buttons call the handlers by name; the
// buttons themselves show and hide the pause menu.
class Pause : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(Pause)

 public:
  // Length of a level run's countdown, in scaled seconds.
  static constexpr float kLevelSeconds = 160;
  // The time scale of a paused game.
  static constexpr float kPausedTimeScale = 0.001f;

  platform::SceneObject* PauseSetting = nullptr;
  std::vector<platform::SceneObject*> level;
  platform::Canvas* LoadingPanl = nullptr;
  platform::AudioSource* backgrndMusic = nullptr;

 private:
  float totalTime = kLevelSeconds;

 public:
  platform::Text* timer = nullptr;
  platform::SceneObject* TimesText = nullptr;

 private:
  bool Ads = false;

 public:
  platform::SkyMaterial SkyboxNight = platform::SkyMaterial::night();
  platform::SkyMaterial SkyboxSunny = platform::SkyMaterial::sunny();
  platform::SkyMaterial SkyboxRainy = platform::SkyMaterial::rainy();
  platform::Light* sun = nullptr;
  platform::SceneObject* RainStart = nullptr;
  platform::SceneObject* InstructionPanel = nullptr;
  platform::SceneObject* TransparentPanel = nullptr;
  platform::SceneObject* CounterPanel = nullptr;

  // Set-up, when the behaviour is created.
  void onCreate() override;
  // The back key, then the countdown.
  void onUpdate() override;
  // Going to the background pauses as the back key does, so the level comes
  // back paused with its pause menu up; coming back restores the sound as
  // "Sound" has it.
  void onAppBackground(bool entered) override;

  // Applies the sky, sun and rain preset of the current level number.
  void LevelStarter();
  // Hides the loading overlay and shows the instructions (first run) or the counter panel.
  void functhree();
  // Shows the countdown; below zero, starts the timeout loss once.
  void UpdateLevelTimer(float totalSeconds);
  // The timeout loss: a lost result, the overlay, "Ending" in 2 s, the interstitial.
  void Lose();
  void LoadSceneJun();
  // The interstitial waterfall, then the loading overlay whatever it did.
  void InterstitialAds();
  void PauseBtn();
  void ResumeBtn();
  void RestartBtn();
  void RestartTwoBtn();
  void MenuBtn();
  // Cycles the stored control scheme 0 -> 1 -> 2 -> 3 -> 0.
  void ControlGameply();
  void ControlerNumber(int i);

  float totalTimeForTests() const { return totalTime; }
  // Skips the countdown forward to `seconds` left (a test that needs only its end).
  void skipCountdownForTests(float seconds) { totalTime = seconds; }
  bool adsForTests() const { return Ads; }
};
