#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "platform/Input.h"
#include "platform/Math.h"

union SDL_Event;

namespace platform {

// Turns SDL's events into the engine's input: keys (by their place on the
// keyboard, so W A S D sit where they should on any layout), mouse position,
// buttons and wheel, touch fingers, each finger its own pointer, game
// controllers (all connected ones act as one) and the device's accelerometer
// (its roll).
//
// Positions become screen pixels with the origin at the bottom-left: mouse
// coordinates are scaled from window units to drawable pixels, finger
// coordinates (0 ... 1 over the window) to the drawable size.
class SdlInput {
 public:
  struct Outcome {
    bool quit = false;     // the window was closed
    bool resized = false;  // the drawable size may have changed
    // The app is about to go to the background (true) or came back (false).
    std::optional<bool> background;
  };

  void setSizes(Vec2 windowSize, Vec2 drawableSize);
  // Applies one event: to `input` when takeInput, and reports window changes
  // (and, when takeInput, the app going to the background and back).
  void apply(const SDL_Event& event, Input& input, bool takeInput, Outcome& outcome);

  // Opens the first accelerometer there is (controllers open as SDL reports
  // them); needs the sensor and game-controller subsystems.
  void openDevices();
  // Closes every controller and the sensor.
  void closeDevices();
  bool hasSensor() const { return sensor_ != nullptr; }

  // Roll in degrees of a device held in landscape, from its accelerometer's
  // x and y (m/s², gravity included): 0 held level, negative with its left
  // side lowered; within -90 ... 90.
  static float rollFromGravity(float x, float y);
  // The engine's controller button and axis for SDL's, if the game has one.
  static std::optional<PadButton> padButtonFor(int sdlButton);
  static std::optional<PadAxis> padAxisFor(int sdlAxis);
  // A raw axis value (-32768 ... 32767) as the engine reads it.
  static float padAxisValue(int raw);

  // The engine's key for an SDL scancode, if the game has one.
  static std::optional<Key> keyFor(int scancode);
  // Mouse button index (0 left, 1 right, 2 middle) for an SDL button.
  static int mouseButtonFor(int sdlButton);
  Vec2 mouseToScreen(float x, float y) const;
  Vec2 fingerToScreen(float x, float y) const;
  // The finger id of an SDL finger: the smallest not in use, kept until the
  // finger lifts. -1 when the finger is not down.
  int fingerId(std::int64_t touch, std::int64_t finger, bool create);
  std::size_t fingersDown() const { return fingers_.size(); }

 private:
  Vec2 window_{1280, 720};
  Vec2 drawable_{1280, 720};
  std::map<std::pair<std::int64_t, std::int64_t>, int> fingers_;
  std::map<int, void*> controllers_;  // SDL_GameController by joystick instance id
  void* sensor_ = nullptr;            // SDL_Sensor
  int sensorId_ = -1;
};

}  // namespace platform
