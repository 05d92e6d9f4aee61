#pragma once

#include "level/MissionRules.h"
#include "level/RunStars.h"
#include "state/Catalogue.h"
#include "state/Flow.h"

namespace platform {
class AudioSource;
class Canvas;
class SceneObject;
class Text;
}  // namespace platform

class GhostRecorder;
class JSFollowCamera;
class Pause;

// The mission rules, on the vehicle the player drives: counts the checkpoint
// markers driven through ("cube" triggers), takes 10 health per "damage"
// collision, and decides the level once: the "Finish" trigger wins, a
// "WorldBounds" trigger or health below 10 loses. Two seconds after the
// decision Win() or Lose() writes the progress, sets winlose for the result
// screen, shows the level-end interstitial through pauseAds, reports the
// result to the analytics service and loads "Ending" 0.2 s later.
//
// The scene wires: JSPlayer (the chase camera), WinTxt and FailTxt (the
// messages, inactive), RemainCk and TotalCk (checkpoint counts), CubeAud
// (checkpoint sound), pauseAds (the level controller), Healthtxt and
// LoadingPanl (the loading overlay canvas). The vehicle needs a collider;
// the finish, bounds and checkpoint objects trigger colliders with their tags.
class Player : public MissionRules {
  OFFROAD_BEHAVIOUR(Player)

 public:
  // The decision is the Ads flag: set once, it guards against a second one.
  Player() : MissionRules(Ads) {}

  static constexpr float kStartHealth = 100;
  static constexpr float kDamagePerHit = 10;
  // Health below this loses the level.
  static constexpr float kLosingHealth = 10;
  // The last level number a win advances from.
  static constexpr int kLastAdvancingLevel = catalogue::kLastAdvancingLevel;
  static constexpr int kWinCoins = catalogue::kWinCoins;

  JSFollowCamera* JSPlayer = nullptr;

 private:
  bool Ads = false;

 public:
  // 1 when the last level was won, 0 when lost; read by the result screen.
  static inline int& winlose = flow::winlose;
  platform::SceneObject* WinTxt = nullptr;
  platform::SceneObject* FailTxt = nullptr;
  platform::Text* RemainCk = nullptr;
  platform::Text* TotalCk = nullptr;

 private:
  int totalcubes = 0;
  int i = 0;

 public:
  platform::AudioSource* CubeAud = nullptr;
  Pause* pauseAds = nullptr;
  platform::Text* Healthtxt = nullptr;

 private:
  float health = kStartHealth;

 public:
  platform::Canvas* LoadingPanl = nullptr;
  // The level's star times, from its course (set by the scene builder; a
  // scene without a course keeps those of a calm drive of 80 s).
  StarTimes starTimes = starTimesFor(80);
  // The recording of this run (wired by the scene builder; none: no ghost is
  // kept). Stopped at the finish; a win that is a new best keeps it as the
  // level's ghost, and so does any win while none is kept or the kept one
  // cannot be read.
  GhostRecorder* recorder = nullptr;

  void onStart() override;
  void onTriggerBegin(const platform::ContactInfo& contact) override;
  void onCollisionBegin(const platform::ContactInfo& contact) override;

  // The result of a won level: progress, winlose 1, the interstitial, the level-up event.
  void Win();
  // The result of a lost level: winlose 0, the interstitial, the level-end event.
  void Lose();
  void NextLoadScene();

  int collectedForTests() const { return i; }
  int totalCubesForTests() const { return totalcubes; }
  float healthForTests() const { return health; }
  // Game time from the level's first frame to the finish's contact (0 before it).
  float finishSecondsForTests() const { return finishSeconds_; }

 private:
  // Sets the decision: the camera stops, `result` runs in 2 s, `message` shows.
  void decide(const char* result, platform::SceneObject* message);
  // The win's keys in one transaction: level and coins, the level's best
  // time, stars and ghost.
  void payWin(int levelNumber, int hundredths, int stars);
  // Logs `event` with the level parameter through the analytics service, if any.
  void report(const char* event, int levelNumber);

  double startTime_ = 0;     // game time of the level's first frame
  float finishSeconds_ = 0;  // s of game time, first frame to the finish's contact
  int hits_ = 0;             // damaging hits before the decision
  flow::LossReason lossReason_ = flow::LossReason::None;
};
