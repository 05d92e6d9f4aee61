#include "platform/openal/SoundOutput.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>

#include "platform/AudioSource.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace platform {
namespace {

// The name OpenAL Soft gives its null driver's device.
constexpr const char* kNullDevice = "No Output";
// A playing source further than this from the model's position is moved to
// it; smaller drift (mixer latency, frame jitter) is left alone.
constexpr double kResyncSeconds = 0.25;
// OpenAL Soft's resampler takes pitches up to 255; nothing in the game comes close.
constexpr float kMaxPitch = 16.0f;

std::string deviceNameOf(ALCdevice* device) {
  const ALCchar* name = nullptr;
  // The plain specifier says only "OpenAL Soft"; the full one names the output.
  if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT") == ALC_TRUE)
    name = alcGetString(device, ALC_ALL_DEVICES_SPECIFIER);
  if (!name || !*name) name = alcGetString(device, ALC_DEVICE_SPECIFIER);
  return name && *name ? std::string(name) : std::string("an unnamed device");
}

std::vector<std::int16_t> toPcm16(const std::vector<float>& samples) {
  std::vector<std::int16_t> out(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const float v = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
    out[i] = static_cast<std::int16_t>(std::lround(v * 32767.0f));
  }
  return out;
}

// `d` folded into (-length / 2, length / 2]: how far apart two positions in a loop are.
double loopDistance(double d, double length) {
  if (length <= 0) return d;
  d = std::fmod(d, length);
  if (d > length / 2) d -= length;
  if (d <= -length / 2) d += length;
  return d;
}

}  // namespace

// The Impl below holds voice keys, so their type has a name outside this unit.
namespace sound_output {

// One voice as the model names it from frame to frame. A voice restarted by
// play() starts in another frame, so it is a new voice.
struct VoiceKey {
  const AudioSource* source = nullptr;
  const AudioClip* clip = nullptr;
  std::uint64_t startFrame = 0;
  bool oneShot = false;
  bool operator==(const VoiceKey&) const = default;
};

}  // namespace sound_output

using sound_output::VoiceKey;

struct SoundOutput::Impl {
  struct Tracked {
    VoiceKey key;
    ALuint source = 0;
    double length = 0;  // the clip's duration
    std::string clipName;
    bool seen = false;
    // What was last sent, so an unchanged value costs the mixer nothing.
    float gain = -1;
    float pitch = -1;
    int looping = -1;
  };
  struct Upload {
    AudioClipPtr clip;  // held, so the address that keys it cannot be reused
    ALuint buffer = 0;  // 0: the upload failed; not tried again
  };

  explicit Impl(Engine& e) : engine(e) {}

  Engine& engine;
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  std::string deviceName;
  bool audible = false;
  std::vector<Tracked> tracked;  // in the order they started
  std::vector<ALuint> spare;     // stopped sources to reuse
  std::unordered_map<const AudioClip*, Upload> uploads;
  std::vector<ActiveVoice> voices;  // this frame's, read from the model
  bool reportedNoVoice = false;
  bool reportedFailure = false;

  void open(bool headless);
  void close();
  void makeCurrent() const {
    if (alcGetCurrentContext() != context) alcMakeContextCurrent(context);
  }
  void sync();
  void holdAll();
  ALuint bufferFor(const AudioClipPtr& clip);
  ALuint acquireSource();
  Tracked* start(const VoiceKey& key, const AudioClipPtr& clip, const ActiveVoice& voice);
  void apply(Tracked& t, const ActiveVoice& voice);
  void release(const Tracked& t);
};

namespace {

// Whether the machine has anything to play sound on: a sound server's socket
// or a sound card. Without either, opening the default device only fills
// standard error with the sound libraries' complaints.
bool machineHasSoundOutput() {
  if (std::getenv("PULSE_SERVER")) return true;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    std::error_code ec;
    const std::filesystem::path dir(runtime);
    if (std::filesystem::exists(dir / "pulse" / "native", ec) || std::filesystem::exists(dir / "pipewire-0", ec))
      return true;
  }
  std::ifstream cards("/proc/asound/cards");
  std::string first;
  if (!cards || !std::getline(cards, first)) return false;
  return first.find("no soundcards") == std::string::npos;
}

}  // namespace

