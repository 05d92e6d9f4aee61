#include "platform/sdl/FrameClock.h"

#include <algorithm>

namespace platform {

float FrameClock::tick(double now, float fixedDeltaTime, float timeScale) {
  if (!started_) {
    started_ = true;
    last_ = now;
    return 0;
  }
  double dt = now - last_;
  last_ = now;
  if (!(dt > 0)) return 0;  // a clock that stood still or went back
  dt = std::min(dt, static_cast<double>(maxFrameDelta));
  // Game time is the real time scaled; keep it within the step budget.
  if (timeScale > 0 && fixedDeltaTime > 0 && maxStepsPerFrame > 0)
    dt = std::min(dt, static_cast<double>(maxStepsPerFrame) * fixedDeltaTime / timeScale);
  return static_cast<float>(dt);
}

}  // namespace platform
