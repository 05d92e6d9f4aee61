#pragma once

#include <vector>

#include "platform/Behaviour.h"
#include "platform/Routine.h"

namespace platform {
class SceneObject;
}  // namespace platform

class JSInputController;

// Switches a vehicle's light objects by activating and deactivating them:
// headlights (H or the headlights button), turn signals that blink (T or the
// signal button), extra lights (E or the extra button), and reverse and brake
// lights that follow the S and Space keys.
class JSVehicleLightControl : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(JSVehicleLightControl)

 public:
  std::vector<platform::SceneObject*> headlightElements;
  std::vector<platform::SceneObject*> signalElements;  // they blink
  std::vector<platform::SceneObject*> extraLightsElements;
  std::vector<platform::SceneObject*> reverseLightsElements;
  std::vector<platform::SceneObject*> brakeLightsElements;

 private:
  bool lightsOn = false;
  bool signalOn = false;
  bool extraLightsOn = false;
  float flickerSpeed = 0.5f;                           // seconds between two blinks of the turn signals
  bool isFlickering = false;                           // the blink routine should keep running
  JSInputController* mobileInputController = nullptr;  // looked up until found

 public:
  void ToggleLights();
  void ToggleSignal();
  void ToggleExtraLights();
  void ToggleReverseLights(bool isOn);
  void ToggleBrakeLights(bool isOn);
  void StartFlickering();
  void StopFlickering();

  // The blink routine: inverts every signal object, then waits flickerSpeed.
  platform::Routine FlickerSignals();

  void onUpdate() override;

  // Read-only views for tests and the debug dump.
  bool lightsOnForTests() const { return lightsOn; }
  bool signalOnForTests() const { return signalOn; }
  bool extraLightsOnForTests() const { return extraLightsOn; }
  bool isFlickeringForTests() const { return isFlickering; }

 private:
  platform::RoutineHandle flickerRoutine_;
};
