#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "platform/Engine.h"

namespace testsupport {

// Runs frames, a millisecond apart in wall time, until `done` holds or
// `maxFrames` ran; returns how many ran, or -1 when `done` never held. For
// work that completes on another thread (a download).
inline int framesUntil(platform::Engine& engine, const std::function<bool()>& done, int maxFrames = 5000,
                       float dt = 1.0f / 60) {
  for (int n = 0; n < maxFrames; ++n) {
    if (done()) return n;
    engine.frame(dt);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done() ? maxFrames : -1;
}

}  // namespace testsupport
