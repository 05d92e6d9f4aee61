/*
 * Reads a clip by time, in seconds, from its sample array.
 */
#include "platform/AudioClip.h"

#include <cmath>

namespace platform {

double AudioClip::duration() const {
  if (sampleRate <= 0) return 0;
  return static_cast<double>(samples.size()) / sampleRate;
}

float AudioClip::sampleAt(double seconds) const {
  // Written as a negated test so that NaN is also refused.
  if (sampleRate <= 0 || samples.empty() || !(seconds >= 0)) return 0;
  const double at = seconds * sampleRate;
  const auto i = static_cast<std::size_t>(std::floor(at));
  if (i >= samples.size()) return 0;
  // After the last sample the sound slopes to 0.
  const float next = i + 1 < samples.size() ? samples[i + 1] : 0.0f;
  const float f = static_cast<float>(at - static_cast<double>(i));
  return samples[i] + (next - samples[i]) * f;
}

}  // namespace platform
