/*
 * Turns a step count into transforms: play() takes over a recording and rewinds to its start, then
 * every fixed step moves one frame on and pose() places the body and its wired wheels.
 */
#include "level/GhostPlayback.h"

#include <algorithm>
#include <utility>

#include "platform/SceneObject.h"

OFFROAD_HANDLERS(GhostPlayback, )

void GhostPlayback::play(ghost::Record record) {
  record_ = std::move(record);
  step_ = 0;
  if (!record_.frames.empty()) pose(record_.frames.front());
}

void GhostPlayback::onFixedStep() {
  if (record_.frames.empty()) return;
  // Frame k holds the pose before step k: after this step comes frame k + 1.
  ++step_;
  // With three frames, steps 1, 2 and 3 show frames 1, 2 and 2.
  pose(record_.frames[std::min(step_, record_.frames.size() - 1)]);
}

void GhostPlayback::pose(const ghost::Frame& frame) {
  object().setPosition(frame.position);
  object().setRotation(frame.rotation);
  for (std::size_t i = 0; i < wheels.size(); ++i) {
    if (!wheels[i]) continue;
    wheels[i]->setLocalPosition(frame.wheels[i].position);
    wheels[i]->setLocalRotation(ghost::wheelRotation(frame.wheels[i], record_.flipped[i]));
  }
}
