#pragma once

#include <vector>

#include "platform/Behaviour.h"

namespace platform {
class SceneObject;
}  // namespace platform

// The language page of "Menu": one button per offered language, each passing
// its number, and a check mark on the chosen one. The choice is kept in the
// settings store ("Language"); a stored number outside the offered ones
// counts as language 0, English.
//
// The scene wires: the check marks (marks), one per offered language, in the
// order of the numbers. An unwired mark is skipped.
class LanguageChoice : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(LanguageChoice)

 public:
  std::vector<platform::SceneObject*> marks;

  // Chooses language i; a number with no mark is ignored.
  void ChooseLanguage(int i);
  // The chosen language (0 ... marks - 1).
  int chosen() const;

  // Marks the stored choice.
  void onStart() override;

 private:
  void showMark(int i);
};
