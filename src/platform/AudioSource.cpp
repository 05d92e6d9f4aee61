/*
 * Tracks how far each sound of a source has played. play() and playOneShot() add voices stamped
 * with the current frame, onUpdate moves them on and drops those that have ended, and
 * activeVoices() gathers the remaining ones for a mixer. Disabling the source empties both the
 * main voice and the one-shots.
 */
#include "platform/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"
#include "platform/SceneObject.h"

namespace platform {

// destroying_ is checked too, so a source being destroyed takes no new voice even while it is
// still enabled.
bool AudioSource::canPlay() const {
  return enabled() && !destroying_ && object().activeInHierarchy();
}

void AudioSource::play() {
  // Comes before the check, so a play() that cannot start still ends the previous main voice.
  main_.reset();
  if (!clip || !canPlay()) return;
  main_ = AudioVoice{clip, 0.0, 1.0f, false, engine().frameCount()};
}

void AudioSource::stop() {
  main_.reset();
  oneShots_.clear();
}

void AudioSource::playOneShot(AudioClipPtr oneShot, float volumeScale) {
  if (!oneShot || !canPlay()) return;
  oneShots_.push_back(AudioVoice{std::move(oneShot), 0.0, volumeScale, true, engine().frameCount()});
}

std::vector<const AudioVoice*> AudioSource::voices() const {
  std::vector<const AudioVoice*> out;
  if (main_) out.push_back(&*main_);
  for (const auto& v : oneShots_) out.push_back(&v);
  return out;
}

void AudioSource::onEnable() {
  if (playOnAwake) play();
}

void AudioSource::onDisable() {
  stop();
}

bool AudioSource::advance(AudioVoice& v, double seconds, bool looping) const {
  if (v.startFrame == engine().frameCount()) return true;  // started this frame: still at its start
  const double length = v.clip->duration();
  v.position += seconds;
  if (v.position < length) return true;
  if (!looping || length <= 0) return false;
  // Keeps the overshoot: in a 2 s loop, 1.9 s plus 0.25 s gives 2.15 s and wraps to 0.15 s.
  v.position = std::fmod(v.position, length);
  return true;
}

void AudioSource::onUpdate() {
  if (engine().audioHeld()) return;
  const double seconds = static_cast<double>(time().unscaledDeltaTime) * std::max(pitch, 0.0f);
  if (main_ && !advance(*main_, seconds, loop)) main_.reset();
  oneShots_.erase(
      std::remove_if(oneShots_.begin(), oneShots_.end(), [&](AudioVoice& v) { return !advance(v, seconds, false); }),
      oneShots_.end());
}

std::vector<ActiveVoice> AudioSource::activeVoices(const Engine& engine) {
  std::vector<ActiveVoice> out;
  activeVoices(engine, out);
  return out;
}

void AudioSource::activeVoices(const Engine& engine, std::vector<ActiveVoice>& out) {
  out.clear();
  if (engine.audioHeld()) return;
  engine.forEachLive<AudioSource>([&](const AudioSource& s) {
    // Clamped as in onUpdate, so the reported rate matches how the position moves.
    const float pitch = std::max(s.pitch, 0.0f);
    auto add = [&](const AudioVoice& v) {
      out.push_back({&s, v.clip.get(), v.position, pitch, s.volume * v.volumeScale, !v.oneShot && s.loop, &v});
    };
    if (s.main_) add(*s.main_);
    for (const AudioVoice& v : s.oneShots_) add(v);
  });
}

}  // namespace platform
