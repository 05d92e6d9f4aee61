#include "content/Sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/AudioSource.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"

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
void multipleSines(double sinX, double cosX, int count, double* out) {
  double previous = 0, current = sinX;
  for (int n = 0; n < count; ++n) {
    out[n] = current;
    const double next = 2 * cosX * current - previous;
    previous = current;
    current = next;
  }
}

// min(1, x / length), dividing only on the ramp itself.
double ramp(double x, double length) {
  return x < length ? x / length : 1.0;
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

// Engine: whole cycles of the fundamental and of every partial in exactly one
// second, so the loop point is seamless.
std::vector<float> engineLoop() {
  std::vector<float> s = silence(1.0);
  Noise noise(11);
  // Rumble: partials at whole hertz with fixed random phases (periodic in 1 s).
  std::vector<Oscillator> rumble;
  for (int hz = 20; hz <= 140; hz += 3) rumble.emplace_back(hz, kTwoPi * (noise.next() * 0.5 + 0.5));
  // The harmonics sin(n (2 pi f t + 0.3)) all come from one rotation.
  Oscillator note(kEngineLoopHz, 0.3);
  // The firing pulses make the note lumpy: 11 beats a second.
  Oscillator pulses(11.0, 0);
  for (std::size_t i = 0; i < s.size(); ++i) {
    double harmonic[8];
    multipleSines(note.sin(), note.cos(), 8, harmonic);
    double v = 0;
    for (int n = 1; n <= 8; ++n) v += harmonic[n - 1] / (n * (n == 1 ? 0.6 : 1.0));
    v *= 0.85 + 0.15 * pulses.sin();
    double sum = 0;
    for (Oscillator& partial : rumble) {
      sum += partial.sin();
      partial.step();
    }
    s[i] = static_cast<float>(v + 0.02 * sum);
    note.step();
    pulses.step();
  }
  return s;
}

std::vector<float> engineStart() {
  std::vector<float> s = silence(1.6);
  Noise noise(23);
  Oscillator pulses(8.0, 0);
  Oscillator whine(180.0, 0);
  // The starter's 30 Hz turn, one step ahead: its phase moves before it sounds.
  Oscillator crank(30.0, kTwoPi * 30.0 / kSoundRate);
  Decay revs;
  bool caught = false;
  double phase = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = timeOf(i);
    double v = 0;
    if (t < 0.7) {
      // Starter motor: a whine with compression pulses, 8 a second.
      const double pulse = 0.5 + 0.5 * pulses.sin();
      v = 0.35 * pulse * whine.sin() + 0.25 * pulse * noise.next();
      v += 0.3 * pulse * crank.sin();
      phase += kTwoPi * 30.0 / kSoundRate;
      pulses.step();
      whine.step();
      crank.step();
    } else {
      // Catches: revs up to 95 Hz and settles back to the idle note.
      const double u = t - 0.7;
      if (!caught) revs.reset(3.0, u);
      caught = true;
      const double hz = kEngineLoopHz + 40.0 * revs.value() * std::min(1.0, u / 0.12);
      revs.step();
      phase += kTwoPi * hz / kSoundRate;
      double harmonic[6];
      multipleSines(std::sin(phase), std::cos(phase), 6, harmonic);
      for (int n = 1; n <= 6; ++n) v += harmonic[n - 1] / n;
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
  Oscillator sweep(1.0, 0);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = timeOf(i);
    const double phase = kTwoPi * 800.0 * t + 150.0 * (1.0 - sweep.cos());
    double harmonic[5];
    multipleSines(std::sin(phase), std::cos(phase), 5, harmonic);
    s[i] = static_cast<float>(harmonic[0] + 0.3 * harmonic[2] + 0.12 * harmonic[4]);
    sweep.step();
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
  constexpr double kEighth = kBeat / 2;
  constexpr double kBar = 4 * kBeat;
  std::vector<float> s = silence(8 * kBar);
  const double chords[4][3] = {
      {261.63, 329.63, 392.00}, {220.00, 261.63, 329.63}, {174.61, 220.00, 261.63}, {196.00, 246.94, 293.66}};
  const int order[8] = {0, 1, 2, 1, 0, 2, 1, 2};
  // The second time round repeats the first four bars sample for sample.
  for (int bar = 0; bar < 4; ++bar) {
    const double* chord = chords[bar % 4];
    const double barStart = bar * kBar;
    const auto first = static_cast<std::size_t>(barStart * kSoundRate);
    const auto last = std::min(s.size(), static_cast<std::size_t>((barStart + kBar) * kSoundRate));
    const double t0 = timeOf(first) - barStart;
    // Pad: fades in and out within the bar.
    Oscillator padEnv(3.14159 / kBar / kTwoPi, 3.14159 * t0 / kBar);
    Oscillator pad[3];
    for (int n = 0; n < 3; ++n) pad[n].reset(chord[n], kTwoPi * chord[n] * t0);
    // Bass: the root an octave down, on every beat.
    Oscillator bass(chord[0] / 2.0, kTwoPi * chord[0] / 2.0 * t0);
    Decay bassDecay;
    int beat = -1;
    // Plucks: up and down the chord on eighth notes.
    Oscillator pluck;
    Decay pluckDecay;
    int eighth = -1;
    for (std::size_t i = first; i < last; ++i) {
      const double t = timeOf(i) - barStart;
      double v = 0;
      for (Oscillator& tone : pad) {
        v += 0.12 * padEnv.sin() * tone.sin();
        tone.step();
      }
      padEnv.step();

      // The beat is the largest whole number of beats not after t; t minus
      // those beats is exact, as fmod would give it.
      while (t >= (beat + 1) * kBeat) {
        ++beat;
        bassDecay.reset(1 / 0.25, t - beat * kBeat);
      }
      const double beatT = t - beat * kBeat;
      v += 0.25 * bassDecay.value() * ramp(beatT, 0.01) * bass.sin();
      bass.step();
      bassDecay.step();

      const int nowEighth = static_cast<int>(t / kEighth);
      const double pluckT = t - nowEighth * kEighth;
      const double hz = chord[order[nowEighth % 8]] * 2.0;
      if (nowEighth != eighth) {
        eighth = nowEighth;
        pluck.reset(hz, kTwoPi * hz * pluckT);
        pluckDecay.reset(1 / 0.12, pluckT);
      }
      v += 0.1 * pluckDecay.value() * ramp(pluckT, 0.003) * pluck.sin();
      pluck.step();
      pluckDecay.step();
      // Every note falls silent in the bar's last 20 ms, so bars join cleanly.
      v *= ramp(kBar - t, 0.02);
      s[i] += static_cast<float>(v);
    }
  }
  const auto half = static_cast<std::ptrdiff_t>(s.size() / 2);
  std::copy(s.begin(), s.begin() + half, s.begin() + half);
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

platform::AudioSource& addBackgroundMusic(platform::Scene& scene, const SoundBank& sounds, float volume) {
  auto& source = scene.create("backgrndMusic").add<platform::AudioSource>();
  source.clip = sounds.backgroundMusic;
  source.loop = true;
  source.playOnAwake = true;
  source.volume = volume;
  return source;
}

}  // namespace content
