// What the game plays, captured by OpenAL Soft's wave writer (which mixes in
// real time): the engine loop's note rises with its pitch, and while the
// engine's audio is paused the output is silent.

#include <chrono>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "../EngineFixture.h"
#include "OpenAlChild.h"
#include "WaveFile.h"
#include "content/Sounds.h"
#include "platform/AudioSource.h"
#include "platform/openal/SoundOutput.h"

namespace openaltest {
namespace {

using Clock = std::chrono::steady_clock;

class SoundCaptureTest : public enginetest::EngineFixture {
 protected:
  ScratchDir scratch;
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
// then 0.6 s with the audio paused, then 0.4 s unpaused.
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
  const std::vector<Phase> phases = {{1.0, 0.5f, false}, {2.0, 1.5f, false}, {2.6, 1.5f, true}, {3.0, 1.5f, false}};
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
  // The writer wrote in real time up to the close.
  ASSERT_GE(wave.seconds(), end - 0.15) << "the file holds " << wave.seconds() << " s of a " << end << " s run";

  // Stretches well inside each phase: the mixer applies a change within a
  // block or two (about 25 ms each), and the frames are 10-20 ms apart.
  const auto stretch = [&](std::size_t phase, double lead, double tail) {
    const double to = phase + 1 < began.size() ? began[phase + 1] : end;
    return wave.slice(began[phase] + lead, to - tail);
  };
  const std::vector<float> slow = stretch(0, 0.25, 0.1);
  const std::vector<float> fast = stretch(1, 0.25, 0.1);
  const std::vector<float> paused = stretch(2, 0.2, 0.05);
  const std::vector<float> resumed = stretch(3, 0.15, 0.05);
  ASSERT_GT(slow.size(), static_cast<std::size_t>(wave.rate / 4));
  ASSERT_GT(fast.size(), static_cast<std::size_t>(wave.rate / 4));
  ASSERT_GT(paused.size(), static_cast<std::size_t>(wave.rate / 5));
  ASSERT_GT(resumed.size(), static_cast<std::size_t>(wave.rate / 10));

  // The engine's fundamental is far below 1 kHz: a quarter of the rate is plenty.
  const auto noteOf = [&](const std::vector<float>& stretch) {
    return dominantHz(downsample(stretch, 4), wave.rate / 4, 15, 200);
  };
  const double slowHz = noteOf(slow);
  const double fastHz = noteOf(fast);
  const double resumedHz = noteOf(resumed);
  std::cout << "measured: dominant " << slowHz << " Hz at pitch 0.5, " << fastHz << " Hz at pitch 1.5, " << resumedHz
            << " Hz resumed; RMS " << rms(slow) << " / " << rms(fast) << " / paused " << rms(paused) << " / resumed "
            << rms(resumed) << "\n";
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
}  // namespace openaltest
