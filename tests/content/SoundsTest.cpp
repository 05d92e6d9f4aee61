// The procedural sound bank: every clip is usable, loops join cleanly, the
// engine note sits where the pitch control expects it, and runs repeat.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "content/Sounds.h"

namespace soundstest {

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

// Samples of every clip as the sound was first made, by evaluating sin and
// exp at each sample. The synthesis may reach them another way (rotating
// oscillators, running products) but must stay within a millionth: the same
// sound, to well below a 16-bit step.
TEST(SoundBankTest, KnownSamplesHoldToAMillionth) {
  struct Known {
    AudioClipPtr SoundBank::*clip;
    std::vector<std::pair<std::size_t, float>> samples;  // index, value
  };
  const Known known[] = {
      {&SoundBank::engineLoop,
       {{286, -0.534201801f},
        {3748, 0.262946635f},
        {7276, 0.512960613f},
        {11466, -0.295482963f},
        {15655, 0.436328679f},
        {20506, 0.648529649f}}},
      {&SoundBank::engineStart,
       {{458, -0.295066208f},
        {5997, -0.0127549851f},
        {11642, -0.195785508f},
        {18345, 0.000246604817f},
        {25048, -0.130303234f},
        {32810, 0.203669116f}}},
      {&SoundBank::checkpointChime,
       {{171, -0.585753202f},
        {2249, -0.264521003f},
        {4365, -0.223082945f},
        {6879, 0.164612532f},
        {9393, -0.018870417f},
        {12303, 0.00446707522f}}},
      {&SoundBank::siren,
       {{286, 0.598953307f},
        {3748, 0.762233853f},
        {7276, 0.765799582f},
        {11466, -0.72064364f},
        {15655, -0.758867025f},
        {20506, 0.796912551f}}},
      {&SoundBank::doorOpen,
       {{128, -0.349498093f},
        {1686, 0.0113697536f},
        {3274, 0.0720967948f},
        {5159, 0.00246336218f},
        {7045, -0.0295687784f},
        {9228, -0.0249110945f}}},
      {&SoundBank::doorClose,
       {{85, 0.261555851f},
        {1124, -0.070566915f},
        {2182, -0.0380156562f},
        {3439, -0.0132607175f},
        {4696, -0.00467444072f},
        {6151, -0.000385498424f}}},
      {&SoundBank::backgroundMusic,
       {{5733, -0.0558389723f},
        {74970, -0.0872701779f},
        {145530, -0.140114874f},
        {229320, -0.207917109f},
        {313110, -0.0738120452f},
        {410130, -0.207669199f}}},
      {&SoundBank::buttonClick,
       {{11, 0.0108846473f},
        {149, 0.256539643f},
        {291, -0.0996458381f},
        {458, -0.0154915545f},
        {626, -0.00313936896f},
        {820, 0.000903430802f}}},
  };
  for (const Known& k : known) {
    const platform::AudioClip& clip = *(bank().*k.clip);
    SCOPED_TRACE(clip.name);
    for (const auto& [index, value] : k.samples) {
      ASSERT_LT(index, clip.samples.size());
      EXPECT_NEAR(clip.samples[index], value, 1e-6f) << "sample " << index;
    }
  }
}

TEST(SoundBankTest, SameClipsEveryRun) {
  const SoundBank again = content::makeSoundBank();
  for (const ClipCase& c : kClips) EXPECT_EQ((again.*c.clip)->samples, (bank().*c.clip)->samples) << c.name;
}

}  // namespace

}  // namespace soundstest
