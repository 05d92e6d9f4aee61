#pragma once

#include "platform/Behaviour.h"

// The keyboard's quit and fullscreen keys: Escape ends the application at
// once; Page Up switches between a window of the size the screen had and
// fullscreen at the display's current resolution. Headless there is no
// display: the switch keeps its own count of the state and changes nothing.
class JSExitApplication : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(JSExitApplication)

 public:
  void ToggleFullscreen();

  void onStart() override;
  void onUpdate() override;

  bool isFullscreenForTests() const { return isFullscreen; }

 private:
  // What this behaviour believes, whatever the display's real mode is.
  bool isFullscreen = false;
  // The window's size to return to from fullscreen, in pixels.
  int screenWidth = 0;
  int screenHeight = 0;
};
