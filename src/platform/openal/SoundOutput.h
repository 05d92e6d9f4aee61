#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Engine;

// What the output plays for one voice, read back from the mixer (for tests
// and diagnostics).
struct OutputVoice {
  std::string clip;      // the clip's name
  bool playing = false;  // false: held (global pause or pitch 0) or ended in the mixer
  float pitch = 1;
  float gain = 1;
  bool looping = false;
  double offset = 0;  // seconds into the clip, as the mixer reports it
};

// Plays the engine's sound model on OpenAL Soft. Construct it once the engine
// exists and call update() after every Engine::frame: it makes the mixer's
// sources follow AudioSource::activeVoices(engine) — one source per sounding
// voice, started at the voice's position, with its pitch, gain and looping —
// and holds every source while Engine::audioHeld() is set. Each clip is
// uploaded once, as 16-bit samples, the first time it sounds.
//
// Every voice plays at the listener, unattenuated: the model has no switch
// between placed and unplaced sound, and the background music must not fade
// with the distance between its object and the camera.
//
// Opening writes one information line to the engine's log:
//   "sound on <device name>"             a device opened
//   "sound is off: null output"          the null driver (headless runs)
//   "sound is off: no sound device opened"
//   "sound is off: no sound context on <device name>"
// Without a device every call does nothing. Nothing here throws.
class SoundOutput {
 public:
  // With `headless`, the null driver is chosen (ALSOFT_DRIVERS=null, which
  // must be set before the process's first OpenAL call) unless the
  // environment already names a driver, so a capture run can pick the wave
  // writer.
  explicit SoundOutput(Engine& engine, bool headless = false);
  ~SoundOutput();
  SoundOutput(const SoundOutput&) = delete;
  SoundOutput& operator=(const SoundOutput&) = delete;

  // Brings the mixer in step with the sound model; once a frame, after Engine::frame.
  void update();

  // A device and a context are open (the null output counts).
  bool opened() const;
  // Sound can be heard: a device other than the null output opened.
  bool audible() const;
  // The device's name; empty when none opened.
  const std::string& deviceName() const;
  // The voices the mixer holds, in the order they started.
  std::vector<OutputVoice> outputVoices() const;
  // Clips uploaded so far.
  std::size_t uploadedClips() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
