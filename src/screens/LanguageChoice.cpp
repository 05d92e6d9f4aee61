/*
 * Keeps the stored language number and the visible check mark in step; the number of marks sets
 * the valid range.
 */
#include "screens/LanguageChoice.h"

#include <cstddef>

#include "platform/SceneObject.h"
#include "platform/SettingsStore.h"
#include "state/Keys.h"

OFFROAD_HANDLERS(LanguageChoice, .add("ChooseLanguage", &LanguageChoice::ChooseLanguage))

int LanguageChoice::chosen() const {
  const int stored = settings().getInt(keys::Language);
  // With 3 marks, a stored 3 or -1 gives 0. The stored value itself is not corrected.
  return stored >= 0 && static_cast<std::size_t>(stored) < marks.size() ? stored : 0;
}

void LanguageChoice::ChooseLanguage(int i) {
  if (i < 0 || static_cast<std::size_t>(i) >= marks.size()) return;
  settings().setInt(keys::Language, i);
  showMark(i);
}

void LanguageChoice::onStart() {
  showMark(chosen());
}

void LanguageChoice::showMark(int i) {
  for (std::size_t j = 0; j < marks.size(); ++j)
    if (marks[j]) marks[j]->setActive(static_cast<int>(j) == i);
}
