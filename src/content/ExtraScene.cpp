#include "content/ExtraScene.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bot/Autopilot.h"
#include "bot/CourseDrive.h"
#include "camera/JSFollowCamera.h"
#include "content/ChaseCameras.h"
#include "content/DrivingPanel.h"
#include "content/LevelHud.h"
#include "content/Sounds.h"
#include "content/Sun.h"
#include "content/Vehicles.h"
#include "course/CourseBuilder.h"
#include "level/Pause.h"
#include "level/Player.h"
#include "level/SpawnTruck.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Light.h"
#include "platform/ParticleSystem.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/SettingsStore.h"
#include "platform/ui/Ui.h"
#include "state/Keys.h"
#include "vehicle/JSInputController.h"

namespace content {

using platform::SceneObject;
using platform::Vec3;

namespace {

constexpr float kLevelFogDensity = 0.006f;  // per metre: nearly opaque by 300 m
constexpr float kLevelFarClip = 320;        // m

// Rain: streaks falling from a wide disc above and ahead of the camera,
// so that wherever the vehicle drives it drives into rain.
void addRain(SceneObject& camera, Pause& pause) {
  SceneObject& rain = camera.createChild("RainStart");
  rain.setLocalPosition({0, 12, 8});
  rain.setLocalEulerAngles({90, 0, 0});  // emitting along +z: straight down
  auto& particles = rain.add<platform::ParticleSystem>();
  particles.shape = platform::ParticleSystem::Shape::Cone;
  particles.shapeRadius = 22;
  particles.coneAngle = 4;
  particles.startSpeed = 14;
  particles.gravity = {0, -9.8f, 0};
  particles.lifetime = 1.1f;
  particles.startSize = 0.07f;
  particles.emissionRate = 1400;
  particles.maxParticles = 2000;
  particles.color = {0.78f, 0.84f, 0.93f, 0.55f};
  particles.playOnAwake = true;
  rain.setActive(false);
  pause.RainStart = &rain;
}

}  // namespace

void buildExtraScene(platform::Scene& scene, const SoundBank& sounds) {
  platform::Engine& engine = scene.engine();
  const int levelNumber = engine.settings().getInt(keys::LevelNumber);
  // The level controller comes first: as it is created it activates the
  // level's root, whose course is then built before the vehicle is placed.
  SceneObject& controllerObject = scene.create("LevelController");
  auto& pause = controllerObject.add<Pause>();
  pause.SkyboxSunny.name = "SkyboxSunny";
  pause.SkyboxRainy.name = "SkyboxRainy";
  pause.SkyboxNight.name = "SkyboxNight";
  // Fog closes the view before the chase camera's far plane, so nothing
  // beyond it is drawn and the course's edge never shows.
  for (platform::SkyMaterial* sky : {&pause.SkyboxSunny, &pause.SkyboxRainy, &pause.SkyboxNight})
    sky->fogDensity = std::max(sky->fogDensity, kLevelFogDensity);
  // Until the controller applies the level's own preset.
  engine.renderSettings().skybox = pause.SkyboxSunny;

  // The course::kLevelCount level roots, inactive. The stored level's course is generated
  // here, since its start pose and its route are needed now.
  std::shared_ptr<const course::Course> current;
  for (int i = 0; i < course::kLevelCount; ++i) {
    SceneObject& root = scene.create("level[" + std::to_string(i) + "]");
    auto& loader = root.add<course::CourseLoader>();
    loader.level = i + 1;
    if (i + 1 == levelNumber) {
      current = std::make_shared<const course::Course>(course::generateCourse(course::courseParamsFor(i + 1)));
      loader.prepared = current;
    }
    root.setActive(false);
    pause.level.push_back(&root);
  }

  pause.sun = &makeSun(scene, "sun", {48, -35, 0}, 1.6f);

  // The five vehicles, inactive, each with the mission rules (only the one
  // brought out runs them).
  const auto tunings = vehicleTunings();
  std::vector<SceneObject*> trucks;
  for (int i = 0; i < kVehicleCount; ++i) trucks.push_back(&buildVehicle(scene, i, tunings[i], sounds));
  SceneObject& spawn = scene.create("SpawnTruck");
  if (current) {
    spawn.setPosition(current->startPosition + Vec3(0, startPoseHeight(tunings), 0));
    spawn.setEulerAngles({0, glm::degrees(current->startYaw), 0});
  }
  spawn.add<SpawnTruck>().Truck = trucks;

  JSInputController& input = buildDrivingPanel(scene);
  JSFollowCamera& follow = buildChaseCameras(scene, trucks, input);
  follow.object().get<platform::Camera>()->farClip = kLevelFarClip;
  addRain(follow.object(), pause);

  LevelHud hud = buildLevelHud(scene, pause, sounds);
  if (SceneObject* banner = scene.find("Hud/CounterPanel/Title"))
    banner->get<platform::Text>()->setText("LEVEL " + std::to_string(levelNumber) + " \xC2\xB7 GO!");
  pause.PauseSetting = hud.PauseSetting;
  pause.LoadingPanl = hud.LoadingPanl;
  pause.backgrndMusic = hud.backgrndMusic;
  pause.timer = hud.timer;
  pause.TimesText = hud.TimesText;
  pause.InstructionPanel = hud.InstructionPanel;
  pause.TransparentPanel = hud.TransparentPanel;
  pause.CounterPanel = hud.CounterPanel;
  for (SceneObject* truck : trucks) {
    auto& rules = truck->add<Player>();
    rules.JSPlayer = &follow;
    rules.WinTxt = hud.WinTxt;
    rules.FailTxt = hud.FailTxt;
    rules.RemainCk = hud.RemainCk;
    rules.TotalCk = hud.TotalCk;
    rules.CubeAud = hud.CubeAud;
    rules.pauseAds = &pause;
    rules.Healthtxt = hud.Healthtxt;
    rules.LoadingPanl = hud.LoadingPanl;
  }

  // The driving bot, on the vehicle the garage chose, along the course's route.
  SceneObject& botObject = scene.create("Autopilot");
  auto& bot = botObject.add<Autopilot>();
  int player = engine.settings().getInt(keys::player);
  if (player < 0 || player >= kVehicleCount) player = 0;
  bot.vehicle = trucks[static_cast<std::size_t>(player)];
  bot.input = &input;
  if (current) bot.path = courseDrivePath(*current);
  const PlayOptions* options = engine.service<PlayOptions>();
  bot.engagedAtStart = options && options->autopilot;
}

}  // namespace content
