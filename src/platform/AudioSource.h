#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/AudioClip.h"
#include "platform/Behaviour.h"

namespace platform {

class AudioSource;

// One clip sounding on a source.
struct AudioVoice {
  AudioClipPtr clip;
  double position = 0;           // seconds into the clip
  float volumeScale = 1;         // times the source's volume
  bool oneShot = false;          // from playOneShot: never loops, stop() ends it
  std::uint64_t startFrame = 0;  // the engine frame in which it started
};

// What a mixer needs of one sounding voice.
struct ActiveVoice {
  const AudioSource* source = nullptr;
  const AudioClip* clip = nullptr;
  double position = 0;  // seconds into the clip
  float pitch = 1;      // playback rate
  float volume = 1;     // source volume times the voice's scale
  bool loop = false;
  const AudioVoice* voice = nullptr;  // the source's own record (start frame, one-shot), valid until its next change
};

// Plays clips from a scene object. The main clip (`clip`, started by play())
// restarts on every play(); one-shots overlap it and each other.
//
// Playback advances once a frame by the frame's unscaled duration times
// `pitch` (so the time scale's pause does not stop sound, and a clip at pitch
// 2 ends in half its duration); a voice does not advance in the frame it
// started. A non-looping voice ends at the end of its clip. While
// Engine::audioHeld() is set (the game's pause, or the app in the
// background) every source is held: no voice advances or ends, and a mixer
// plays silence; play() and playOneShot() still start
// voices, which sound once the pause is lifted. Disabling the source or
// deactivating its object stops every voice; with playOnAwake, enabling it
// (and its object becoming active) plays the main clip.
class AudioSource : public Behaviour {
  OFFROAD_CLASS(AudioSource)

 public:
  AudioClipPtr clip;
  bool loop = false;
  float pitch = 1;   // playback rate; below 0 counts as 0 (held)
  float volume = 1;  // 0 ... 1
  bool playOnAwake = false;

  // Starts the main clip from its beginning (nothing without a clip, or while
  // the source is disabled or its object inactive).
  void play();
  // Ends every voice of this source, one-shots included.
  void stop();
  // Plays `oneShot` once, overlapping whatever plays. Nothing for a null clip.
  void playOneShot(AudioClipPtr oneShot, float volumeScale = 1);
  // The main clip is sounding (one-shots do not count).
  bool isPlaying() const { return main_.has_value(); }
  // Seconds into the main clip; 0 when it is not playing.
  double playbackPosition() const { return main_ ? main_->position : 0.0; }
  std::size_t oneShotCount() const { return oneShots_.size(); }
  // The main voice first, then the one-shots in the order they started.
  std::vector<const AudioVoice*> voices() const;

  // Every voice sounding on an active, enabled source, in hierarchy order
  // (each source's voices() in order); empty while the audio is paused. Reads
  // the engine's list of live sources, not the scene.
  static std::vector<ActiveVoice> activeVoices(const Engine& engine);
  // The same into `out` (cleared first), so a caller every frame reuses its buffer.
  static void activeVoices(const Engine& engine, std::vector<ActiveVoice>& out);

  void onEnable() override;
  void onDisable() override;
  void onUpdate() override;

 private:
  bool canPlay() const;
  // Moves `v` on by `seconds` of clip time; false once it ended.
  bool advance(AudioVoice& v, double seconds, bool looping) const;

  std::optional<AudioVoice> main_;
  std::vector<AudioVoice> oneShots_;
};

}  // namespace platform
