#include "content/Sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace content {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr float kPeak = 0.85f;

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

std::vector<float> silence(double seconds) {
  return std::vector<float>(static_cast<std::size_t>(std::lround(seconds * kSoundRate)), 0.0f);
}

double timeOf(std::size_t i) {
  return static_cast<double>(i) / kSoundRate;
}

// Scales the clip so its loudest sample is at kPeak.
void normalise(std::vector<float>& s) {
  float peak = 0;
  for (float v : s) peak = std::max(peak, std::abs(v));
  if (peak <= 0) return;
  for (float& v : s) v *= kPeak / peak;
}

platform::AudioClipPtr clip(std::string name, std::vector<float> samples) {
  normalise(samples);
  return std::make_shared<const platform::AudioClip>(std::move(name), kSoundRate, std::move(samples));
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
  for (std::size_t i = first; i < s.size(); ++i) {
    const double t = timeOf(i - first);
    const double env = std::exp(-decayPerSecond * t) * std::min(1.0, t / 0.004);
    s[i] += static_cast<float>(amplitude * env * (std::sin(kTwoPi * hz * t) + 0.35 * std::sin(kTwoPi * 2.0 * hz * t)));
  }
}

// Engine: whole cycles of the fundamental and of every partial in exactly one
// second, so the loop point is seamless.
std::vector<float> engineLoop() {
  std::vector<float> s = silence(1.0);
  Noise noise(11);
  // Rumble: partials at whole hertz with fixed random phases (periodic in 1 s).
  std::vector<double> rumblePhase;
  for (int hz = 20; hz <= 140; hz += 3) rumblePhase.push_back(kTwoPi * (noise.next() * 0.5 + 0.5));
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = timeOf(i);
    const double f = kEngineLoopHz;
    double v = 0;
    for (int n = 1; n <= 8; ++n) v += std::sin(kTwoPi * n * f * t + 0.3 * n) / (n * (n == 1 ? 0.6 : 1.0));
    // The firing pulses make the note lumpy: 11 beats a second.
    v *= 0.85 + 0.15 * std::sin(kTwoPi * 11.0 * t);
    double rumble = 0;
    int k = 0;
    for (int hz = 20; hz <= 140; hz += 3, ++k) rumble += std::sin(kTwoPi * hz * t + rumblePhase[k]);
    s[i] = static_cast<float>(v + 0.02 * rumble);
  }
  return s;
}

std::vector<float> engineStart() {
  std::vector<float> s = silence(1.6);
  Noise noise(23);
  double phase = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = timeOf(i);
    double v = 0;
    if (t < 0.7) {
      // Starter motor: a whine with compression pulses, 8 a second.
      const double pulse = 0.5 + 0.5 * std::sin(kTwoPi * 8.0 * t);
      v = 0.35 * pulse * std::sin(kTwoPi * 180.0 * t) + 0.25 * pulse * noise.next();
      phase += kTwoPi * 30.0 / kSoundRate;
      v += 0.3 * pulse * std::sin(phase);
    } else {
      // Catches: revs up to 95 Hz and settles back to the idle note.
      const double u = t - 0.7;
      const double hz = kEngineLoopHz + 40.0 * std::exp(-3.0 * u) * std::min(1.0, u / 0.12);
      phase += kTwoPi * hz / kSoundRate;
      for (int n = 1; n <= 6; ++n) v += std::sin(n * phase) / n;
      v *= std::min(1.0, u / 0.05) * (1.0 - 0.6 * std::max(0.0, (u - 0.6) / 0.3));
      v += 0.05 * noise.next();
    }
    s[i] = static_cast<float>(v);
  }
  return s;
}

std::vector<float> checkpointChime() {
  std::vector<float> s = silence(0.6);
  addBell(s, 0.0, 880.0, 0.6, 7.0);
  addBell(s, 0.12, 1318.5, 0.6, 6.0);
  return s;
}

// f(t) = 800 + 150 sin(2πt): the phase after one second is a whole number of
// cycles, so the clip loops cleanly.
std::vector<float> siren() {
  std::vector<float> s = silence(1.0);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = timeOf(i);
    const double phase = kTwoPi * 800.0 * t + 150.0 * (1.0 - std::cos(kTwoPi * t));
    s[i] = static_cast<float>(std::sin(phase) + 0.3 * std::sin(3.0 * phase) + 0.12 * std::sin(5.0 * phase));
  }
  return s;
}

