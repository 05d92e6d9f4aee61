#pragma once

namespace platform {
class Scene;
}

namespace content {

struct SoundBank;

// The menu scene "Menu": the main page with the coin offer, the settings,
// language, privacy and quit pages with the first-run hints, the level screen
// with its scrolling list, and the garage page over a 3D garage in which the
// five vehicles turn on a turntable under the lights.
void buildMenuScene(platform::Scene& scene, const SoundBank& sounds);

}  // namespace content
