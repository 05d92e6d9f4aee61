#include "content/SteeringWheel.h"

#include <cmath>

#include "platform/Events.h"
#include "platform/Input.h"
#include "platform/Math.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"
#include "platform/ui/Ui.h"

OFFROAD_HANDLERS(SteeringWheel, )

using platform::Vec2;

float SteeringWheel::bearing(Vec2 screen) const {
  const Vec2 d = screen - platform::uiScreenRect(object()).center();
  return glm::degrees(std::atan2(d.x, d.y));
}

bool SteeringWheel::pointerPosition(Vec2& out) const {
  const platform::Input& in = input();
  if (pointer_ == -1) {
    out = in.mousePosition();
    return in.mouseButton(0);
  }
  for (const platform::Touch& t : in.touches())
    if (t.fingerId == pointer_) {
      out = t.position;
      return true;
    }
  return false;
}

void SteeringWheel::onPointerDown(const platform::PointerEvent& e) {
  pointer_ = e.pointerId;
  lastBearing_ = bearing(e.position);
}

void SteeringWheel::onPointerUp(const platform::PointerEvent& e) {
  if (e.pointerId == pointer_) pointer_ = kNone;
}

void SteeringWheel::onDisable() {
  pointer_ = kNone;
  angle_ = 0;
  placeMarker();
}

void SteeringWheel::onUpdate() {
  Vec2 at;
  if (pointer_ != kNone && pointerPosition(at)) {
    // Turned by the change of the pointer's bearing, so a grab anywhere on
    // the rim turns from where it is; through the bottom it wraps, not jumps.
    const float now = bearing(at);
    float delta = now - lastBearing_;
    if (delta > 180) delta -= 360;
    if (delta < -180) delta += 360;
    lastBearing_ = now;
    angle_ = std::clamp(angle_ + delta, -maxAngle, maxAngle);
  } else {
    pointer_ = kNone;
    angle_ = platform::moveTowards(angle_, 0, returnSpeed * time().unscaledDeltaTime);
  }
  placeMarker();
}

void SteeringWheel::placeMarker() {
  if (!marker) return;
  auto* rect = marker->get<platform::UiRect>();
  if (!rect) return;
  const float a = glm::radians(angle_);
  rect->anchoredPosition = {markerRadius * std::sin(a), markerRadius * std::cos(a)};
  // A compact layout's smaller wheel keeps the marker on its own rim.
  if (rect->compact) rect->compact->anchoredPosition = Vec2(std::sin(a), std::cos(a)) * compactMarkerRadius;
}
