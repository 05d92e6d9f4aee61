/*
 * Polls two keys once a frame and turns them into a quit request and a window/fullscreen switch.
 * The switch is also registered as a named handler, so both routes share one flag and one stored
 * size.
 */
#include "promo/JSExitApplication.h"

#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/render/GraphicsBackend.h"

OFFROAD_HANDLERS(JSExitApplication, .add("ToggleFullscreen", &JSExitApplication::ToggleFullscreen))

void JSExitApplication::onStart() {
  screenWidth = static_cast<int>(engine().screenSize().x);
  screenHeight = static_cast<int>(engine().screenSize().y);
}

void JSExitApplication::onUpdate() {
  if (input().keyDown(platform::Key::Escape)) engine().requestQuit();
  if (input().keyDown(platform::Key::PageUp)) ToggleFullscreen();
}

void JSExitApplication::ToggleFullscreen() {
  const bool wasFullscreen = isFullscreen;
  isFullscreen = !isFullscreen;
  platform::GraphicsBackend* display = engine().graphics();
  if (wasFullscreen) {
    if (display) display->setResolution(screenWidth, screenHeight, false);
    return;
  }
  // Read again just before going fullscreen, so a window resized since onStart gets its latest
  // size back. The way out must not read it, as the screen then has the fullscreen size.
  screenWidth = static_cast<int>(engine().screenSize().x);
  screenHeight = static_cast<int>(engine().screenSize().y);
  if (display) {
    const platform::Vec2 resolution = display->displayResolution();
    display->setResolution(static_cast<int>(resolution.x), static_cast<int>(resolution.y), true);
  }
}
