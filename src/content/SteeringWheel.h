#pragma once

#include "platform/Behaviour.h"
#include "platform/Math.h"

namespace platform {
class SceneObject;
}  // namespace platform

// The on-screen steering wheel: a pointer that goes down on it turns it by
// dragging round its centre (clockwise is right), up to a full lock either
// way; let go, it springs back to centre.
class SteeringWheel : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(SteeringWheel)

 public:
  float maxAngle = 135;     // degrees of full lock, either way
  float returnSpeed = 540;  // degrees per second of unscaled time back to centre
  // The marker that shows the wheel's turn: it sits on the rim, at the top
  // when centred. Optional.
  platform::SceneObject* marker = nullptr;
  float markerRadius = 0;         // reference units from the centre
  float compactMarkerRadius = 0;  // on a compact layout (the marker's compact placement), reference units

  // Degrees, positive right (clockwise).
  float angle() const { return angle_; }
  bool held() const { return pointer_ != kNone; }

  bool handlesPointer() const override { return true; }
  void onPointerDown(const platform::PointerEvent& e) override;
  void onPointerUp(const platform::PointerEvent& e) override;
  void onUpdate() override;
  void onDisable() override;

 private:
  static constexpr int kNone = -2;  // no pointer (the mouse is -1)
  // Where the holding pointer is now, screen pixels; false when it is gone.
  bool pointerPosition(platform::Vec2& out) const;
  float bearing(platform::Vec2 screen) const;  // degrees about the centre, clockwise from up
  void placeMarker();

  int pointer_ = kNone;
  float angle_ = 0;
  float lastBearing_ = 0;
};
