#pragma once

#include "platform/Behaviour.h"
#include "platform/Math.h"

namespace platform {
class SceneObject;
}

// Turns an object about its vertical axis while a pointer that went down on
// this UI element is dragged sideways (the garage's turntable under the
// finger). Its element takes the press; buttons above it keep theirs.
class DragTurn : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(DragTurn)

 public:
  platform::SceneObject* target = nullptr;
  float degreesPerPixel = 0.35f;  // degrees of turn per screen pixel dragged

  bool handlesPointer() const override { return true; }
  void onPointerDown(const platform::PointerEvent& e) override;
  void onPointerUp(const platform::PointerEvent& e) override;
  void onDisable() override;
  void onUpdate() override;

 private:
  bool held_ = false;
  int pointer_ = -1;  // -1: the mouse; else a finger
  platform::Vec2 last_{0};
};
