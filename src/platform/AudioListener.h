#pragma once

#include "platform/Behaviour.h"

namespace platform {

// Hears for the scene; a mixer places the sound relative to the enabled
// listener's object. Its enabled switch is per listener; the global pause of
// every sound is Engine::audioPaused().
class AudioListener : public Behaviour {
  OFFROAD_CLASS(AudioListener)
};

// The first enabled listener on an active object, in hierarchy order, or nullptr.
AudioListener* activeListener(const Engine& engine);

}  // namespace platform
