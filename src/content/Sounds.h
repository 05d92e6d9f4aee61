#pragma once

#include "platform/AudioClip.h"

namespace platform {
class AudioSource;
class Scene;
}  // namespace platform

namespace content {

// Every sound of the game, made in code once at start and shared by the
// scenes (no sound files). All clips are mono at 22,050 samples per second,
// peak below 0.9, and the same every run.
struct SoundBank {
  // Engine note at pitch 1: a 55 Hz fundamental with harmonics and a little
  // rumble, one second that loops without a click (whole cycles).
  platform::AudioClipPtr engineLoop;
  // Starter crank, then the engine catching and settling (1.6 s).
  platform::AudioClipPtr engineStart;
  // Two bell tones a fifth apart (0.6 s).
  platform::AudioClipPtr checkpointChime;
  // Two-tone wail between 650 and 950 Hz, one cycle a second; loops.
  platform::AudioClipPtr siren;
  // Latch rattle and a soft swing (0.45 s) / a latch thud (0.3 s).
  platform::AudioClipPtr doorOpen;
  platform::AudioClipPtr doorClose;
  // Eight bars of a calm chord loop at 96 beats a minute (20 s); loops.
  platform::AudioClipPtr backgroundMusic;
  // A short tick (40 ms).
  platform::AudioClipPtr buttonClick;
};

inline constexpr int kSoundRate = 22050;
inline constexpr float kEngineLoopHz = 55.0f;

SoundBank makeSoundBank();

// The scene's background music: the root "backgrndMusic", looping from the start.
platform::AudioSource& addBackgroundMusic(platform::Scene& scene, const SoundBank& sounds, float volume);

}  // namespace content
