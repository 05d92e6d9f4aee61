/*
 * Each frame onUpdate turns key and panel input into changes of three on/off flags, and the Toggle
 * methods copy those flags onto the light objects. A method such as ToggleLights applies its flag
 * and does not flip it, so the flag has to change before the call. The turn signals also run a
 * routine that inverts them at an interval. Reverse and brake lights keep no flag and follow their
 * keys.
 */
#include "vehicle/JSVehicleLightControl.h"

#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/SceneObject.h"
#include "vehicle/JSCustomButton.h"
#include "vehicle/JSInputController.h"

OFFROAD_HANDLERS(JSVehicleLightControl, .add("ToggleLights", &JSVehicleLightControl::ToggleLights)
                                            .add("ToggleSignal", &JSVehicleLightControl::ToggleSignal)
                                            .add("ToggleExtraLights", &JSVehicleLightControl::ToggleExtraLights)
                                            .add("StartFlickering", &JSVehicleLightControl::StartFlickering)
                                            .add("StopFlickering", &JSVehicleLightControl::StopFlickering))

namespace {

void setAllActive(const std::vector<platform::SceneObject*>& objects, bool active) {
  for (platform::SceneObject* o : objects)
    if (o) o->setActive(active);
}

// Asks a panel button for a pending click (consuming it); an unwired button has none.
bool clicked(JSCustomButton* button) {
  return button && button->IsButtonClicked();
}

}  // namespace

void JSVehicleLightControl::ToggleLights() {
  setAllActive(headlightElements, lightsOn);
}

void JSVehicleLightControl::ToggleSignal() {
  if (signalOn)
    StartFlickering();
  else
    StopFlickering();
  // With the signal off, this puts out the lights that the blink left lit when it was stopped.
  setAllActive(signalElements, signalOn);
}

void JSVehicleLightControl::ToggleExtraLights() {
  setAllActive(extraLightsElements, extraLightsOn);
}

void JSVehicleLightControl::ToggleReverseLights(bool isOn) {
  setAllActive(reverseLightsElements, isOn);
}

void JSVehicleLightControl::ToggleBrakeLights(bool isOn) {
  setAllActive(brakeLightsElements, isOn);
}

void JSVehicleLightControl::StartFlickering() {
  // One routine at a time: a second would invert the same objects again, and flickerRoutine_ holds
  // a single handle.
  if (isFlickering) return;
  isFlickering = true;
  flickerRoutine_ = startRoutine(FlickerSignals());
}

void JSVehicleLightControl::StopFlickering() {
  if (!isFlickering) return;
  isFlickering = false;
  // Clearing the flag alone is not enough: a routine still in its wait would find the flag true
  // again after a quick off and on, and would blink beside the new one.
  stopRoutine(flickerRoutine_);
  flickerRoutine_ = {};
}

platform::Routine JSVehicleLightControl::FlickerSignals() {
  while (isFlickering) {
    for (platform::SceneObject* o : signalElements)
      if (o) o->setActive(!o->activeSelf());
    // At 0.5 s a light is lit for half a second and dark for the next, a full cycle of 1 s.
    co_await platform::waitSeconds(flickerSpeed);
  }
}

void JSVehicleLightControl::onUpdate() {
  using platform::Key;
  const platform::Input& in = input();
  if (!mobileInputController) mobileInputController = engine().findFirst<JSInputController>();
  JSInputController* panel = mobileInputController;

  // A key wins over a click in the same frame; the click stays pending.
  if (in.keyDown(Key::H) || (panel && clicked(panel->headLightsButton))) {
    lightsOn = !lightsOn;
    ToggleLights();
  }
  if (in.keyDown(Key::T) || (panel && clicked(panel->signalLightsButton))) {
    signalOn = !signalOn;
    ToggleSignal();
  }
  if (in.keyDown(Key::E) || (panel && clicked(panel->extraLightsButton))) {
    extraLightsOn = !extraLightsOn;
    ToggleExtraLights();
  }
  if (in.key(Key::S)) ToggleReverseLights(true);
  if (in.keyUp(Key::S)) ToggleReverseLights(false);
  if (in.key(Key::Space)) ToggleBrakeLights(true);
  if (in.keyUp(Key::Space)) ToggleBrakeLights(false);
}
