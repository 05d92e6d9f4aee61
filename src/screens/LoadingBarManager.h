#pragma once

#include "platform/Behaviour.h"
#include "platform/Routine.h"

namespace platform {
class Image;
class Text;
}  // namespace platform

// Animates a fill image and a percentage text from empty to full. Each time
// it is enabled it starts again from empty, so it suits any loading panel.
class LoadingBarManager : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(LoadingBarManager)

 public:
  platform::Image* fillImage = nullptr;  // the bar; its fill amount runs 0 ... 1
  float fillSpeed = 1;                   // units per second of scaled game time
  float maxValue = 100;                  // the value at which the bar is full
  platform::Text* Percentage = nullptr;  // "37%"

  // The routine that fills the bar, one step a frame.
  platform::Routine AnimateLoadingBar();
  // For panels that report real progress: clamps to 0 ... maxValue.
  void SetProgress(float progress);

  float currentValueForTests() const { return currentValue; }

  void onEnable() override;

 private:
  float currentValue = 0;
  // The running animation: a new enabling replaces it, so a bar that is
  // disabled and enabled again never runs two animations at once.
  platform::RoutineHandle animation_;
};
