#include "content/Sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "content/SoundSynth.h"
#include "platform/AudioSource.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"

namespace content {
namespace {

using namespace synth;

constexpr float kPeak = 0.85f;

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
constexpr double kBeat = 60.0 / 96.0;
constexpr double kEighth = kBeat / 2;
constexpr double kBar = 4 * kBeat;
constexpr double kChords[4][3] = {
    {261.63, 329.63, 392.00}, {220.00, 261.63, 329.63}, {174.61, 220.00, 261.63}, {196.00, 246.94, 293.66}};
constexpr int kPluckOrder[8] = {0, 1, 2, 1, 0, 2, 1, 2};

// Adds bar `bar` (0 ... 3) of the music to `s`.
void addMusicBar(std::vector<float>& s, int bar) {
  const double* chord = kChords[bar % 4];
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
    const double hz = chord[kPluckOrder[nowEighth % 8]] * 2.0;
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

std::vector<float> backgroundMusic() {
  std::vector<float> s = silence(8 * kBar);
  // The second time round repeats the first four bars sample for sample.
  for (int bar = 0; bar < 4; ++bar) addMusicBar(s, bar);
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
