#pragma once

namespace platform {
class Engine;
}

// What the level controller's timeout loss (Pause::Lose) asks of the mission
// rules (Player), without the rules' class: whether they have decided the
// level, and the lost result it records when they have not. Defined with the
// rules, in level/Player.cpp, as Player::winlose is theirs.
namespace decision {

// Whether any live mission rules of `engine`'s scene have decided the level.
bool decidedByRules(const platform::Engine& engine);

// Records a lost level for the result screen: Player::winlose 0.
void recordLoss();

}  // namespace decision
