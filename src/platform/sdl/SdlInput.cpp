/*
 * Translates SDL events into calls on the engine's input. apply() takes one event at a time, looks
 * its codes up in the static mapping functions, converts positions with the sizes last given to
 * setSizes(), and posts the result. Quit, resize and background changes go back to the caller
 * through the outcome instead. Between events the class remembers which fingers are down, which
 * controllers are open and which sensor it listens to, so that later motion, lift and removal
 * events find their match.
 */
#include "platform/sdl/SdlInput.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

namespace platform {

// Both sizes are held to at least 1, because mouseToScreen() divides by the window size and a
// closed window reports zero.
void SdlInput::setSizes(Vec2 windowSize, Vec2 drawableSize) {
  window_ = glm::max(windowSize, Vec2(1));
  drawable_ = glm::max(drawableSize, Vec2(1));
}

void SdlInput::openDevices() {
  // Does nothing when a sensor is already open, so a repeated call does not open a second one.
  if (sensor_ || !(SDL_WasInit(SDL_INIT_SENSOR) & SDL_INIT_SENSOR)) return;
  for (int i = 0; i < SDL_NumSensors(); ++i) {
    if (SDL_SensorGetDeviceType(i) != SDL_SENSOR_ACCEL) continue;
    if (SDL_Sensor* sensor = SDL_SensorOpen(i)) {
      sensor_ = sensor;
      sensorId_ = SDL_SensorGetInstanceID(sensor);
      return;
    }
  }
}

// Must run before the SDL subsystems quit. The members are reset as well, so a second call finds
// nothing to close.
void SdlInput::closeDevices() {
  for (auto& [id, controller] : controllers_) SDL_GameControllerClose(static_cast<SDL_GameController*>(controller));
  controllers_.clear();
  if (sensor_) SDL_SensorClose(static_cast<SDL_Sensor*>(sensor_));
  sensor_ = nullptr;
  sensorId_ = -1;
}

// Taking |x| gives the same roll for either landscape way up and keeps the angle within 90 degrees
// of level. For example, x = 8.5 and y = 4.9 give about -30, and so do x = -8.5 and y = 4.9.
float SdlInput::rollFromGravity(float x, float y) {
  if (x == 0 && y == 0) return 0;
  return -glm::degrees(std::atan2(y, std::fabs(x)));
}

std::optional<PadButton> SdlInput::padButtonFor(int sdlButton) {
  switch (sdlButton) {
    case SDL_CONTROLLER_BUTTON_A:
      return PadButton::A;
    case SDL_CONTROLLER_BUTTON_B:
      return PadButton::B;
    case SDL_CONTROLLER_BUTTON_X:
      return PadButton::X;
    case SDL_CONTROLLER_BUTTON_Y:
      return PadButton::Y;
    case SDL_CONTROLLER_BUTTON_START:
      return PadButton::Start;
    case SDL_CONTROLLER_BUTTON_BACK:
      return PadButton::Back;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return PadButton::DpLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return PadButton::DpRight;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return PadButton::DpUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return PadButton::DpDown;
    default:
      return std::nullopt;
  }
}

std::optional<PadAxis> SdlInput::padAxisFor(int sdlAxis) {
  switch (sdlAxis) {
    case SDL_CONTROLLER_AXIS_LEFTX:
      return PadAxis::LeftX;
    case SDL_CONTROLLER_AXIS_LEFTY:
      return PadAxis::LeftY;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
      return PadAxis::LeftTrigger;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
      return PadAxis::RightTrigger;
    default:
      return std::nullopt;
  }
}

// The negative side reaches one step further than the positive: -32768 / 32767 falls just below
// -1, and the clamp brings it back.
float SdlInput::padAxisValue(int raw) {
  return std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
}

// The two ranges are mapped by offset, so Key must list A to Z and Num1 to Num9 consecutively in
// SDL's order: D lies 3 past A on both sides. SDL places 0 after 9, so it is mapped on its own
// below.
std::optional<Key> SdlInput::keyFor(int scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
    return static_cast<Key>(static_cast<int>(Key::A) + (scancode - SDL_SCANCODE_A));
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
    return static_cast<Key>(static_cast<int>(Key::Num1) + (scancode - SDL_SCANCODE_1));
  switch (scancode) {
    case SDL_SCANCODE_0:
      return Key::Num0;
    case SDL_SCANCODE_SPACE:
      return Key::Space;
    case SDL_SCANCODE_ESCAPE:
      return Key::Escape;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return Key::Return;
    case SDL_SCANCODE_PAGEUP:
      return Key::PageUp;
    case SDL_SCANCODE_PAGEDOWN:
      return Key::PageDown;
    case SDL_SCANCODE_UP:
      return Key::Up;
    case SDL_SCANCODE_DOWN:
      return Key::Down;
    case SDL_SCANCODE_LEFT:
      return Key::Left;
    case SDL_SCANCODE_RIGHT:
      return Key::Right;
    case SDL_SCANCODE_AC_BACK:
      return Key::Escape;  // a phone's back button
    default:
      return std::nullopt;
  }
}

int SdlInput::mouseButtonFor(int sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return -1;
  }
}

