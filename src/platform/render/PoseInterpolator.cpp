#include "platform/render/PoseInterpolator.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// The rotation of a world matrix whose columns may carry scale.
Quat rotationOf(const Mat4& m) {
  glm::mat3 r(m);
  for (int i = 0; i < 3; ++i) {
    const float len = glm::length(r[i]);
    if (len > 0) r[i] /= len;
  }
  return glm::normalize(glm::quat_cast(r));
}

}  // namespace

void PoseInterpolator::beginFrame(const Time& time) {
  ++frame_;
  fixedTime_ = time.fixedTime;
  fixedDt_ = time.fixedDeltaTime > 0 ? time.fixedDeltaTime : 0.02f;
  const double past = (time.time - time.fixedTime) / fixedDt_;
  blend_ = static_cast<float>(std::clamp(past, 0.0, 1.0));
}

Mat4 PoseInterpolator::drawn(const SceneObject& object, const Mat4& world) {
  const Pose now{Vec3(world[3]), rotationOf(world)};
  auto [it, isNew] = records_.try_emplace(&object);
  Record& r = it->second;
  if (isNew || r.object.get() != &object) {
    // First seen (or a new object where a gone one was): nothing to blend from.
    r = Record{Handle<SceneObject>(const_cast<SceneObject*>(&object)), now, now, world, fixedTime_, frame_};
    return world;
  }
  r.frame = frame_;
  if (fixedTime_ > r.stepTime) {
    // One or more steps since the last draw: this pose is the newest step's.
    // After several, the pose one step back is taken on the line between.
    const double steps = std::max(1.0, std::round((fixedTime_ - r.stepTime) / fixedDt_));
    const float back = static_cast<float>(1.0 - 1.0 / steps);
    r.previous = {glm::mix(r.current.position, now.position, back), glm::slerp(r.current.rotation, now.rotation, back)};
    r.current = now;
    r.stepTime = fixedTime_;
  } else if (world != r.currentWorld) {
    // Moved between steps: drawn where it is.
    r.previous = r.current = now;
  }
  r.currentWorld = world;

  const Vec3 p = glm::mix(r.previous.position, r.current.position, blend_);
  const Quat q = glm::slerp(r.previous.rotation, r.current.rotation, blend_);
  // The object's own scale (what is left of the matrix once its rotation is
  // taken out) stays as it is now.
  const glm::mat3 rest = glm::mat3_cast(glm::conjugate(now.rotation)) * glm::mat3(world);
  Mat4 out(glm::mat3_cast(q) * rest);
  out[3] = glm::vec4(p, 1);
  return out;
}

void PoseInterpolator::endFrame() {
  for (auto it = records_.begin(); it != records_.end();)
    it = it->second.frame == frame_ ? std::next(it) : records_.erase(it);
}

}  // namespace platform
