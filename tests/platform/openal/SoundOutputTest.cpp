// The sound output on OpenAL Soft: which output opens and the one line it
// logs, and how the mixer's sources follow the sound model (start position,
// pitch, gain, looping, the global pause, stop and restart, uploads, running
// out of voices). Each test runs in a fresh process (see OpenAlChild.h); the
// model tests use the null driver, which mixes in real time and plays nothing.

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "OpenAlChild.h"
#include "content/Sounds.h"
#include "platform/AudioSource.h"
#include "platform/openal/SoundOutput.h"
#include "support/EngineFixture.h"

namespace openaltest::soundoutputtest {
namespace {

using platform::AudioSource;
using platform::OutputVoice;
using platform::Scene;
using platform::SoundOutput;

// --- which output opens

struct OpenCase {
  const char* name;
  bool headless;
  const char* drivers;  // ALSOFT_DRIVERS for the child; null: unset
  bool waveFileUsable;  // the wave writer's file can be made (only with "wave")
  const char* line;     // the one information line
  bool opened;
  bool audible;
};

const OpenCase kOpenCases[] = {
    {"HeadlessPicksTheNullDriver", true, nullptr, true, "sound is off: null output", true, false},
    {"TheNullDriverFromTheEnvironment", false, "null", true, "sound is off: null output", true, false},
    {"HeadlessKeepsADriverTheEnvironmentNames", true, "wave", true, "sound on Wave File Writer", true, true},
    {"NoDeviceOpens", true, "wave", false, "sound is off: no sound device opened", false, false},
};

void PrintTo(const OpenCase& c, std::ostream* os) {
  *os << c.name;
}

class SoundOutputOpenTest : public testsupport::EngineFixture, public ::testing::WithParamInterface<OpenCase> {
 protected:
  std::vector<std::string> soundLines() const {
    std::vector<std::string> out;
    for (const auto& l : log.lines())
      if (l.text.find("sound") != std::string::npos) out.push_back(l.text);
    return out;
  }
  testsupport::TestDir scratch{"openal"};
};

TEST_P(SoundOutputOpenTest, LogsOneLineAndUpdateIsHarmless) {
  const OpenCase& c = GetParam();
  if (!inChild()) {
    // The wave writer's file in a directory that does not exist: the device cannot open.
    const auto wav = c.waveFileUsable ? scratch.path() / "out.wav" : scratch.path() / "missing" / "out.wav";
    std::ofstream(scratch.path() / "alsoft.conf") << "[wave]\nfile = " << wav.string() << "\n";
  }
  std::vector<EnvChange> env = {{"ALSOFT_CONF", (scratch.path() / "alsoft.conf").string()}};
  env.push_back({"ALSOFT_DRIVERS", c.drivers ? std::optional<std::string>(c.drivers) : std::nullopt});
  if (runsInChild(scratch, env)) return;

  const content::SoundBank bank = content::makeSoundBank();
  AudioSource* source = nullptr;
  loadNow("Level", [&](Scene& s) {
    source = &s.create("Speaker").add<AudioSource>();
    source->clip = bank.siren;
    source->loop = true;
  });
  SoundOutput out(engine, c.headless);
  ASSERT_EQ(soundLines(), std::vector<std::string>{c.line});
  EXPECT_EQ(log.lines().back().level, platform::LogLevel::Info);
  EXPECT_EQ(out.opened(), c.opened);
  EXPECT_EQ(out.audible(), c.audible);
  if (c.headless && !c.drivers) {
    EXPECT_STREQ(std::getenv("ALSOFT_DRIVERS"), "null");
  }

  // Playing, pausing and stopping with whatever opened (or nothing) logs nothing more.
  source->play();
  source->playOneShot(bank.buttonClick);
  engine.frame(1.0f / 60);
  out.update();
  EXPECT_EQ(out.outputVoices().size(), c.opened ? 2u : 0u);
  for (int i = 0; i < 5; ++i) {
    engine.frame(1.0f / 60);
    out.update();
  }
  engine.setAudioPaused(true);
  engine.frame(1.0f / 60);
  out.update();
  engine.setAudioPaused(false);
  source->stop();
  engine.frame(1.0f / 60);
  out.update();
  EXPECT_TRUE(out.outputVoices().empty());
  EXPECT_EQ(soundLines().size(), 1u);
  EXPECT_TRUE(errors().empty());
}

INSTANTIATE_TEST_SUITE_P(Drivers, SoundOutputOpenTest, ::testing::ValuesIn(kOpenCases),
                         [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

// --- the mixer follows the model (null driver)

constexpr float kDt = 1.0f / 60;

class NullOutputTest : public testsupport::EngineFixture {
 protected:
  // In the parent: runs the test in a child on the null driver, and true.
  bool runsInNullChild() {
    if (!inChild()) std::ofstream(scratch.path() / "alsoft.conf") << "";
    return runsInChild(scratch,
                       {{"ALSOFT_DRIVERS", "null"}, {"ALSOFT_CONF", (scratch.path() / "alsoft.conf").string()}});
  }
  // The scene and the output (in the child only).
  void open() {
    loadNow("Level", [&](Scene& s) {
      engineSound = &s.create("Vehicle").add<AudioSource>();
      engineSound->clip = bank.engineLoop;
      engineSound->loop = true;
      door = &s.create("Door").add<AudioSource>();
      door->clip = bank.doorOpen;
      music = &s.create("Music").add<AudioSource>();
      music->clip = bank.backgroundMusic;
      music->loop = true;
    });
    engine.frame(kDt);
    out = std::make_unique<SoundOutput>(engine, true);
    ASSERT_TRUE(out->opened());
  }
  // Frames of the model, then one update of the output.
  void step(int n = 1) {
    frames(n, kDt);
    out->update();
  }
  // The voices read right after an update, with how long the update and the reading took in
  // real time: the mixer plays on meanwhile, so an offset may be ahead of the model by `late`.
  struct Reading {
    std::vector<OutputVoice> voices;
    double late = 0;
    OutputVoice only(const std::string& clip) const {
      for (const auto& v : voices)
        if (v.clip == clip) return v;
      ADD_FAILURE() << "no voice of " << clip;
      return {};
    }
  };
  Reading stepAndRead(int n = 1) {
    frames(n, kDt);
    const auto since = std::chrono::steady_clock::now();
    out->update();
    Reading r{out->outputVoices()};
    r.late = std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
    return r;
  }
  std::vector<OutputVoice> voicesOf(const std::string& clip) const {
    std::vector<OutputVoice> found;
    for (const auto& v : out->outputVoices())
      if (v.clip == clip) found.push_back(v);
    return found;
  }
  OutputVoice only(const std::string& clip) const {
    const auto found = voicesOf(clip);
    EXPECT_EQ(found.size(), 1u) << clip;
    return found.empty() ? OutputVoice{} : found[0];
  }

  testsupport::TestDir scratch{"openal"};
  content::SoundBank bank = content::makeSoundBank();
  AudioSource* engineSound = nullptr;
  AudioSource* door = nullptr;
  AudioSource* music = nullptr;
  std::unique_ptr<SoundOutput> out;
};

TEST_F(NullOutputTest, VoicesTakeTheModelsPitchGainAndLoopingAndClipsUploadOnce) {
  if (runsInNullChild()) return;
  open();
  engineSound->pitch = 0.7f;
  engineSound->volume = 0.8f;
  engineSound->play();
  step();
  ASSERT_EQ(out->outputVoices().size(), 1u);
  OutputVoice v = only("engine loop");
  EXPECT_TRUE(v.playing);
  EXPECT_FLOAT_EQ(v.pitch, 0.7f);
  EXPECT_FLOAT_EQ(v.gain, 0.8f);
  EXPECT_TRUE(v.looping);

  // Changes reach the playing source.
  engineSound->pitch = 1.3f;
  engineSound->volume = 0.4f;
  step();
  v = only("engine loop");
  EXPECT_FLOAT_EQ(v.pitch, 1.3f);
  EXPECT_FLOAT_EQ(v.gain, 0.4f);

  // One-shots overlap, never loop, and carry their volume scale.
  door->playOneShot(bank.doorOpen);
  door->playOneShot(bank.doorOpen);
  door->playOneShot(bank.doorClose, 0.5f);
  step();
  EXPECT_EQ(out->outputVoices().size(), 4u);
  for (const auto& d : voicesOf("door open")) EXPECT_FALSE(d.looping);
  EXPECT_EQ(voicesOf("door open").size(), 2u);
  EXPECT_FLOAT_EQ(only("door close").gain, 0.5f);
  EXPECT_EQ(out->uploadedClips(), 3u);

  // Restarting and replaying uploads nothing again.
  for (int i = 0; i < 3; ++i) {
    engineSound->play();
    door->playOneShot(bank.doorClose);
    step();
  }
  EXPECT_EQ(out->uploadedClips(), 3u);

  // The one-shots end with the model (door open is 0.45 s, door close 0.3 s).
  step(40);
  ASSERT_EQ(out->outputVoices().size(), 1u);
  EXPECT_EQ(out->outputVoices()[0].clip, "engine loop");
  EXPECT_TRUE(errors().empty());
}

TEST_F(NullOutputTest, AVoiceStartsWhereTheModelHasItAndLargeDriftIsCorrected) {
  if (runsInNullChild()) return;
  open();
  // Started while no update reached the output: it starts at the model's position.
  music->play();
  simulate(3.0, kDt);
  engineSound->play();
  simulate(2.25, kDt);  // 2.25 s into a 1 s loop
  Reading r = stepAndRead(0);
  EXPECT_GT(music->playbackPosition(), 5.0);
  EXPECT_NEAR(r.only("background music").offset, music->playbackPosition() + r.late / 2, 0.04 + r.late / 2);
  EXPECT_NEAR(r.only("engine loop").offset, engineSound->playbackPosition() + r.late / 2, 0.04 + r.late / 2);
  EXPECT_LT(engineSound->playbackPosition(), 0.5);  // wrapped

  // The model runs 5 s ahead of the real-time mixer: the source follows it.
  simulate(5.0, kDt);
  r = stepAndRead(0);
  EXPECT_NEAR(r.only("background music").offset, music->playbackPosition() + r.late / 2, 0.04 + r.late / 2);

  // Drift below a quarter second is left alone, so the sound never stutters.
  const auto before = std::chrono::steady_clock::now();
  simulate(0.2, kDt);
  out->update();
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
  if (elapsed < 0.1) {
    EXPECT_LT(only("background music").offset, music->playbackPosition() - 0.05);
  }
}

TEST_F(NullOutputTest, TheGlobalPauseHoldsEveryVoiceAndTheyResumeWhereTheyWere) {
  if (runsInNullChild()) return;
  open();
  music->play();
  simulate(2.0, kDt);
  step();
  engine.setAudioPaused(true);
  step();
  ASSERT_EQ(out->outputVoices().size(), 1u);
  const OutputVoice held = only("background music");
  EXPECT_FALSE(held.playing);
  // A voice started during the pause waits for it to end.
  door->play();
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  step(3);
  ASSERT_EQ(out->outputVoices().size(), 1u);
  EXPECT_DOUBLE_EQ(only("background music").offset, held.offset);

  engine.setAudioPaused(false);
  const Reading r = stepAndRead();
  ASSERT_EQ(r.voices.size(), 2u);
  const OutputVoice resumed = r.only("background music");
  EXPECT_TRUE(resumed.playing);
  EXPECT_NEAR(resumed.offset, held.offset + r.late / 2, 0.05 + r.late / 2);
  EXPECT_TRUE(r.only("door open").playing);
  EXPECT_LT(r.only("door open").offset, 0.05 + r.late);
}

TEST_F(NullOutputTest, PitchZeroHoldsStopEndsPlayRestartsAndGoneSourcesGoSilent) {
  if (runsInNullChild()) return;
  open();
  engineSound->play();
  step();
  engineSound->pitch = 0;
  step();
  EXPECT_FALSE(only("engine loop").playing);
  engineSound->pitch = 1;
  step();
  EXPECT_TRUE(only("engine loop").playing);

  // play() mid-clip restarts from the beginning.
  music->play();
  simulate(1.0, kDt);
  out->update();
  EXPECT_GT(only("background music").offset, 0.9);
  music->play();
  Reading r = stepAndRead();
  EXPECT_LT(r.only("background music").offset, 0.1 + r.late);
  // Also where the mixer is ahead of the model by less than it corrects.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  step();
  ASSERT_GT(only("background music").offset, 0.15);
  music->play();
  r = stepAndRead();
  EXPECT_LT(r.only("background music").offset, 0.1 + r.late);

  music->stop();
  step();
  EXPECT_TRUE(voicesOf("background music").empty());

  // A clip with no samples sounds as nothing.
  door->clip = std::make_shared<platform::AudioClip>("empty", 22050, std::vector<float>{});
  door->play();
  step();
  EXPECT_TRUE(voicesOf("empty").empty());

  // A deactivated object and a scene change silence their sources.
  engineSound->object().setActive(false);
  step();
  EXPECT_TRUE(out->outputVoices().empty());
  engineSound->object().setActive(true);
  engineSound->play();
  step();
  EXPECT_EQ(out->outputVoices().size(), 1u);
  engine.registerScene("Other", [](Scene&) {});
  ASSERT_TRUE(engine.loadSceneNow("Other"));
  step();
  EXPECT_TRUE(out->outputVoices().empty());
  EXPECT_TRUE(errors().empty());
}

TEST_F(NullOutputTest, RunningOutOfMixerVoicesIsLoggedOnceAndTheRestPlay) {
  if (runsInNullChild()) return;
  open();
  for (int i = 0; i < 600; ++i) door->playOneShot(bank.engineStart);
  step();
  const std::size_t sounding = out->outputVoices().size();
  EXPECT_GT(sounding, 0u);
  EXPECT_LT(sounding, 600u);
  step();
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_EQ(errors()[0].rfind("sound: no more mixer voices (", 0), 0u) << errors()[0];
  // Ended voices give their sources back.
  door->stop();
  step();
  EXPECT_TRUE(out->outputVoices().empty());
  for (int i = 0; i < 10; ++i) door->playOneShot(bank.doorClose);
  step();
  EXPECT_EQ(out->outputVoices().size(), 10u);
  EXPECT_EQ(errors().size(), 1u);
}

}  // namespace
}  // namespace openaltest::soundoutputtest
