#include "content/SoundSynth.h"

namespace content::synth {

std::vector<float> silence(double seconds) {
  return std::vector<float>(static_cast<std::size_t>(std::lround(seconds * kSoundRate)), 0.0f);
}

// One-pole low-pass over the whole buffer.
void lowPass(std::vector<float>& s, double cutoffHz) {
  const float a = static_cast<float>(1.0 - std::exp(-kTwoPi * cutoffHz / kSoundRate));
  float y = 0;
  for (float& v : s) {
    y += a * (v - y);
    v = y;
  }
}

// Adds a decaying sine (a struck tone) starting at `start` seconds.
void addBell(std::vector<float>& s, double start, double hz, double amplitude, double decayPerSecond) {
  const auto first = static_cast<std::size_t>(start * kSoundRate);
  Oscillator tone(hz, 0);
  Decay decay(decayPerSecond, 0);
  for (std::size_t i = first; i < s.size(); ++i) {
    const double t = timeOf(i - first);
    const double env = decay.value() * ramp(t, 0.004);
    // sin 2x = 2 sin x cos x: the octave partial from the same rotation.
    const double octave = 2 * tone.sin() * tone.cos();
    s[i] += static_cast<float>(amplitude * env * (tone.sin() + 0.35 * octave));
    tone.step();
    decay.step();
  }
}

}  // namespace content::synth