// SDL counts y downward from the top, so it is flipped here. With a 1280x720 window on a 2560x1440
// drawable, (100, 50) becomes (200, 1340).
Vec2 SdlInput::mouseToScreen(float x, float y) const {
  const Vec2 scale = drawable_ / window_;
  return {x * scale.x, drawable_.y - y * scale.y};
}

Vec2 SdlInput::fingerToScreen(float x, float y) const {
  return {x * drawable_.x, (1.0f - y) * drawable_.y};
}

// Both numbers form the key, so equal finger numbers on two touch devices stay apart. A freed id
// is reused: with 0 and 1 down, lifting 0 gives the next new finger 0 again, while the other keeps
// 1.
int SdlInput::fingerId(std::int64_t touch, std::int64_t finger, bool create) {
  const auto key = std::make_pair(touch, finger);
  if (auto it = fingers_.find(key); it != fingers_.end()) return it->second;
  if (!create) return -1;
  int id = 0;
  while (std::any_of(fingers_.begin(), fingers_.end(), [&](const auto& f) { return f.second == id; })) ++id;
  fingers_[key] = id;
  return id;
}

// Works in two stages: quit and window events are handled whatever takeInput says, and the rest is
// dropped without it.
void SdlInput::apply(const SDL_Event& e, Input& input, bool takeInput, Outcome& outcome) {
  switch (e.type) {
    case SDL_QUIT:
      outcome.quit = true;
      return;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
        outcome.resized = true;
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && takeInput) {
        // Nothing stays held while another window has the keyboard.
        input.releaseAll();
        // Forgotten along with the release: later motion or lift events of these fingers find no
        // id and are ignored until a new press.
        fingers_.clear();
      }
      return;
    default:
      break;
  }
  if (!takeInput) return;
  switch (e.type) {
    case SDL_APP_WILLENTERBACKGROUND:
      outcome.background = true;
      // A finger on the screen as the app leaves never gets its lift.
      input.releaseAll();
      fingers_.clear();
      return;
    case SDL_APP_DIDENTERFOREGROUND:
      outcome.background = false;
      return;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (e.key.repeat) return;  // held keys are the input's business
      if (auto k = keyFor(e.key.keysym.scancode)) input.postKey(*k, e.type == SDL_KEYDOWN);
      return;
    case SDL_MOUSEMOTION:
      // Mouse events SDL makes up from touches are skipped here and below, since the finger events
      // already report the same contact.
      if (e.motion.which == SDL_TOUCH_MOUSEID) return;
      input.postMouseMove(mouseToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return;
      const int b = mouseButtonFor(e.button.button);
      if (b < 0) return;
      // The press happens where the button event says, even without a motion event before it.
      input.postMouseMove(mouseToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
      input.postMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
      return;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) return;
      float notches = e.wheel.preciseY;
      // A flipped wheel reports its values reversed; negating them gives the same sign for the
      // same turn under either setting.
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      input.postWheelNotches(notches);
      return;
    }
    case SDL_CONTROLLERDEVICEADDED: {
      // On arrival SDL gives a device index, but on removal an instance id. The map is therefore
      // keyed by the instance id, read from the opened controller.
      SDL_GameController* controller = SDL_GameControllerOpen(e.cdevice.which);
      if (!controller) return;
      const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
      if (controllers_.count(id)) {
        SDL_GameControllerClose(controller);  // opened twice: the count keeps one
        return;
      }
      controllers_[id] = controller;
      // The connected controllers count as one pad, so just the first arrival and the last removal
      // are posted.
      if (controllers_.size() == 1) input.postPadConnected(true);
      return;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      auto it = controllers_.find(e.cdevice.which);
      if (it == controllers_.end()) return;
      SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second));
      controllers_.erase(it);
      if (controllers_.empty()) input.postPadConnected(false);
      return;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (auto b = padButtonFor(e.cbutton.button)) input.postPadButton(*b, e.type == SDL_CONTROLLERBUTTONDOWN);
      return;
    case SDL_CONTROLLERAXISMOTION:
      if (auto a = padAxisFor(e.caxis.axis)) input.postPadAxis(*a, padAxisValue(e.caxis.value));
      return;
    case SDL_SENSORUPDATE:
      // Updates from a sensor other than the opened one are ignored.
      if (sensor_ && e.sensor.which == sensorId_) input.postTilt(rollFromGravity(e.sensor.data[0], e.sensor.data[1]));
      return;
    case SDL_FINGERDOWN: {
      const int id = fingerId(e.tfinger.touchId, e.tfinger.fingerId, true);
      input.postTouch(id, fingerToScreen(e.tfinger.x, e.tfinger.y), true);
      return;
    }
    case SDL_FINGERMOTION: {
      const int id = fingerId(e.tfinger.touchId, e.tfinger.fingerId, false);
      // Motion never creates an id, so a finger whose press was not seen here cannot start a
      // pointer.
      if (id >= 0) input.postTouchMove(id, fingerToScreen(e.tfinger.x, e.tfinger.y));
      return;
    }
    case SDL_FINGERUP: {
      const int id = fingerId(e.tfinger.touchId, e.tfinger.fingerId, false);
      if (id < 0) return;
      input.postTouch(id, fingerToScreen(e.tfinger.x, e.tfinger.y), false);
      // Frees the id for the next finger to press.
      fingers_.erase({e.tfinger.touchId, e.tfinger.fingerId});
      return;
    }
    default:
      return;
  }
}

}  // namespace platform
