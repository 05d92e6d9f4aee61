// The procedural sound bank: every clip is usable, loops join cleanly, the
// engine note sits where the pitch control expects it, and runs repeat.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "content/Sounds.h"

namespace {

using content::SoundBank;
using platform::AudioClipPtr;

struct ClipCase {
  const char* name;
  AudioClipPtr SoundBank::*clip;
  double seconds;
  bool loops;
};
void PrintTo(const ClipCase& c, std::ostream* os) {
  *os << c.name;
}

const ClipCase kClips[] = {
    {"engineLoop", &SoundBank::engineLoop, 1.0, true},
    {"engineStart", &SoundBank::engineStart, 1.6, false},
    {"checkpointChime", &SoundBank::checkpointChime, 0.6, false},
    {"siren", &SoundBank::siren, 1.0, true},
    {"doorOpen", &SoundBank::doorOpen, 0.45, false},
    {"doorClose", &SoundBank::doorClose, 0.3, false},
    {"backgroundMusic", &SoundBank::backgroundMusic, 20.0, true},
    {"buttonClick", &SoundBank::buttonClick, 0.04, false},
};

const SoundBank& bank() {
  static const SoundBank b = content::makeSoundBank();
  return b;
}

class ClipTest : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ClipTest, IsAudibleWithinRangeAndOfItsLength) {
  const AudioClipPtr& clip = bank().*GetParam().clip;
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->sampleRate, content::kSoundRate);
  EXPECT_NEAR(clip->duration(), GetParam().seconds, 1.0 / content::kSoundRate);
  float peak = 0;
  double sum = 0;
  for (float v : clip->samples) {
    ASSERT_TRUE(std::isfinite(v));
    peak = std::max(peak, std::abs(v));
    sum += v;
  }
  EXPECT_NEAR(peak, 0.85f, 1e-4f);
  // No lasting offset, which would thump when the clip starts and stops.
  EXPECT_LT(std::abs(sum / clip->samples.size()), 0.05);
}

TEST(SoundBankTest, LoopingClipsJoinWithoutAClick) {
  for (const ClipCase& c : kClips) {
    if (!c.loops) continue;
    const auto& s = (bank().*c.clip)->samples;
    // The largest step between neighbours in the clip's first and last 10 ms.
    const std::size_t edge = content::kSoundRate / 100;
    double largestStep = 0;
    for (std::size_t i = 1; i < edge; ++i) {
      largestStep = std::max(largestStep, double(std::abs(s[i] - s[i - 1])));
      largestStep = std::max(largestStep, double(std::abs(s[s.size() - i] - s[s.size() - i - 1])));
    }
    // Played in a loop, the step from the last sample back to the first is
    // like the steps around it.
    EXPECT_LE(std::abs(s.front() - s.back()), largestStep * 1.05) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Bank, ClipTest, ::testing::ValuesIn(kClips),
                         [](const auto& info) { return std::string(info.param.name); });

// Magnitude of one frequency in the clip (a single DFT bin).
double magnitudeAt(const platform::AudioClip& clip, double hz) {
  double re = 0, im = 0;
  for (std::size_t i = 0; i < clip.samples.size(); ++i) {
    const double phase = 6.283185307179586 * hz * static_cast<double>(i) / clip.sampleRate;
    re += clip.samples[i] * std::cos(phase);
    im += clip.samples[i] * std::sin(phase);
  }
  return std::hypot(re, im);
}

TEST(SoundBankTest, EngineNoteIsDominatedByItsFundamental) {
  const auto& clip = *bank().engineLoop;
  double best = 0, bestHz = 0;
  for (int hz = 20; hz <= 600; ++hz) {
    const double m = magnitudeAt(clip, hz);
    if (m > best) best = m, bestHz = hz;
  }
  EXPECT_EQ(bestHz, content::kEngineLoopHz);
}

TEST(SoundBankTest, SameClipsEveryRun) {
  const SoundBank again = content::makeSoundBank();
  for (const ClipCase& c : kClips) EXPECT_EQ((again.*c.clip)->samples, (bank().*c.clip)->samples) << c.name;
}

}  // namespace
