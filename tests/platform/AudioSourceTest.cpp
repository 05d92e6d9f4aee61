// Audio sources: playback advances by unscaled time times pitch, clips end
// or loop, one-shots overlap, the global pause holds everything, and the
// voices a mixer reads.

#include <memory>

#include "platform/AudioSource.h"
#include "support/EngineFixture.h"

namespace enginetest::audiosourcetest {
using namespace testsupport;
namespace {

using platform::AudioClip;
using platform::AudioClipPtr;
using platform::AudioSource;
using platform::Scene;

// 1/64 s frames and clips of whole 1/64 s steps keep every sum exact.
constexpr float kDt = 1.0f / 64;

AudioClipPtr clipOf(double seconds, const char* name = "clip") {
  return std::make_shared<AudioClip>(name, 64, std::vector<float>(static_cast<std::size_t>(seconds * 64), 0.5f));
}

class AudioSourceTest : public EngineFixture {
 protected:
  AudioSourceTest() {
    loadNow("Level", [&](Scene& s) {
      source = &s.create("Speaker").add<AudioSource>();
      source->clip = clipOf(0.5);
      other = &s.create("Other").add<AudioSource>();
    });
    engine.frame(kDt);  // past the sources' first frame
  }
  // Frames until the main clip stops (at most `limit`).
  int framesUntilStopped(int limit = 1000) {
    for (int n = 1; n <= limit; ++n) {
      engine.frame(kDt);
      if (!source->isPlaying()) return n;
    }
    return -1;
  }
  AudioSource* source = nullptr;
  AudioSource* other = nullptr;
};

TEST_F(AudioSourceTest, AClipEndsAfterItsDurationOverPitchInUnscaledTime) {
  struct Case {
    float pitch;
    float timeScale;
    int frames;  // 0.5 s clip: 32 frames of 1/64 s at pitch 1
  } cases[] = {{1, 1, 32}, {2, 1, 16}, {0.5f, 1, 64}, {1, 0.001f, 32}, {1, 3, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "pitch " << c.pitch << ", time scale " << c.timeScale);
    engine.setTimeScale(c.timeScale);
    source->pitch = c.pitch;
    source->play();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(framesUntilStopped(), c.frames);
    EXPECT_EQ(source->playbackPosition(), 0.0);
  }
}

TEST_F(AudioSourceTest, PlayRestartsTheClipAndALoopWrapsAround) {
  source->play();
  for (int i = 0; i < 10; ++i) engine.frame(kDt);
  EXPECT_DOUBLE_EQ(source->playbackPosition(), 10 * kDt);
  source->play();
  EXPECT_EQ(source->playbackPosition(), 0.0);
  engine.frame(kDt);
  EXPECT_DOUBLE_EQ(source->playbackPosition(), kDt);

  source->loop = true;
  for (int i = 0; i < 40; ++i) engine.frame(kDt);  // 41 steps into a 32-step clip
  EXPECT_TRUE(source->isPlaying());
  EXPECT_DOUBLE_EQ(source->playbackPosition(), 9 * kDt);
  // Looping switched off mid-play: the current pass is the last.
  source->loop = false;
  EXPECT_EQ(framesUntilStopped(), 23);
}

TEST_F(AudioSourceTest, OneShotsOverlapTheMainClipAndStopEndsThemAll) {
  source->play();
  engine.frame(kDt);
  source->playOneShot(clipOf(0.25, "click"));
  source->playOneShot(clipOf(0.25, "click"), 0.5f);
  source->playOneShot(nullptr);
  EXPECT_EQ(source->oneShotCount(), 2u);
  EXPECT_DOUBLE_EQ(source->playbackPosition(), kDt);  // the main clip goes on
  for (int i = 0; i < 15; ++i) engine.frame(kDt);
  EXPECT_EQ(source->oneShotCount(), 2u);
  engine.frame(kDt);  // 16 steps: the one-shots are over, never looping
  EXPECT_EQ(source->oneShotCount(), 0u);
  EXPECT_TRUE(source->isPlaying());

  // A one-shot alone does not count as playing; stop() ends it too.
  source->stop();
  source->playOneShot(clipOf(1));
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(source->oneShotCount(), 1u);
  source->play();
  source->stop();
  EXPECT_EQ(source->oneShotCount(), 0u);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, TheGlobalPauseHoldsEverySourceAndSilencesTheMix) {
  source->play();
  other->playOneShot(clipOf(0.25));
  engine.frame(kDt);
  engine.setAudioPaused(true);
  for (int i = 0; i < 100; ++i) engine.frame(kDt);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_DOUBLE_EQ(source->playbackPosition(), kDt);
  EXPECT_EQ(other->oneShotCount(), 1u);
  EXPECT_TRUE(AudioSource::activeVoices(engine).empty());
  engine.setAudioPaused(false);
  EXPECT_EQ(AudioSource::activeVoices(engine).size(), 2u);
  EXPECT_EQ(framesUntilStopped(), 31);
}

// The app in the background holds the sound as the game's pause does, and
// lets it go on coming back without touching the game's own setting.
TEST_F(AudioSourceTest, TheBackgroundHoldsEverySourceAndLeavesTheGamesPauseAlone) {
  source->play();
  other->playOneShot(clipOf(0.25));
  engine.frame(kDt);
  engine.setInBackground(true);
  EXPECT_FALSE(engine.audioPaused());
  EXPECT_TRUE(engine.audioHeld());
  for (int i = 0; i < 100; ++i) engine.frame(kDt);
  EXPECT_DOUBLE_EQ(source->playbackPosition(), kDt);
  EXPECT_EQ(other->oneShotCount(), 1u);
  EXPECT_TRUE(AudioSource::activeVoices(engine).empty());
  engine.setInBackground(false);
  EXPECT_EQ(AudioSource::activeVoices(engine).size(), 2u);
  EXPECT_EQ(framesUntilStopped(), 31);
  // The game's pause outlasts the background.
  engine.setAudioPaused(true);
  engine.setInBackground(true);
  engine.setInBackground(false);
  EXPECT_TRUE(engine.audioHeld());
}

TEST_F(AudioSourceTest, OnlyAnActiveEnabledSourcePlaysAndSwitchingItOffStopsIt) {
  source->play();
  source->playOneShot(clipOf(1));
  source->object().setActive(false);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(source->oneShotCount(), 0u);
  source->play();
  source->playOneShot(clipOf(1));
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(source->oneShotCount(), 0u);

  // With playOnAwake, becoming active plays the clip; a disabled source does not.
  source->playOnAwake = true;
  source->object().setActive(true);
  EXPECT_TRUE(source->isPlaying());
  source->setEnabled(false);
  EXPECT_FALSE(source->isPlaying());
  source->play();
  EXPECT_FALSE(source->isPlaying());
  source->setEnabled(true);
  EXPECT_TRUE(source->isPlaying());

  // Without a clip nothing plays.
  other->play();
  EXPECT_FALSE(other->isPlaying());
}

TEST_F(AudioSourceTest, TheMixerSeesEveryVoiceWithItsPitchAndVolume) {
  source->pitch = 1.5f;
  source->volume = 0.8f;
  source->loop = true;
  source->play();
  source->playOneShot(clipOf(1, "horn"), 0.5f);
  other->clip = clipOf(1, "engine");
  other->volume = 0.25f;
  other->play();
  engine.frame(kDt);
  const auto voices = AudioSource::activeVoices(engine);
  ASSERT_EQ(voices.size(), 3u);
  EXPECT_EQ(voices[0].source, source);
  EXPECT_EQ(voices[0].clip, source->clip.get());
  EXPECT_DOUBLE_EQ(voices[0].position, 1.5 * kDt);
  EXPECT_FLOAT_EQ(voices[0].pitch, 1.5f);
  EXPECT_FLOAT_EQ(voices[0].volume, 0.8f);
  EXPECT_TRUE(voices[0].loop);
  EXPECT_EQ(voices[1].clip->name, "horn");
  EXPECT_FLOAT_EQ(voices[1].volume, 0.4f);
  EXPECT_FALSE(voices[1].loop);  // a one-shot never loops
  EXPECT_EQ(voices[2].source, other);
  EXPECT_FLOAT_EQ(voices[2].volume, 0.25f);
}

TEST(AudioClipTest, DurationAndInterpolatedSamples) {
  const AudioClip clip("ramp", 4, {0.0f, 1.0f, 0.5f});
  EXPECT_DOUBLE_EQ(clip.duration(), 0.75);
  EXPECT_FLOAT_EQ(clip.sampleAt(0.125), 0.5f);   // halfway between the first two
  EXPECT_FLOAT_EQ(clip.sampleAt(0.375), 0.75f);  // halfway between the 2nd and 3rd
  EXPECT_FLOAT_EQ(clip.sampleAt(0.75), 0.0f);    // past the end
  EXPECT_FLOAT_EQ(clip.sampleAt(-1), 0.0f);
  EXPECT_DOUBLE_EQ(AudioClip("bad", 0, {1.0f}).duration(), 0.0);
}

}  // namespace
}  // namespace enginetest::audiosourcetest
