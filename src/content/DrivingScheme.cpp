/*
 * Turns the stored control scheme into a panel layout and, for tilt, wheel and controller, into
 * presses on the same on-screen buttons that JSInputController holds. Refresh reads the setting
 * and show switches scheme, while applyLayout decides which controls are visible. After that
 * check, onUpdate runs drive, which reads the device and goes through want to set the button
 * flags. held_ records what this class itself is pressing, so those presses can be released
 * whenever the scheme, the device or the enabled state changes.
 */
#include "content/DrivingScheme.h"

#include <algorithm>
#include <string>

#include "content/SteeringWheel.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/SettingsStore.h"
#include "platform/Time.h"
#include "platform/ui/Ui.h"
#include "state/Keys.h"
#include "vehicle/JSCustomButton.h"
#include "vehicle/JSInputController.h"

OFFROAD_HANDLERS(DrivingScheme, .add("Refresh", &DrivingScheme::Refresh))

namespace {

constexpr float kPollInterval = 0.2f;  // unscaled s between reads of the stored scheme

void setActive(platform::SceneObject* object, bool active) {
  if (object && object->activeSelf() != active) object->setActive(active);
}

// The width of the gauge's rect in reference units on the current layout.
float gaugeWidth(const platform::SceneObject& gauge) {
  // Compact layouts carry their own size, so the marker's travel has to follow whichever rect is
  // in use.
  const auto* rect = gauge.get<platform::UiRect>();
  if (!rect) return 0;
  return rect->compact && platform::compactLayout(gauge.engine()) ? rect->compact->sizeDelta.x : rect->sizeDelta.x;
}

// A click on a panel button, as a tap gives it.
void click(JSCustomButton* button) {
  if (button) button->isButtonClicked = true;
}

}  // namespace

const char* DrivingScheme::schemeName(int scheme) {
  switch (scheme) {
    case Tilt:
      return "TILT";
    case Wheel:
      return "WHEEL";
    case Controller:
      return "PAD";
    default:
      return "ARROWS";
  }
}

void DrivingScheme::onStart() {
  Refresh();
}

void DrivingScheme::Refresh() {
  pollClock_ = 0;
  const int stored = settings().getInt(keys::controlN);
  // A stored value outside 0 ... 3 plays as the arrows.
  show(stored >= Arrows && stored <= Controller ? stored : Arrows);
}

void DrivingScheme::show(int scheme) {
  // Polling comes through here several times a second; without this return each poll would release
  // the held buttons and redo the layout.
  if (scheme == scheme_) return;
  releaseAll();
  scheme_ = scheme;
  if (scheme_ == Tilt && !input().hasTilt() && !noticeGiven_) {
    noticeGiven_ = true;
    log().info("controls: no tilt sensor on this device, steering with the arrows");
    setActive(noSensorNotice, true);
  }
  if (scheme_ != Tilt) setActive(noSensorNotice, false);  // it speaks of tilt only
  if (schemeLabel) schemeLabel->setText(schemeName(scheme_));
  applyLayout();
}

void DrivingScheme::applyLayout() {
  // Both results are kept so that onUpdate can compare them with the device's present state and
  // notice a change.
  tiltUsable_ = scheme_ == Tilt && input().hasTilt();
  padShown_ = scheme_ == Controller && input().padConnected();
  setActive(arrows, scheme_ == Arrows || (scheme_ == Tilt && !tiltUsable_) || (scheme_ == Controller && !padShown_));
  setActive(tiltGauge, tiltUsable_);
  if (wheel) setActive(&wheel->object(), scheme_ == Wheel);
  setActive(controllerLegend, padShown_);
  setActive(controllerHint, scheme_ == Controller && !padShown_);
  // Only the canvas component is switched off, not its object, which also carries this behaviour
  // and the input controller. The legend stays visible because it has a canvas of its own.
  if (panel) panel->setEnabled(!padShown_);
}

JSCustomButton* DrivingScheme::button(Slot slot) const {
  if (!controls) return nullptr;
  switch (slot) {
    case kLeft:
      return controls->leftButton;
    case kRight:
      return controls->rightButton;
    case kGas:
      return controls->accelerateButton;
    case kBrake:
      return controls->brakeButton;
    case kReverse:
      return controls->revButton;
    default:
      return nullptr;
  }
}

