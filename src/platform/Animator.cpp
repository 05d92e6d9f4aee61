/*
 * Moves poses by one number per motion: the parameter picks a goal of 0 or 1, advance() steps
 * progress towards it, and the pose is blended from progress. Nothing is posed when a motion is
 * added; that waits for the next advance().
 */
#include "platform/Animator.h"

#include "platform/SceneObject.h"
#include "platform/Time.h"

namespace platform {

void Animator::setBool(std::string_view name, bool value) {
  auto it = bools_.find(name);
  if (it == bools_.end())
    bools_.emplace(std::string(name), value);
  else
    it->second = value;
}

bool Animator::getBool(std::string_view name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}

Animator::Motion& Animator::addRotation(std::string parameter, const Quat& closed, const Quat& open, float duration,
                                        SceneObject* target) {
  Motion m;
  m.parameter = std::move(parameter);
  m.target = target;
  m.closedRotation = closed;
  m.openRotation = open;
  m.duration = duration;
  motions_.push_back(std::move(m));
  // The reference holds until another motion is added, since the vector may then move its
  // elements.
  return motions_.back();
}

Animator::Motion& Animator::addTranslation(std::string parameter, const Vec3& closed, const Vec3& open, float duration,
                                           SceneObject* target) {
  Motion m;
  m.parameter = std::move(parameter);
  m.target = target;
  // Left on, the identity default rotations would overwrite the target's own.
  m.animateRotation = false;
  m.animatePosition = true;
  m.closedPosition = closed;
  m.openPosition = open;
  m.duration = duration;
  motions_.push_back(std::move(m));
  return motions_.back();
}

Animator::State Animator::state(const Motion& m) const {
  // Right after a flip, an open motion already reads as Closing, before progress has moved.
  const bool open = getBool(m.parameter);
  if (open) return m.progress >= 1 ? State::Open : State::Opening;
  return m.progress <= 0 ? State::Closed : State::Closing;
}

void Animator::advance(float dt) {
  for (Motion& m : motions_) {
    const float goal = getBool(m.parameter) ? 1.0f : 0.0f;
    // With a duration of 2 s, a 0.5 s frame steps 0.25; without a duration one step of 1 spans the
    // whole range.
    const float step = m.duration > 0 ? dt / m.duration : 1.0f;
    m.progress = moveTowards(m.progress, goal, step);
    SceneObject& o = m.target ? *m.target : object();
    if (m.animateRotation) o.setLocalRotation(glm::slerp(m.closedRotation, m.openRotation, m.progress));
    if (m.animatePosition) o.setLocalPosition(glm::mix(m.closedPosition, m.openPosition, m.progress));
  }
}

void Animator::onUpdate() {
  advance(time().deltaTime);
}

}  // namespace platform
