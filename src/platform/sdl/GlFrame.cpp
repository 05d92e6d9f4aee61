#include "platform/sdl/GlFrame.h"

#include <algorithm>
#include <glm/gtc/matrix_access.hpp>

namespace platform {

// The sphere in clip space against the view's six planes.
bool sphereVisible(const Mat4& vp, Vec3 center, float radius) {
  const glm::vec4 rows[4] = {glm::row(vp, 0), glm::row(vp, 1), glm::row(vp, 2), glm::row(vp, 3)};
  const glm::vec4 planes[6] = {rows[3] + rows[0], rows[3] - rows[0], rows[3] + rows[1],
                               rows[3] - rows[1], rows[3] + rows[2], rows[3] - rows[2]};
  for (const auto& p : planes) {
    const float len = glm::length(Vec3(p));
    if (len <= 0) continue;
    if ((glm::dot(Vec3(p), center) + p.w) / len < -radius) return false;
  }
  return true;
}

float maxScale(const Mat4& m) {
  return std::max({glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))});
}

float pixelRadius(const GlFrame& frame, Vec3 center, float radius) {
  const float distance = glm::length(center - frame.view.cameraPosition);
  if (!(distance > radius)) return 1e30f;
  // The projection's y scale is 1 / tan(half the field of view).
  return radius / distance * std::abs(frame.view.projection[1][1]) * frame.screenHeight * 0.5f;
}

}  // namespace platform
