#pragma once

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "state/Catalogue.h"
#include "state/Flow.h"

namespace platform {
class AudioSource;
class SceneObject;
}  // namespace platform

// The result scene "Ending": covers the screen with the loading panel for
// 5 s, then shows the win or the loss panel by Player::winlose. Its buttons
// lead back to "Menu": skip to the next level for kSkipCost coins, the level
// selection, the main menu page; one opens the store page for rating.
// EndingBool tells the next menu start to open on the level selection.
//
// The scene wires: Loading (loading panel), winpanel and losepanel,
// QuitSetting (quit panel, shown while Escape is held) and backgrndMusic.
// The skip, restart, menu and rate buttons call the handlers by name.
class endScreen : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(endScreen)

 public:
  static constexpr double kLoadingSeconds = 5;
  static constexpr int kSkipCost = catalogue::kSkipCost;
  // The last level number a skip advances from.
  static constexpr int kLastSkippableLevel = catalogue::kLastAdvancingLevel;

  platform::SceneObject* Loading = nullptr;
  platform::SceneObject* winpanel = nullptr;
  platform::SceneObject* losepanel = nullptr;
  platform::SceneObject* QuitSetting = nullptr;
  // When true, the next menu start opens the level selection (or the garage);
  // the menu clears it once used. Survives scene loads.
  static inline bool& EndingBool = flow::EndingBool;
  platform::AudioSource* backgrndMusic = nullptr;
  // The result screen of the current "Ending" scene; reads null once its scene is gone.
  static platform::Handle<endScreen> instance;

  void onStart() override;
  // Shows the quit panel while Escape is held.
  void onUpdate() override;

  // The result panel, 5 s after the start.
  void func();
  // kSkipCost coins for the next level, at levels 1 ... kLastSkippableLevel; then "Menu" on the level selection.
  void SkipBtn();
  void RestartBtn();
  void MenuBtn();
  // Opens the rating link through the platform's URL opener.
  void rateus();
};
