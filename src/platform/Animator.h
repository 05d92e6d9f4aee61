#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Math.h"

namespace platform {

// Drives poses from bool parameters. Each motion belongs to one parameter and
// moves an object's local rotation and/or position between a closed pose
// (parameter false) and an open pose (parameter true) over `duration`
// seconds of scaled game time. When the parameter flips mid-motion the
// motion turns round from where it is, so a door never jumps. A disabled
// animator holds every pose where it is; parameters may still be set and are
// followed once it is enabled again.
class Animator : public Behaviour {
  OFFROAD_CLASS(Animator)

 public:
  struct Motion {
    std::string parameter;
    SceneObject* target = nullptr;  // null: the animator's own object
    bool animateRotation = true;
    Quat closedRotation{1, 0, 0, 0};
    Quat openRotation{1, 0, 0, 0};
    bool animatePosition = false;
    Vec3 closedPosition{0};
    Vec3 openPosition{0};
    float duration = 1;  // seconds from closed to open; 0 or less: at once
    float progress = 0;  // 0 closed ... 1 open
  };
  // Where a motion is.
  enum class State { Closed, Opening, Open, Closing };

  void setBool(std::string_view name, bool value);
  // False for a parameter never set.
  bool getBool(std::string_view name) const;

  // Adds a motion that turns the target's local rotation from `closed` to
  // `open`; it starts at the closed pose.
  Motion& addRotation(std::string parameter, const Quat& closed, const Quat& open, float duration,
                      SceneObject* target = nullptr);
  // The same for the local position.
  Motion& addTranslation(std::string parameter, const Vec3& closed, const Vec3& open, float duration,
                         SceneObject* target = nullptr);
  std::vector<Motion>& motions() { return motions_; }
  const std::vector<Motion>& motions() const { return motions_; }
  State state(const Motion& m) const;

  // Moves every motion on by `dt` seconds and applies its pose. onUpdate
  // calls it with the frame's scaled duration.
  void advance(float dt);

  void onUpdate() override;

 private:
  std::map<std::string, bool, std::less<>> bools_;
  std::vector<Motion> motions_;
};

}  // namespace platform
