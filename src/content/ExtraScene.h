#pragma once

#include <memory>
#include <vector>

#include "content/LevelHud.h"

class GhostPlayback;
class JSFollowCamera;
class JSInputController;
class Pause;

namespace course {
struct Course;
}

namespace platform {
class Scene;
class SceneObject;
}  // namespace platform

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

// The pieces buildExtraScene puts together, in its order, for a scene that
// needs only some of them.
//
// The stage: the level controller with the level roots, the sky, sun and
// rain, the vehicles on the stored level's start, the driving panel, the
// cameras and the HUD wired to the controller; the level's ghost when one
// is kept and can be read.
struct LevelStage {
  Pause* controller = nullptr;
  std::shared_ptr<const course::Course> course;  // null for a level number without one
  std::vector<platform::SceneObject*> trucks;
  JSInputController* input = nullptr;
  JSFollowCamera* camera = nullptr;
  LevelHud hud;
  GhostPlayback* ghost = nullptr;  // on the object "Ghost"; null when the level keeps none
};
LevelStage buildLevelStage(platform::Scene& scene, const SoundBank& sounds);
// The mission rules on every vehicle (only the one brought out runs them),
// each with the recorder of its run.
void addMissionRules(const LevelStage& stage);
// The driving bot, on the vehicle the garage chose, along the course's route.
void addDrivingBot(platform::Scene& scene, const LevelStage& stage);

}  // namespace content
