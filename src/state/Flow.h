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

// Why a level run was lost; None for a win.
enum class LossReason { None, TimeUp, OffCourse, TooManyHits };

// What the result screen tells about the last level run, beside winlose.
struct RunResult {
  int level = 0;       // the level the run was on
  int hundredths = 0;  // game time from the level's first frame to the finish (a win)
  int stars = 0;       // earned by a win: 1 ... 3
  bool newBest = false;
  LossReason reason = LossReason::None;
};

// Written with winlose: by the mission rules on a win or a loss they decide,
// and by the level controller's timeout loss when the rules decided nothing.
inline RunResult lastRun{};

}  // namespace flow
