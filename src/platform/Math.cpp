#include "platform/Math.h"

#include <algorithm>
#include <cmath>

namespace platform {

Quat quatFromEuler(const Vec3& degrees) {
  const Vec3 r = glm::radians(degrees);
  return glm::angleAxis(r.y, kUp) * glm::angleAxis(r.x, kRight) * glm::angleAxis(r.z, kForward);
}

namespace {
float wrap360(float deg) {
  float w = std::fmod(deg, 360.0f);
  if (w < 0) w += 360.0f;
  if (w >= 360.0f) w -= 360.0f;
  return w;
}
}  // namespace

Vec3 eulerFromQuat(const Quat& qIn) {
  // Rotation matrix of q = Ry(yaw) * Rx(pitch) * Rz(roll); m[col][row].
  const Quat q = glm::normalize(qIn);
  const glm::mat3 m = glm::mat3_cast(q);
  // Row 1 is (cos pitch sin roll, cos pitch cos roll, -sin pitch). atan2 keeps
  // the tilt accurate right up to vertical, where asin loses it.
  const float sinPitch = -m[2][1];
  const float cosPitch = std::hypot(m[0][1], m[1][1]);
  const float pitch = std::atan2(sinPitch, cosPitch);
  // Heading from where forward points; straight up or down (gimbal lock),
  // from where right points, which folds the roll into the heading.
  const float yaw = cosPitch > 1e-6f ? std::atan2(m[2][0], m[2][2]) : std::atan2(-m[0][2], m[0][0]);
  // Roll is what is left once heading and tilt are undone. Taken this way it
  // also absorbs the heading's imprecision near vertical, so the three angles
  // always rebuild the same rotation.
  const Vec3 right = glm::angleAxis(-pitch, kRight) * glm::angleAxis(-yaw, kUp) * q * kRight;
  const float roll = std::atan2(right.y, right.x);
  return {wrap360(glm::degrees(pitch)), wrap360(glm::degrees(yaw)), wrap360(glm::degrees(roll))};
}

Quat lookRotation(const Vec3& forward, const Vec3& up) {
  const float len = glm::length(forward);
  if (len < 1e-6f) return Quat(1, 0, 0, 0);
  const Vec3 f = forward / len;
  Vec3 r = glm::cross(up, f);
  if (glm::length(r) < 1e-6f) r = glm::cross(std::abs(f.y) < 0.9f ? kUp : kForward, f);
  r = glm::normalize(r);
  const Vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns: where x, y and z go
  return glm::normalize(glm::quat_cast(m));
}

float moveTowards(float current, float target, float maxDelta) {
  if (std::abs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

float clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace platform
