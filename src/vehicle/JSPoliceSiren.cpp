/*
 * Each frame onUpdate looks for a toggle and, on one, flips isSirenOn and passes it on to the
 * sound, the lights and a repeating timer that runs FlickerLights. The timer refers to that method
 * by name, so the string in the handler table must match the ones given to invokeRepeating and
 * cancelInvoke. Between toggles onUpdate only polls.
 */
#include "vehicle/JSPoliceSiren.h"

#include "platform/AudioSource.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/SceneObject.h"
#include "vehicle/JSCustomButton.h"
#include "vehicle/JSInputController.h"

OFFROAD_HANDLERS(JSPoliceSiren, .add("ToggleSirenLights", &JSPoliceSiren::ToggleSirenLights)
                                    .add("FlickerLights", &JSPoliceSiren::FlickerLights))

void JSPoliceSiren::ToggleSirenLights() {
  if (isSirenOn) {
    invokeRepeating("FlickerLights", 0, 0.1);
    if (sirenSound) sirenSound->play();
  } else {
    cancelInvoke("FlickerLights");
    if (sirenSound) sirenSound->stop();
  }
}

void JSPoliceSiren::ToggleLightsVisibility(const std::vector<platform::SceneObject*>& lights, bool isEnabled) {
  for (platform::SceneObject* o : lights)
    if (o) o->setActive(isEnabled);
}

void JSPoliceSiren::FlickerLights() {
  platform::Engine& e = engine();
  for (platform::SceneObject* o : redLights)
    if (e.randomValue() < 0.8f && o) o->setActive(!o->activeSelf());
  // Compared with 1.5, so every blue light changes on every tick; the draw
  // still happens, which keeps the shared generator's sequence as it is.
  for (platform::SceneObject* o : blueLights)
    if (e.randomValue() < 1.5f && o) o->setActive(!o->activeSelf());
}

void JSPoliceSiren::onUpdate() {
  if (!mobileInputController) mobileInputController = engine().findFirst<JSInputController>();
  JSInputController* panel = mobileInputController;
  const bool toggled =
      input().keyDown(platform::Key::P) || (panel && panel->sirenButton && panel->sirenButton->IsButtonClicked());
  if (!toggled) return;
  // The flag flips first because the calls below read it. The timer is cancelled before the lights
  // are set, so lights that the last tick left lit go out and stay out.
  isSirenOn = !isSirenOn;
  ToggleSirenLights();
  ToggleLightsVisibility(redLights, isSirenOn);
  ToggleLightsVisibility(blueLights, isSirenOn);
}
