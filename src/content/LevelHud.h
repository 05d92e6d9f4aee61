#pragma once

namespace platform {
class AudioSource;
class Button;
class Canvas;
class Scene;
class SceneObject;
class Text;
}  // namespace platform

class Pause;

namespace content {

struct SoundBank;

// What a level run shows over the course: the countdown, the checkpoint and
// health counts, the pause button and menu, the first-run instructions, the
// start banner, the result messages, the loading overlay, and the music and
// checkpoint sound. The level controller's and the mission rules' fields
// point here.
struct LevelHud {
  platform::Text* timer = nullptr;
  platform::Text* TotalCk = nullptr;
  platform::Text* RemainCk = nullptr;
  platform::Text* Healthtxt = nullptr;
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
