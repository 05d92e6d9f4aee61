#pragma once

#include <vector>

#include "platform/Behaviour.h"

namespace platform {
class SceneObject;
class Scrollbar;
class Text;
}  // namespace platform

// The level screen page of "Menu": opens the level buttons up to the counter
// "LockNumber", scrolls the list to the group of the newest open level, offers
// a coin unlock of one more level, and starts a chosen level ("extra" loads
// 0.5 s after the choice).
//
// The scene wires: the level buttons (levels, level 1 first, each object with
// a Button), their lock overlays (LevelLocks, in the same order), the unlock
// button SkipLevelBtn, the page's CoinsTxt and the list's scroll bar LevelBar.
// Per level, in the same order: LevelStars (the row of star slots, with the
// earned stars "Star[0]" ... "Star[2]" as its children), LevelBest (the best
// time) and LevelCurrent (the mark of the level the player is on). An unwired
// object is skipped.
class LevelScreen : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(LevelScreen)

 public:
  std::vector<platform::SceneObject*> levels;
  std::vector<platform::SceneObject*> LevelLocks;
  platform::SceneObject* SkipLevelBtn = nullptr;
  platform::Text* CoinsTxt = nullptr;
  platform::Scrollbar* LevelBar = nullptr;  // 0 ... 1
  std::vector<platform::SceneObject*> LevelStars;
  std::vector<platform::Text*> LevelBest;
  std::vector<platform::SceneObject*> LevelCurrent;

  // Scrolls to the group of "LockNumber" and logs the group's number.
  void LevelBarFunc();
  // Coin unlock of one more level.
  void SkipLevel();
  // Starts level i (1 ... catalogue::kLevelCount).
  void levelNumber(int i);
  // Loads "extra"; reached through the delayed call of levelNumber.
  void LoadScene();

  // The set-up runs when the page first becomes active in a visit.
  void onCreate() override;

 private:
  // Raises the counter to the level, scrolls, opens the buttons up to the
  // counter and shows or hides the unlock button.
  void setUp();
  // Shows each open level's stars and best time ("BestTime<n>", "Stars<n>")
  // and marks the level the player is on ("LevelNumber"; level 1 before any).
  void showRecords(int lockNumber);
  // Takes the price and opens the next button; false when the balance is short.
  bool commitUnlock();
};
