#pragma once

namespace platform {

// The real-time frame duration handed to Engine::frame: the wall-clock time
// since the last frame, capped twice. After a stall (a dragged window, a
// debugger stop, a slow load) the frame counts as at most `maxFrameDelta`
// seconds, and never as more game time than `maxStepsPerFrame` fixed steps,
// so a slow frame cannot snowball into ever more physics steps.
class FrameClock {
 public:
  float maxFrameDelta = 0.25f;  // seconds of real time
  int maxStepsPerFrame = 8;

  // The duration of the frame that ends at `now` (seconds, any origin) for
  // this fixed step and time scale. The first call starts the clock and
  // gives 0.
  float tick(double now, float fixedDeltaTime, float timeScale);

 private:
  double last_ = 0;
  bool started_ = false;
};

}  // namespace platform
