#pragma once

// Readings over a set of wheel colliders, for the tests that drive on them.

#include <algorithm>
#include <cmath>

#include "platform/physics/Physics.h"

namespace testsupport {

// The fastest turning wheel's rate, either way round.
template <typename Wheels>
float maxAbsRpm(const Wheels& wheels) {
  float m = 0;
  for (const platform::WheelCollider* w : wheels) m = std::max(m, std::abs(w->rpm()));
  return m;
}

// The largest slip, forward or sideways, of the wheels that touch the ground.
template <typename Wheels>
float maxAbsSlip(const Wheels& wheels) {
  float m = 0;
  for (const platform::WheelCollider* w : wheels)
    if (auto hit = w->groundHit()) m = std::max({m, std::abs(hit->forwardSlip), std::abs(hit->sidewaysSlip)});
  return m;
}

}  // namespace testsupport
