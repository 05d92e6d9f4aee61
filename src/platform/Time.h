#pragma once

#include <cstdint>

namespace platform {

// The frame clock. Game time is scaled by timeScale (1 normal, 0.001 pause);
// unscaled time is real (or, headless, fixed) frame time.
struct Time {
  double time = 0;          // game time at the start of this frame (scaled)
  double unscaledTime = 0;  // sum of unscaled frame durations
  double fixedTime = 0;     // game time of the last fixed step
  float deltaTime = 0;      // this frame's scaled duration
  float unscaledDeltaTime = 0;
  float timeScale = 1;
  float fixedDeltaTime = 0.02f;       // one fixed (physics) step of game time
  float maximumDeltaTime = 1.0f / 3;  // a stalled frame counts as at most this much game time
  std::uint64_t frameCount = 0;
  bool inFixedStep = false;

  // The duration to integrate with: the fixed step inside fixed steps, the
  // frame's scaled duration elsewhere.
  float delta() const { return inFixedStep ? fixedDeltaTime : deltaTime; }
  float now() const { return static_cast<float>(inFixedStep ? fixedTime : time); }
};

// Delayed calls and routine waits count as due this close before their time:
// frame durations arrive as floats, and ten frames of 0.03f add up to
// 0.29999999 s, which must still run a call due at 0.3 s in the tenth frame.
// A microsecond is far below any frame, so nothing runs a frame early.
inline constexpr double kDueTolerance = 1e-6;

}  // namespace platform
