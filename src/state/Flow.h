#pragma once

// State of the game's flow that outlives a scene load (besides the settings store).
namespace flow {

// Set by the result screen before it returns to "Menu" through its restart or
// skip buttons; the next main-menu start consumes it and opens the level
// screen (or the garage) instead of the main menu page.
inline bool EndingBool = false;

// The last level run's result for the result screen: 1 won, 0 lost; 0 at
// program start. Written by the mission rules and by the level controller's
// timeout loss (Player::winlose is this value).
inline int winlose = 0;

}  // namespace flow
