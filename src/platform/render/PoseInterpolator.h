#pragma once

#include <cstdint>
#include <unordered_map>

#include "platform/Handle.h"
#include "platform/Math.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"

namespace platform {

// Draws objects that move in fixed steps between their poses after the last
// two steps. The drawn pose trails the simulated one by up to one step, and
// in exchange moves evenly at any frame rate (a 144 Hz screen over 50 Hz
// physics would otherwise see the object stand still in most frames).
//
// Per object it keeps the pose after the latest step and the one before.
// When the step clock has moved since the object was last drawn, its current
// pose is taken as the newest step pose; when it moved without a step
// (placed by a per-frame hook, teleported) both poses jump to it, so it is
// never drawn where it has not been.
class PoseInterpolator {
 public:
  // Begins a rendered frame at the engine's time.
  void beginFrame(const Time& time);
  // The world matrix to draw `object` with, given its world matrix now.
  Mat4 drawn(const SceneObject& object, const Mat4& world);
  // Forgets objects that were not drawn in this frame.
  void endFrame();

  // 0 ... 1: how far the frame time is past the last step, in steps.
  float blend() const { return blend_; }
  std::size_t tracked() const { return records_.size(); }

 private:
  struct Pose {
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
  };
  struct Record {
    Handle<SceneObject> object;
    Pose previous, current;
    Mat4 currentWorld{1};
    double stepTime = 0;
    std::uint64_t frame = 0;
  };

  std::unordered_map<const SceneObject*, Record> records_;
  double fixedTime_ = 0;
  float fixedDt_ = 0.02f;
  float blend_ = 0;
  std::uint64_t frame_ = 0;
};

}  // namespace platform
