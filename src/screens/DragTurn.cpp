/*
 * Follows one pointer from press to release: each update turns the target by the sideways distance
 * covered since the previous one.
 */
#include "screens/DragTurn.h"

#include "platform/Events.h"
#include "platform/Input.h"
#include "platform/SceneObject.h"

OFFROAD_HANDLERS(DragTurn, )

void DragTurn::onPointerDown(const platform::PointerEvent& e) {
  held_ = true;
  pointer_ = e.pointerId;
  last_ = e.position;
}

void DragTurn::onPointerUp(const platform::PointerEvent& e) {
  if (e.pointerId == pointer_) held_ = false;
}

void DragTurn::onDisable() {
  held_ = false;
}

void DragTurn::onUpdate() {
  if (!held_ || !target) return;
  platform::Vec2 now = last_;
  if (pointer_ == -1) {
    now = input().mousePosition();
  } else {
    bool found = false;
    for (const platform::Touch& t : input().touches())
      if (t.fingerId == pointer_) {
        now = t.position;
        found = true;
      }
    if (!found) {
      // A finger missing from the touch list ends the drag even if no release was delivered.
      held_ = false;
      return;
    }
  }
  // Dragging right turns the near side of the vehicle to the right.
  target->rotate({0, 1, 0}, -(now.x - last_.x) * degreesPerPixel, false);
  // Keeps the next turn to new movement only: x going from 100 to 120 at 0.35 degrees per pixel
  // turns by -7.
  last_ = now;
}
