#pragma once

// The pieces the game's sounds are synthesised from: deterministic noise,
// sines by rotation, exponential decays, a low-pass and struck tones, all at
// kSoundRate. The per-sample ones are inline: the clips call them millions
// of times at start.

#include <cmath>
#include <cstdint>
#include <vector>

#include "content/Sounds.h"

namespace content::synth {

inline constexpr double kTwoPi = 6.283185307179586;
// Deterministic noise, so every run makes the same clips.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed) {}
  // -1 ... 1
  float next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<float>(state_ >> 8) / 8388608.0f - 1.0f;
  }

 private:
  std::uint32_t state_;
};

// `seconds` of silence at kSoundRate.
std::vector<float> silence(double seconds);

inline double timeOf(std::size_t i) {
  return static_cast<double>(i) / kSoundRate;
}

// A sine wave by rotation: every step turns (cos, sin) by a fixed angle, a
// few multiplications per sample instead of a call to sin. In double
// precision the drift over a whole clip stays far below a float's step.
class Oscillator {
 public:
  Oscillator() = default;
  // `hz` cycles a second, starting at `phase` radians.
  Oscillator(double hz, double phase) { reset(hz, phase); }
  void reset(double hz, double phase) {
    c_ = std::cos(phase);
    s_ = std::sin(phase);
    const double step = kTwoPi * hz / kSoundRate;
    dc_ = std::cos(step);
    ds_ = std::sin(step);
  }
  double sin() const { return s_; }
  double cos() const { return c_; }
  // On to the next sample.
  void step() {
    const double c = c_ * dc_ - s_ * ds_;
    s_ = s_ * dc_ + c_ * ds_;
    c_ = c;
  }

 private:
  double c_ = 1, s_ = 0, dc_ = 1, ds_ = 0;
};

// exp(-rate * t) by a running product, one multiplication per sample.
class Decay {
 public:
  Decay() = default;
  // `perSecond` is the rate; the value starts at exp(-perSecond * t0).
  Decay(double perSecond, double t0) { reset(perSecond, t0); }
  void reset(double perSecond, double t0) {
    value_ = std::exp(-perSecond * t0);
    factor_ = std::exp(-perSecond / kSoundRate);
  }
  double value() const { return value_; }
  void step() { value_ *= factor_; }

 private:
  double value_ = 1, factor_ = 1;
};

// sin(n x) for n = 1 ... count from sin x and cos x, by the recurrence
// sin((n + 1) x) = 2 cos x sin(n x) - sin((n - 1) x); out[0] is sin x.
inline void multipleSines(double sinX, double cosX, int count, double* out) {
  double previous = 0, current = sinX;
  for (int n = 0; n < count; ++n) {
    out[n] = current;
    const double next = 2 * cosX * current - previous;
    previous = current;
    current = next;
  }
}

// min(1, x / length), dividing only on the ramp itself.
inline double ramp(double x, double length) {
  return x < length ? x / length : 1.0;
}

// One-pole low-pass over the whole buffer.
void lowPass(std::vector<float>& s, double cutoffHz);

// Adds a decaying sine (a struck tone) starting at `start` seconds.
void addBell(std::vector<float>& s, double start, double hz, double amplitude, double decayPerSecond);

}  // namespace content::synth