std::vector<float> doorOpen() {
  std::vector<float> s = silence(0.45);
  Noise noise(37);
  std::vector<float> latch = silence(0.45);
  for (std::size_t i = 0; i < latch.size(); ++i) {
    const double t = timeOf(i);
    latch[i] = static_cast<float>(noise.next() * std::exp(-t / 0.008) +
                                  0.5 * noise.next() * std::exp(-std::abs(t - 0.03) / 0.006));
  }
  double phase = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = timeOf(i);
    // The hinge: a soft rising creak after the latch lets go.
    const double creak = t < 0.06 ? 0.0 : std::sin(std::min(1.0, (t - 0.06) / 0.39) * 3.14159);
    phase += kTwoPi * (320.0 + 260.0 * t) / kSoundRate;
    s[i] = latch[i] * 0.8f +
           static_cast<float>(0.18 * creak * std::sin(phase) * (0.7 + 0.3 * std::sin(kTwoPi * 23.0 * t)));
  }
  return s;
}

std::vector<float> doorClose() {
  std::vector<float> s = silence(0.3);
  Noise noise(41);
  std::vector<float> burst = silence(0.3);
  for (float& v : burst) v = noise.next();
  lowPass(burst, 900.0);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = timeOf(i);
    const double thud = std::sin(kTwoPi * 70.0 * t) * std::exp(-t / 0.05);
    s[i] = static_cast<float>(thud + 1.5 * burst[i] * std::exp(-t / 0.02));
  }
  return s;
}

// C, A minor, F, G, twice: a soft pad, a bass note per beat and plucked
// eighth notes, every note decaying inside its own bar so the loop is seamless.
std::vector<float> backgroundMusic() {
  constexpr double kBeat = 60.0 / 96.0;
  constexpr double kBar = 4 * kBeat;
  std::vector<float> s = silence(8 * kBar);
  const double chords[4][3] = {
      {261.63, 329.63, 392.00}, {220.00, 261.63, 329.63}, {174.61, 220.00, 261.63}, {196.00, 246.94, 293.66}};
  for (int bar = 0; bar < 8; ++bar) {
    const double* chord = chords[bar % 4];
    const double barStart = bar * kBar;
    const auto first = static_cast<std::size_t>(barStart * kSoundRate);
    const auto last = std::min(s.size(), static_cast<std::size_t>((barStart + kBar) * kSoundRate));
    for (std::size_t i = first; i < last; ++i) {
      const double t = timeOf(i) - barStart;
      // Pad: fades in and out within the bar.
      const double padEnv = std::sin(3.14159 * t / kBar);
      double v = 0;
      for (int n = 0; n < 3; ++n) v += 0.12 * padEnv * std::sin(kTwoPi * chord[n] * t);
      // Bass: the root an octave down, on every beat.
      const double beatT = std::fmod(t, kBeat);
      v += 0.25 * std::exp(-beatT / 0.25) * std::min(1.0, beatT / 0.01) * std::sin(kTwoPi * chord[0] / 2.0 * t);
      // Plucks: up and down the chord on eighth notes.
      const int eighth = static_cast<int>(t / (kBeat / 2));
      const double pluckT = t - eighth * (kBeat / 2);
      const int order[8] = {0, 1, 2, 1, 0, 2, 1, 2};
      const double hz = chord[order[eighth % 8]] * 2.0;
      v += 0.1 * std::exp(-pluckT / 0.12) * std::min(1.0, pluckT / 0.003) * std::sin(kTwoPi * hz * pluckT);
      // Every note falls silent in the bar's last 20 ms, so bars join cleanly.
      v *= std::min(1.0, (kBar - t) / 0.02);
      s[i] += static_cast<float>(v);
    }
  }
  return s;
}

std::vector<float> buttonClick() {
  std::vector<float> s = silence(0.04);
  Noise noise(53);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = timeOf(i);
    s[i] = static_cast<float>(std::exp(-t / 0.006) * (std::sin(kTwoPi * 2100.0 * t) + 0.3 * noise.next()));
  }
  return s;
}

}  // namespace

SoundBank makeSoundBank() {
  SoundBank bank;
  bank.engineLoop = clip("engine loop", engineLoop());
  bank.engineStart = clip("engine start", engineStart());
  bank.checkpointChime = clip("checkpoint chime", checkpointChime());
  bank.siren = clip("siren", siren());
  bank.doorOpen = clip("door open", doorOpen());
  bank.doorClose = clip("door close", doorClose());
  bank.backgroundMusic = clip("background music", backgroundMusic());
  bank.buttonClick = clip("button click", buttonClick());
  return bank;
}

}  // namespace content
