#pragma once

// State of the game's flow that outlives a scene load (besides the settings store).
namespace flow {

// Set by the result screen before it returns to "Menu" through its restart or
// skip buttons; the next main-menu start consumes it and opens the level
// screen (or the garage) instead of the main menu page.
inline bool EndingBool = false;

}  // namespace flow
