#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <numbers>

namespace platform {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// World axes: +x right, +y up, +z forward.
inline constexpr Vec3 kRight{1, 0, 0};
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kForward{0, 0, 1};

// A half turn and a whole turn in radians.
inline constexpr float kPi = std::numbers::pi_v<float>;
inline constexpr float kTwoPi = 2 * kPi;

// Rotation from Euler angles in degrees: roll about z first, then tilt about
// x, then heading about y (so heading is always about world up).
Quat quatFromEuler(const Vec3& degrees);
// The inverse of quatFromEuler, each angle in [0, 360).
Vec3 eulerFromQuat(const Quat& q);
// Rotation that turns +z to `forward` with `up` as the up hint.
Quat lookRotation(const Vec3& forward, const Vec3& up = kUp);

float moveTowards(float current, float target, float maxDelta);
float clamp01(float v);

}  // namespace platform
