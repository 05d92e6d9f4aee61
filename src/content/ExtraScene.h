#pragma once

namespace platform {
class Scene;
}

namespace content {

struct SoundBank;

// How a level run is played besides the player's own hands.
struct PlayOptions {
  // The driving bot takes the wheel when the level starts.
  bool autopilot = false;
};

// The level scene "extra": the kLevelCount level roots (each course built the first
// time its root is activated), the sky, sun and rain, the five vehicles with
// the mission rules, the vehicle placement on the start of the stored level,
// the driving panel, the cameras, the HUD, the level controller and the
// driving bot.
void buildExtraScene(platform::Scene& scene, const SoundBank& sounds);

}  // namespace content
