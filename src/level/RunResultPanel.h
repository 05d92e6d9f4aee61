#pragma once

#include <array>

#include "platform/Behaviour.h"

namespace platform {
class SceneObject;
class Text;
}  // namespace platform

// The result screen's account of the last level run (flow::lastRun), beside
// endScreen in "Ending": on the win page the time taken (RunTimeTxt,
// "mm:ss.cc"), the level number, the stars earned (Star[0] ... Star[2], the
// earned ones active) and the "NEW BEST" badge; on the loss page the level
// number and the reason (ReasonTxt) with a line on what happened.
//
// The scene wires every field; an unwired one is skipped. The texts are set
// at the start, under the loading panel, so the pages show them when they open.
class RunResultPanel : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(RunResultPanel)

 public:
  platform::Text* RunTimeTxt = nullptr;
  platform::Text* WinLevelTxt = nullptr;
  std::array<platform::SceneObject*, 3> Star{};
  platform::SceneObject* NewBest = nullptr;
  platform::Text* ReasonTxt = nullptr;
  platform::Text* ReasonHint = nullptr;
  platform::Text* LossLevelTxt = nullptr;

  void onStart() override;
};