void SoundOutput::Impl::open(bool headless) {
  Log& log = engine.log();
  if (!std::getenv("ALSOFT_DRIVERS")) {
    if (headless) {
      ::setenv("ALSOFT_DRIVERS", "null", 1);
    } else if (!machineHasSoundOutput()) {
      ::setenv("ALSOFT_DRIVERS", "null", 1);
      if (!std::getenv("ALSOFT_LOGLEVEL")) ::setenv("ALSOFT_LOGLEVEL", "0", 1);
      log.info("sound is off: no sound card or sound server");
      return;
    }
  }
  device = alcOpenDevice(nullptr);
  if (!device) {
    log.info("sound is off: no sound device opened");
    return;
  }
  deviceName = deviceNameOf(device);
  context = alcCreateContext(device, nullptr);
  if (!context || alcMakeContextCurrent(context) != ALC_TRUE) {
    if (context) alcDestroyContext(context);
    context = nullptr;
    alcCloseDevice(device);
    device = nullptr;
    log.info("sound is off: no sound context on " + deviceName);
    deviceName.clear();
    return;
  }
  alListenerf(AL_GAIN, 1.0f);
  audible = deviceName != kNullDevice;
  log.info(audible ? "sound on " + deviceName : std::string("sound is off: null output"));
}

void SoundOutput::Impl::close() {
  if (!context) return;
  makeCurrent();
  for (const Tracked& t : tracked) {
    alSourceStop(t.source);
    alDeleteSources(1, &t.source);
  }
  tracked.clear();
  if (!spare.empty()) alDeleteSources(static_cast<ALsizei>(spare.size()), spare.data());
  spare.clear();
  for (auto& [clip, upload] : uploads)
    if (upload.buffer) alDeleteBuffers(1, &upload.buffer);
  uploads.clear();
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(context);
  alcCloseDevice(device);
  context = nullptr;
  device = nullptr;
}

ALuint SoundOutput::Impl::bufferFor(const AudioClipPtr& clip) {
  auto it = uploads.find(clip.get());
  if (it != uploads.end()) return it->second.buffer;
  Upload& upload = uploads[clip.get()];
  upload.clip = clip;
  if (clip->samples.empty() || clip->sampleRate <= 0) return 0;
  const std::vector<std::int16_t> pcm = toPcm16(clip->samples);
  alGetError();
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  if (alGetError() != AL_NO_ERROR) return 0;
  alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(std::int16_t)),
               clip->sampleRate);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &buffer);
    engine.log().error("sound: cannot upload the clip \"" + clip->name + "\"");
    return 0;
  }
  upload.buffer = buffer;
  return buffer;
}

ALuint SoundOutput::Impl::acquireSource() {
  if (!spare.empty()) {
    const ALuint s = spare.back();
    spare.pop_back();
    return s;
  }
  alGetError();
  ALuint s = 0;
  alGenSources(1, &s);
  if (alGetError() != AL_NO_ERROR) {
    if (!reportedNoVoice)
      engine.log().error("sound: no more mixer voices (" + std::to_string(tracked.size()) + " sounding)");
    reportedNoVoice = true;
    return 0;
  }
  // At the listener and never attenuated (see the header).
  alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(s, AL_POSITION, 0, 0, 0);
  alSourcef(s, AL_ROLLOFF_FACTOR, 0);
  return s;
}

SoundOutput::Impl::Tracked* SoundOutput::Impl::start(const VoiceKey& key, const AudioClipPtr& clip,
                                                     const ActiveVoice& voice) {
  const ALuint buffer = bufferFor(clip);
  if (!buffer) return nullptr;
  const ALuint source = acquireSource();
  if (!source) return nullptr;
  alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
  const double length = clip->duration();
  double at = voice.position;
  if (voice.loop) at = std::fmod(at, length);
  // The model's position is the truth: a voice that started while no frame
  // reached the mixer (or during the pause) starts where the model has it.
  alSourcef(source, AL_SEC_OFFSET, static_cast<ALfloat>(std::clamp(at, 0.0, length)));
  tracked.push_back({key, source, length, clip->name, true});
  return &tracked.back();
}

void SoundOutput::Impl::apply(Tracked& t, const ActiveVoice& voice) {
  const ALuint s = t.source;
  if (const float gain = std::clamp(voice.volume, 0.0f, 1.0f); gain != t.gain) {
    alSourcef(s, AL_GAIN, gain);
    t.gain = gain;
  }
  if (const int looping = voice.loop ? AL_TRUE : AL_FALSE; looping != t.looping) {
    alSourcei(s, AL_LOOPING, looping);
    t.looping = looping;
  }
  ALint state = AL_INITIAL;
  alGetSourcei(s, AL_SOURCE_STATE, &state);
  // Pitch 0 holds the voice in the model: hold the source.
  if (!(voice.pitch > 0)) {
    if (state == AL_PLAYING) alSourcePause(s);
    return;
  }
  if (const float pitch = std::min(voice.pitch, kMaxPitch); pitch != t.pitch) {
    alSourcef(s, AL_PITCH, pitch);
    t.pitch = pitch;
  }
  // A clip that ended in the mixer a moment before the model ends it stays ended.
  if (state == AL_STOPPED && !voice.loop) return;
  // Stopped but looping now (looping switched on after the mixer's pass ended): restart.
  const bool restart = state == AL_STOPPED;
  ALfloat mixer = 0;
  if (!restart) alGetSourcef(s, AL_SEC_OFFSET, &mixer);
  double drift = voice.position - mixer;
  if (voice.loop) drift = loopDistance(drift, t.length);
  if (restart || std::abs(drift) > kResyncSeconds) {
    const double at = voice.loop ? std::fmod(voice.position, t.length) : voice.position;
    alSourcef(s, AL_SEC_OFFSET, static_cast<ALfloat>(std::clamp(at, 0.0, t.length)));
  }
  if (state != AL_PLAYING) alSourcePlay(s);
}

