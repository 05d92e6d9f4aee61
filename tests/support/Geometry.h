#pragma once

// Comparisons of points, directions and headings for the tests.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/Math.h"

namespace testsupport {

// Heading of a rotation about +y, degrees in (-180, 180].
inline float headingOf(const platform::Quat& q) {
  const platform::Vec3 f = q * platform::kForward;
  return glm::degrees(std::atan2(f.x, f.z));
}

// Each coordinate of `got` within `tol` of `want`; `what` names the check.
inline void expectNear(const platform::Vec3& got, const platform::Vec3& want, float tol, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

}  // namespace testsupport
