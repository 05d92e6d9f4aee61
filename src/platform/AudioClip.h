#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

// A sound: mono float samples (-1 ... 1) at a sample rate. Clips are made in
// code and shared by the sources that play them.
struct AudioClip {
  std::string name;
  int sampleRate = 44100;      // samples per second
  std::vector<float> samples;  // mono

  AudioClip() = default;
  AudioClip(std::string clipName, int rate, std::vector<float> data)
      : name(std::move(clipName)), sampleRate(rate), samples(std::move(data)) {}

  // Seconds; 0 for an empty clip or a rate that is not above 0.
  double duration() const;
  // The sound `seconds` into the clip, between neighbouring samples linearly;
  // 0 outside the clip.
  float sampleAt(double seconds) const;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace platform
