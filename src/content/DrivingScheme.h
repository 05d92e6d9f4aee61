#pragma once

#include <array>

#include "platform/Behaviour.h"

namespace platform {
class Button;
class Canvas;
class SceneObject;
class Text;
}  // namespace platform

class JSCustomButton;
class JSInputController;
class SteeringWheel;

// The driving panel's control scheme, from the stored "controlN": it shows
// the scheme's controls and presses the panel's logical buttons (left,
// right, gas, brake, reverse) from them by thresholds, so the input
// controller and the vehicle see the same buttons whatever the scheme:
//   0 the on-screen arrows and pedals;
//   1 tilt steering (the device's tilt sensor) with the pedals; without a
//     sensor it says so once and shows the arrows;
//   2 the on-screen steering wheel with the pedals;
//   3 a game controller (left stick or d-pad steer, right trigger or A gas,
//     left trigger or B brake, stick pulled back or d-pad down reverse, X
//     headlights, Y siren, d-pad up turn signals, BACK camera, START pause);
//     the panel hides while one is connected, and shows again without one.
// The keyboard works in every scheme (the input controller reads it). The
// stored scheme is read as the level starts, again whenever `Refresh` is
// called (the in-level cycle button calls it), and a few times a second, so
// the panel follows the cycle button at once.
class DrivingScheme : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(DrivingScheme)

 public:
  enum Scheme { Arrows = 0, Tilt = 1, Wheel = 2, Controller = 3 };

  JSInputController* controls = nullptr;        // the panel's input controller
  platform::Canvas* panel = nullptr;            // the driving panel's canvas
  platform::SceneObject* arrows = nullptr;      // the left and right arrow pads
  platform::SceneObject* tiltGauge = nullptr;   // scheme 1's tilt indicator
  platform::SceneObject* tiltMarker = nullptr;  // its moving marker
  platform::SceneObject* noSensorNotice = nullptr;
  SteeringWheel* wheel = nullptr;
  platform::SceneObject* controllerLegend = nullptr;  // shown while a controller drives
  platform::SceneObject* controllerHint = nullptr;    // scheme 3 without a controller
  platform::Text* schemeLabel = nullptr;              // the cycle button's label
  platform::Button* cameraButton = nullptr;
  platform::Button* pauseButton = nullptr;

  float tiltDeadZone = 8;    // degrees either side of level that steer nowhere
  float tiltFullScale = 40;  // degrees at the gauge's end
  float wheelDeadZone = 15;  // degrees of wheel turn that steer nowhere
  float stickDeadZone = 0.35f;
  float triggerThreshold = 0.3f;

  int scheme() const { return scheme_; }
  // The scheme's name on the cycle button: "ARROWS", "TILT", "WHEEL", "PAD".
  static const char* schemeName(int scheme);

  // Reads "controlN" and shows its scheme.
  void Refresh();

  void onStart() override;
  void onUpdate() override;
  void onDisable() override;

 private:
  enum Slot { kLeft, kRight, kGas, kBrake, kReverse, kSlots };
  void show(int scheme);
  void applyLayout();
  // Presses or lets go of a logical button, only when its wanted state
  // changes, so a finger or the bot on the same button is left alone.
  void want(Slot slot, bool down);
  void releaseAll();
  JSCustomButton* button(Slot slot) const;
  void steer(bool left, bool right);
  void drive();
  void driveByController();

  int scheme_ = -1;
  bool tiltUsable_ = false;
  bool padShown_ = false;
  bool noticeGiven_ = false;
  float pollClock_ = 0;  // unscaled s since the stored scheme was read
  std::array<bool, kSlots> held_{};
};
