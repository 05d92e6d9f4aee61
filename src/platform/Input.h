#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"

namespace platform {

enum class Key : int {
  None = 0,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Num0,
  Num1,
  Num2,
  Num3,
  Num4,
  Num5,
  Num6,
  Num7,
  Num8,
  Num9,
  Space,
  Escape,
  Return,
  PageUp,
  PageDown,
  Up,
  Down,
  Left,
  Right,
  Count
};

// "W", "Space", "PageUp", "7", ... (case-insensitive for letters); nullopt when unknown.
std::optional<Key> keyFromName(std::string_view name);
std::string_view keyName(Key key);

// A game controller's buttons and axes, by the names scripts use ("a", "dpleft", "leftx").
enum class PadButton : int { A, B, X, Y, Start, Back, DpLeft, DpRight, DpUp, DpDown, Count };
enum class PadAxis : int { LeftX, LeftY, LeftTrigger, RightTrigger, Count };
std::optional<PadButton> padButtonFromName(std::string_view name);
std::optional<PadAxis> padAxisFromName(std::string_view name);

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vec2 position{0};       // screen pixels, origin bottom-left
  Vec2 deltaPosition{0};  // movement since the last frame, pixels
  TouchPhase phase = TouchPhase::Began;
};

// The input state of one frame. Backends and the scenario runner post events
// at any time; beginFrame() applies them at the start of the frame, so every
// behaviour in a frame sees the same state. A key that went down and up within
// one frame reports both went-down and went-up in that frame; a touch that
// began and ended within one frame shows only as Ended, in that frame (a tap),
// and a finger lifted and put down again within one frame ends its touch in
// that frame and begins a new one in the next.
class Input {
 public:
  // --- what the game reads
  bool key(Key k) const { return held_[idx(k)]; }
  bool keyDown(Key k) const { return down_[idx(k)]; }
  bool keyUp(Key k) const { return up_[idx(k)]; }
  bool anyKeyDown() const;

  Vec2 mousePosition() const { return mouse_; }
  bool mouseButton(int b) const { return b >= 0 && b < 3 && mouseHeld_[b]; }
  bool mouseButtonDown(int b) const { return b >= 0 && b < 3 && mouseDown_[b]; }
  bool mouseButtonUp(int b) const { return b >= 0 && b < 3 && mouseUp_[b]; }

  // "Horizontal", "Vertical" (smoothed, -1 ... 1), "Mouse X", "Mouse Y" (pointer
  // movement in the last frame times mouseSensitivity), "Mouse ScrollWheel"
  // (wheel movement in the last frame, positive forwards). Unknown names read 0.
  float axis(std::string_view name) const;
  // Unsmoothed -1, 0 or 1.
  float axisRaw(std::string_view name) const;

  const std::vector<Touch>& touches() const { return touches_; }
  int touchCount() const { return static_cast<int>(touches_.size()); }

  // The device's tilt sensor: whether there is one, and its roll in degrees
  // (the top edge turned left is negative), 0 without one.
  bool hasTilt() const { return hasTilt_; }
  float tilt() const { return tilt_; }

  // A game controller: whether one is connected, its buttons (held, went
  // down this frame) and axes (sticks -1 ... 1, positive right and down;
  // triggers 0 ... 1). A controller that is not connected reads idle.
  bool padConnected() const { return padConnected_; }
  bool padButton(PadButton b) const { return padConnected_ && padHeld_[pidx(b)]; }
  bool padButtonDown(PadButton b) const { return padConnected_ && padDown_[pidx(b)]; }
  float padAxis(PadAxis a) const { return padConnected_ ? padAxes_[aidx(a)] : 0.0f; }

  // --- what backends and the runner post
  void postKey(Key k, bool down);
  void postMouseMove(Vec2 position);
  void postMouseButton(int button, bool down);
  void postWheel(float amount);  // in "Mouse ScrollWheel" units
  // Turns of the wheel in notches (negative: backwards), as a mouse reports them.
  void postWheelNotches(float notches) { postWheel(notches * kWheelPerNotch); }
  void postTouch(int fingerId, Vec2 position, bool down);  // down=false lifts the finger
  void postTouchMove(int fingerId, Vec2 position);
  // A tilt sensor's reading (degrees of roll); the first one makes hasTilt() true.
  void postTilt(float degrees);
  // A controller connected or gone (gone releases its buttons and centres its axes).
  void postPadConnected(bool connected);
  void postPadButton(PadButton b, bool down);
  // Kept within -1 ... 1 (triggers 0 ... 1).
  void postPadAxis(PadAxis a, float value);
  // Releases every key, button and finger (window lost focus).
  void releaseAll();

  // Applies posted events; `dt` is the frame's unscaled duration for axis smoothing.
  void beginFrame(float dt);

  // "Mouse ScrollWheel" units per notch of the wheel.
  static constexpr float kWheelPerNotch = 0.1f;

  float mouseSensitivity = 0.1f;
  float axisSensitivity = 3.0f;  // units per second towards a held direction
  float axisGravity = 3.0f;      // units per second back to 0 when released

 private:
  static std::size_t idx(Key k) { return static_cast<std::size_t>(k); }
  static std::size_t pidx(PadButton b) { return static_cast<std::size_t>(b); }
  static std::size_t aidx(PadAxis a) { return static_cast<std::size_t>(a); }
  static constexpr std::size_t kPadButtons = static_cast<std::size_t>(PadButton::Count);
  static constexpr std::size_t kPadAxes = static_cast<std::size_t>(PadAxis::Count);
  static constexpr std::size_t kKeys = static_cast<std::size_t>(Key::Count);

  struct Event {
    enum Kind {
      KeyEv,
      MouseMove,
      MouseButton,
      Wheel,
      TouchDown,
      TouchUp,
      TouchMove,
      Tilt,
      PadConnect,
      PadBtn,
      PadAx
    } kind;
    int code = 0;
    bool down = false;
    Vec2 pos{0};
    float amount = 0;
  };
  std::vector<Event> pending_;

  std::array<bool, kKeys> held_{}, down_{}, up_{};
  Vec2 mouse_{0}, mouseDelta_{0};
  float wheel_ = 0;
  std::array<bool, 3> mouseHeld_{}, mouseDown_{}, mouseUp_{};
  bool mouseSeen_ = false;
  std::vector<Touch> touches_;
  float horizontal_ = 0, vertical_ = 0;
  bool hasTilt_ = false;
  float tilt_ = 0;
  bool padConnected_ = false;
  std::array<bool, kPadButtons> padHeld_{}, padDown_{};
  std::array<float, kPadAxes> padAxes_{};
};

}  // namespace platform