void DrivingScheme::want(Slot slot, bool down) {
  // Writes the flag only when this class's own wish changes. Writing false every frame would wipe
  // out presses that come from elsewhere, such as a finger on the pedals.
  if (held_[slot] == down) return;
  held_[slot] = down;
  if (JSCustomButton* b = button(slot)) b->isButtonPressed = down;
}

void DrivingScheme::releaseAll() {
  for (int i = 0; i < kSlots; ++i) want(static_cast<Slot>(i), false);
}

void DrivingScheme::onDisable() {
  // drive no longer runs once disabled, so a button still held here would stay pressed.
  releaseAll();
}

void DrivingScheme::steer(bool left, bool right) {
  // Left and right together cancel out, and neither button is held.
  want(kLeft, left && !right);
  want(kRight, right && !left);
}

void DrivingScheme::onUpdate() {
  // Unscaled time keeps the polling going while the time scale is 0, so a scheme changed then is
  // still picked up.
  pollClock_ += time().unscaledDeltaTime;
  if (pollClock_ >= kPollInterval) Refresh();
  // A sensor's first reading or a controller coming and going changes the layout.
  if ((scheme_ == Tilt && tiltUsable_ != input().hasTilt()) ||
      (scheme_ == Controller && padShown_ != input().padConnected())) {
    // Release first: if the device has gone, drive skips its branch and would never let go of what
    // it held.
    releaseAll();
    applyLayout();
  }
  drive();
}

void DrivingScheme::drive() {
  const platform::Input& in = input();
  switch (scheme_) {
    case Tilt: {
      if (!tiltUsable_) break;
      const float roll = in.tilt();
      steer(roll<-tiltDeadZone, roll> tiltDeadZone);
      if (tiltMarker) {
        if (auto* rect = tiltMarker->get<platform::UiRect>()) {
          // The 20 units match the inset used when the gauge is built: a width of 400 gives 180 of
          // travel either side, 240 gives 100. A roll of half tiltFullScale puts the marker
          // halfway out.
          const float halfTrack = tiltGauge ? gaugeWidth(*tiltGauge) * 0.5f - 20 : 0;
          rect->anchoredPosition.x = std::clamp(roll / tiltFullScale, -1.0f, 1.0f) * halfTrack;
        }
      }
      break;
    }
    case Wheel:
      if (wheel) steer(wheel->angle() < -wheelDeadZone, wheel->angle() > wheelDeadZone);
      break;
    case Controller:
      if (padShown_) driveByController();
      break;
    default:
      break;
  }
}

void DrivingScheme::driveByController() {
  using platform::PadAxis;
  using platform::PadButton;
  const platform::Input& in = input();
  const float x = in.padAxis(PadAxis::LeftX);
  steer(x < -stickDeadZone || in.padButton(PadButton::DpLeft), x > stickDeadZone || in.padButton(PadButton::DpRight));
  want(kGas, in.padAxis(PadAxis::RightTrigger) > triggerThreshold || in.padButton(PadButton::A));
  want(kBrake, in.padAxis(PadAxis::LeftTrigger) > triggerThreshold || in.padButton(PadButton::B));
  // Stick pulled back (SDL's y is positive down) or the d-pad's down.
  want(kReverse, in.padAxis(PadAxis::LeftY) > 1 - stickDeadZone || in.padButton(PadButton::DpDown));
  // These act on the press rather than the held state used for the pedals, so holding a button
  // does not click again every frame.
  if (in.padButtonDown(PadButton::X) && controls) click(controls->headLightsButton);
  if (in.padButtonDown(PadButton::Y) && controls) click(controls->sirenButton);
  if (in.padButtonDown(PadButton::DpUp) && controls) click(controls->signalLightsButton);
  if (in.padButtonDown(PadButton::Back) && cameraButton) cameraButton->click();
  if (in.padButtonDown(PadButton::Start) && pauseButton) pauseButton->click();
}