void SoundOutput::Impl::release(const Tracked& t) {
  alSourceStop(t.source);
  alSourcei(t.source, AL_BUFFER, 0);
  spare.push_back(t.source);
}

void SoundOutput::Impl::holdAll() {
  for (const Tracked& t : tracked) {
    ALint state = AL_INITIAL;
    alGetSourcei(t.source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) alSourcePause(t.source);
  }
}

void SoundOutput::Impl::sync() {
  // The global pause: every voice is held where it is and sounds on once it
  // is lifted (the model keeps them, and lists none meanwhile).
  if (engine.audioHeld()) {
    if (tracked.empty()) return;
    makeCurrent();
    alGetError();
    holdAll();
    return;
  }
  // The list of live sources, into a buffer kept from frame to frame; with
  // nothing sounding and nothing held in the mixer there is nothing to send.
  AudioSource::activeVoices(engine, voices);
  if (voices.empty() && tracked.empty()) return;
  makeCurrent();
  alGetError();
  for (Tracked& t : tracked) t.seen = false;

  for (const ActiveVoice& v : voices) {
    // The model's record says what identifies a voice (its start frame, one-shot or not).
    const AudioVoice* mv = v.voice;
    if (!mv || mv->clip.get() != v.clip || !mv->clip) continue;
    const VoiceKey key{v.source, v.clip, mv->startFrame, mv->oneShot};
    // Two equal one-shots started in the same frame are interchangeable.
    auto it = std::find_if(tracked.begin(), tracked.end(), [&](const Tracked& t) { return !t.seen && t.key == key; });
    Tracked* t = it != tracked.end() ? &*it : start(key, mv->clip, v);
    if (!t) continue;
    t->seen = true;
    apply(*t, v);
  }
  for (const Tracked& t : tracked)
    if (!t.seen) release(t);
  std::erase_if(tracked, [](const Tracked& t) { return !t.seen; });
}

SoundOutput::SoundOutput(Engine& engine, bool headless) : impl_(std::make_unique<Impl>(engine)) {
  try {
    impl_->open(headless);
  } catch (const std::exception& e) {
    impl_->engine.log().error(std::string("sound: ") + e.what());
  } catch (...) {
    impl_->engine.log().error("sound: the output failed to open");
  }
}

SoundOutput::~SoundOutput() {
  impl_->close();
}

void SoundOutput::update() {
  if (!impl_->context) return;
  try {
    impl_->sync();
  } catch (const std::exception& e) {
    // Only an allocation can throw here; say so once and keep the frame going.
    if (!impl_->reportedFailure) impl_->engine.log().error(std::string("sound: ") + e.what());
    impl_->reportedFailure = true;
  } catch (...) {
    if (!impl_->reportedFailure) impl_->engine.log().error("sound: the output failed");
    impl_->reportedFailure = true;
  }
}

bool SoundOutput::opened() const {
  return impl_->context != nullptr;
}

bool SoundOutput::audible() const {
  return impl_->audible;
}

const std::string& SoundOutput::deviceName() const {
  return impl_->deviceName;
}

std::vector<OutputVoice> SoundOutput::outputVoices() const {
  std::vector<OutputVoice> out;
  if (!impl_->context) return out;
  impl_->makeCurrent();
  for (const Impl::Tracked& t : impl_->tracked) {
    OutputVoice v;
    v.clip = t.clipName;
    ALint state = AL_INITIAL, looping = AL_FALSE;
    ALfloat offset = 0;
    alGetSourcei(t.source, AL_SOURCE_STATE, &state);
    alGetSourcef(t.source, AL_PITCH, &v.pitch);
    alGetSourcef(t.source, AL_GAIN, &v.gain);
    alGetSourcei(t.source, AL_LOOPING, &looping);
    alGetSourcef(t.source, AL_SEC_OFFSET, &offset);
    v.playing = state == AL_PLAYING;
    v.looping = looping == AL_TRUE;
    v.offset = offset;
    out.push_back(v);
  }
  return out;
}

std::size_t SoundOutput::uploadedClips() const {
  return static_cast<std::size_t>(
      std::count_if(impl_->uploads.begin(), impl_->uploads.end(), [](const auto& u) { return u.second.buffer != 0; }));
}

}  // namespace platform
