#include "vehicle/JSToggleScripts.h"

OFFROAD_HANDLERS(JSToggleScripts, )

void JSToggleScripts::onUpdate() {
  // Entries are told apart by position, not by behaviour: with several keys
  // down in one frame (or two entries on one key) the later entry wins.
  for (std::size_t selected = 0; selected < scriptToggles.size(); ++selected) {
    if (!input().keyDown(scriptToggles[selected].toggleKey)) continue;
    for (std::size_t i = 0; i < scriptToggles.size(); ++i)
      if (platform::Behaviour* script = scriptToggles[i].script) script->setEnabled(i == selected);
  }
}
