#pragma once

namespace platform {
class AudioSource;
class Button;
class Canvas;
class Image;
class Scene;
class SceneObject;
class Text;
}  // namespace platform

class Pause;

namespace content {

struct SoundBank;

// What a level run shows over the course: the countdown, the checkpoint and
// health counts, the level number, the speedometer and the progress bar
// (their gauges are the scene's to drive), the pause and control-scheme
// buttons, the pause menu, the first-run instructions, the
// start banner, the result messages, the loading overlay, and the music and
// checkpoint sound. The level controller's and the mission rules' fields
// point here.
struct LevelHud {
  platform::Text* timer = nullptr;
  platform::Text* TotalCk = nullptr;
  platform::Text* RemainCk = nullptr;
  platform::Text* Healthtxt = nullptr;
  platform::Text* LevelTxt = nullptr;      // "LEVEL n"
  platform::Text* Speedometer = nullptr;   // "N km/h"
  platform::Image* ProgressBar = nullptr;  // fill 0 ... 1 along the course
  platform::Text* SchemeTxt = nullptr;     // the control scheme's name on its button
  platform::Button* PauseBtn = nullptr;
  platform::Button* ControlBtn = nullptr;
  platform::SceneObject* PauseSetting = nullptr;
  platform::SceneObject* InstructionPanel = nullptr;
  platform::SceneObject* TransparentPanel = nullptr;
  platform::SceneObject* CounterPanel = nullptr;
  platform::SceneObject* TimesText = nullptr;
  platform::SceneObject* WinTxt = nullptr;
  platform::SceneObject* FailTxt = nullptr;
  platform::Canvas* LoadingPanl = nullptr;
  platform::AudioSource* backgrndMusic = nullptr;
  platform::AudioSource* CubeAud = nullptr;
};

// Builds the HUD, binding its buttons to `controller`'s handlers.
LevelHud buildLevelHud(platform::Scene& scene, Pause& controller, const SoundBank& sounds);

}  // namespace content
