#pragma once

#include "platform/Behaviour.h"
#include "platform/Engine.h"

// The mission rules as the level controller sees them: the timeout loss
// (Pause::Lose) asks whether the rules have decided the level before it
// records a loss of its own. Player derives from it and hands it the flag
// its decision sets, so the controller needs nothing of the rules' class.
class MissionRules : public platform::Behaviour {
 public:
  explicit MissionRules(const bool& decidedFlag) : decided_(decidedFlag) {}

  // Whether the level has been decided (a later finish, bounds or health drop does nothing).
  bool decided() const { return decided_; }

  // Whether any live mission rules of `engine`'s scene have decided the level.
  static bool decidedIn(const platform::Engine& engine) {
    bool any = false;
    engine.forEachLive<MissionRules>([&](const MissionRules& rules) { any = any || rules.decided(); });
    return any;
  }

 private:
  const bool& decided_;
};
