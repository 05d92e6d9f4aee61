// What the game plays, captured by OpenAL Soft's wave writer (which mixes in
// real time): the engine loop's note rises with its pitch, and while the
// engine's audio is paused the output is silent.

#include <chrono>
#include <cmath>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "OpenAlChild.h"
#include "WaveFile.h"
#include "content/Sounds.h"
#include "platform/AudioSource.h"
#include "platform/openal/SoundOutput.h"
#include "support/EngineFixture.h"

namespace openaltest::soundcapturetest {
namespace {

using Clock = std::chrono::steady_clock;

class SoundCaptureTest : public testsupport::EngineFixture {
 protected:
  testsupport::TestDir scratch{"openal"};
};

double secondsSince(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

std::string logText(const platform::Log& log) {
  std::string out;
  for (const auto& l : log.lines()) out += l.text + "; ";
  return out;
}

// The engine loop at pitch 0.5 (the controller's target at standstill) for a
// second, then at 1.5 (its target at a wheel speed of about 67) for a second;
// then 0.8 s with the audio paused, then 0.8 s unpaused.
TEST_F(SoundCaptureTest, TheEngineNoteRisesWithPitchAndThePausedOutputIsSilent) {
  if (!inChild()) {
    std::ofstream(scratch.path() / "alsoft.conf") << "[wave]\nfile = " << (scratch.path() / "out.wav").string() << "\n";
  }
  if (runsInChild(scratch, {{"ALSOFT_DRIVERS", "wave"}, {"ALSOFT_CONF", (scratch.path() / "alsoft.conf").string()}}))
    return;
  const std::filesystem::path wavFile = childDir() / "out.wav";

  const content::SoundBank bank = content::makeSoundBank();
  platform::AudioSource* engineSound = nullptr;
  loadNow("Drive", [&](platform::Scene& s) {
    engineSound = &s.create("Vehicle").add<platform::AudioSource>();
    engineSound->clip = bank.engineLoop;
    engineSound->loop = true;
    engineSound->pitch = 0.5f;
  });

  struct Phase {
    double until;  // seconds after the output opened
    float pitch;
    bool paused;
  };
  const std::vector<Phase> phases = {{1.0, 0.5f, false}, {2.0, 1.5f, false}, {2.8, 1.5f, true}, {3.6, 1.5f, false}};
  std::vector<double> began;  // when each phase reached the mixer, seconds after opening
  double end = 0;
  {
    platform::SoundOutput out(engine, true);
    const Clock::time_point t0 = Clock::now();  // the writer started while opening
    if (!out.opened() || out.deviceName() != "Wave File Writer")
      GTEST_SKIP() << "OpenAL's wave writer did not open here (" << logText(log) << ")";
    ASSERT_TRUE(log.contains("sound on Wave File Writer")) << logText(log);
    engineSound->play();
    Clock::time_point last = t0;
    for (std::size_t phase = 0; phase < phases.size();) {
      const bool entering = began.size() == phase;
      if (entering) {
        engineSound->pitch = phases[phase].pitch;
        engine.setAudioPaused(phases[phase].paused);
      }
      // Frames last as long as they really take, so the model keeps pace with the writer.
      const Clock::time_point now = Clock::now();
      engine.frame(std::chrono::duration<float>(now - last).count());
      last = now;
      out.update();
      if (entering) began.push_back(secondsSince(t0));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (secondsSince(t0) >= phases[phase].until) ++phase;
    }
    end = secondsSince(t0);
    ASSERT_EQ(out.outputVoices().size(), 1u);
  }  // closing the device finishes the file

  Wave wave;
  std::string why;
  ASSERT_TRUE(readWave(wavFile, wave, why)) << why;
  ASSERT_EQ(wave.channels, 2);
  ASSERT_GT(wave.rate, 0);
  ASSERT_GE(wave.seconds(), 2.5) << "the file holds " << wave.seconds() << " s of a " << end << " s run";

  // The phases are found in the sound itself, not by the clock: on a busy machine the writer
  // may fall behind real time and catch up later, which shifts where a change lands in the file.
  // Windows of 0.2 s every 0.1 s are each silent, slow (near 0.5 of the note), fast (near 1.5)
  // or in between (a change fell inside).
  enum class Kind { Silent, Slow, Fast, Other };
  constexpr double kWindow = 0.2, kHop = 0.1;
  const auto noteOf = [&](const std::vector<float>& stretch, double stepHz) {
    // The engine's fundamental is far below 1 kHz: a quarter of the rate is plenty.
    return dominantHz(downsample(stretch, 4), wave.rate / 4, 15, 200, stepHz);
  };
  std::vector<Kind> kinds;
  for (double t = 0; t + kWindow <= wave.seconds(); t += kHop) {
    const std::vector<float> w = wave.slice(t, t + kWindow);
    const double level = rms(w);
    Kind k = Kind::Other;
    if (level < 1e-4) {
      k = Kind::Silent;
    } else if (level > 0.05) {
      const double hz = noteOf(w, 1.0);
      if (std::abs(hz - content::kEngineLoopHz * 0.5) < 8) k = Kind::Slow;
      if (std::abs(hz - content::kEngineLoopHz * 1.5) < 8) k = Kind::Fast;
    }
    kinds.push_back(k);
  }
  // The longest run of `kind` starting at or after window `from`: {first window, length}.
  const auto longestRun = [&](Kind kind, std::size_t from) {
    std::size_t best = 0, bestLength = 0;
    for (std::size_t i = from; i < kinds.size();) {
      std::size_t j = i;
      while (j < kinds.size() && kinds[j] == kind) ++j;
      if (j - i > bestLength) {
        best = i;
        bestLength = j - i;
      }
      i = j == i ? i + 1 : j;
    }
    return std::pair{best, bestLength};
  };
  std::string seen;
  for (Kind k : kinds) seen += "_sfo"[static_cast<int>(k)];
  const auto slowRun = longestRun(Kind::Slow, 0);
  const auto fastRun = longestRun(Kind::Fast, slowRun.first + slowRun.second);
  const auto pausedRun = longestRun(Kind::Silent, fastRun.first + fastRun.second);
  const auto resumedRun = longestRun(Kind::Fast, pausedRun.first + pausedRun.second);
  // Each phase lasted at least 0.6 s of real time; its inner windows are clean.
  ASSERT_GE(slowRun.second, 3u) << "windows (_ silent, s slow, f fast, o other): " << seen;
  ASSERT_GE(fastRun.second, 3u) << seen;
  ASSERT_GE(pausedRun.second, 3u) << seen;
  ASSERT_GE(resumedRun.second, 3u) << seen;
  // Nothing slow after the pitch went up.
  EXPECT_EQ(seen.find('s', fastRun.first), std::string::npos) << seen;

  const auto stretchOf = [&](std::pair<std::size_t, std::size_t> run) {
    return wave.slice(run.first * kHop, (run.first + run.second - 1) * kHop + kWindow);
  };
  const std::vector<float> slow = stretchOf(slowRun);
  const std::vector<float> fast = stretchOf(fastRun);
  const std::vector<float> paused = stretchOf(pausedRun);
  const std::vector<float> resumed = stretchOf(resumedRun);
  const double slowHz = noteOf(slow, 0.25);
  const double fastHz = noteOf(fast, 0.25);
  const double resumedHz = noteOf(resumed, 0.25);
  std::cout << "measured: dominant " << slowHz << " Hz at pitch 0.5, " << fastHz << " Hz at pitch 1.5, " << resumedHz
            << " Hz resumed; RMS " << rms(slow) << " / " << rms(fast) << " / paused " << rms(paused) << " / resumed "
            << rms(resumed) << "; windows " << seen << "\n";
  EXPECT_GT(fastHz, slowHz);
  EXPECT_NEAR(slowHz, content::kEngineLoopHz * 0.5, 2.0);
  EXPECT_NEAR(fastHz, content::kEngineLoopHz * 1.5, 3.0);
  EXPECT_GT(rms(slow), 0.05);
  EXPECT_GT(rms(fast), 0.05);
  EXPECT_LT(rms(paused), 1e-4);
  // The pause held the note: it sounds again, at the same pitch, once lifted.
  EXPECT_GT(rms(resumed), 0.05);
  EXPECT_NEAR(resumedHz, content::kEngineLoopHz * 1.5, 3.0);
}

}  // namespace
}  // namespace openaltest::soundcapturetest
