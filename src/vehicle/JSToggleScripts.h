#pragma once

#include <vector>

#include "platform/Behaviour.h"
#include "platform/Input.h"

// Lets keys pick one of a set of behaviours: pressing an entry's key enables
// that entry's behaviour and disables every other entry's.
class JSToggleScripts : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(JSToggleScripts)

 public:
  // One switchable entry, filled in the scene.
  struct ScriptToggle {
    platform::Behaviour* script = nullptr;  // enabled when this entry is selected; required
    platform::Key toggleKey = platform::Key::None;
  };

  // The entries, in order; may be empty.
  std::vector<ScriptToggle> scriptToggles;

  void onUpdate() override;
};
