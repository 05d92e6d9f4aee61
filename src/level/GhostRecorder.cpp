/*
 * Samples one frame per fixed step, with the wheels' world poses converted to the body's frame,
 * and passes the last spin to wheelAngles() so that the roll runs on across frames.
 */
#include "level/GhostRecorder.h"

#include "platform/SceneObject.h"

OFFROAD_HANDLERS(GhostRecorder, )

void GhostRecorder::onFixedStep() {
  if (stopped_ || record_.frames.size() >= ghost::kMaxFrames) return;
  record_.vehicle = vehicle;
  const platform::SceneObject& body = object();
  ghost::Frame frame;
  frame.position = body.position();
  frame.rotation = body.rotation();
  const platform::Quat toBody = glm::inverse(frame.rotation);
  for (std::size_t i = 0; i < wheels.size(); ++i) {
    ghost::WheelPose& wheel = frame.wheels[i];
    const float previousSpin = record_.frames.empty() ? 0.0f : record_.frames.back().wheels[i].spin;
    if (!wheels[i]) {
      // An unwired wheel repeats its last pose; in the first frame it keeps the default.
      if (!record_.frames.empty()) wheel = record_.frames.back().wheels[i];
      continue;
    }
    wheel.position = toBody * (wheels[i]->position() - frame.position);
    bool flipped = false;
    ghost::wheelAngles(toBody * wheels[i]->rotation(), previousSpin, wheel, flipped);
    record_.flipped[i] = flipped;
  }
  record_.frames.push_back(frame);
}
