#include "content/ExtraScene.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bot/Autopilot.h"
#include "bot/CourseDrive.h"
#include "camera/JSFollowCamera.h"
#include "content/ChaseCameras.h"
#include "content/DrivingGauges.h"
#include "content/DrivingPanel.h"
#include "content/DrivingScheme.h"
#include "content/LevelHud.h"
#include "content/Sounds.h"
#include "content/Sun.h"
#include "content/Vehicles.h"
#include "course/Course.h"
#include "course/CourseBuilder.h"
#include "level/GhostPlayback.h"
#include "level/GhostRecord.h"
#include "level/GhostRecorder.h"
#include "level/Pause.h"
#include "level/Player.h"
#include "level/SpawnTruck.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Light.h"
#include "platform/Log.h"
#include "platform/ParticleSystem.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/SettingsStore.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Ui.h"
#include "state/Keys.h"
#include "state/Results.h"
#include "vehicle/JSCustomButton.h"
#include "vehicle/JSInputController.h"
#include "vehicle/JSPoliceSiren.h"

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

// The level controller with its three skies; the scene shows the day sky
// until the controller applies the level's own preset.
Pause& addLevelController(platform::Scene& scene) {
  SceneObject& controllerObject = scene.create("LevelController");
  auto& pause = controllerObject.add<Pause>();
  pause.SkyboxSunny.name = "SkyboxSunny";
  pause.SkyboxRainy.name = "SkyboxRainy";
  pause.SkyboxNight.name = "SkyboxNight";
  // Fog closes the view before the chase camera's far plane, so nothing
  // beyond it is drawn and the course's edge never shows.
  for (platform::SkyMaterial* sky : {&pause.SkyboxSunny, &pause.SkyboxRainy, &pause.SkyboxNight})
    sky->fogDensity = std::max(sky->fogDensity, kLevelFogDensity);
  scene.engine().renderSettings().skybox = pause.SkyboxSunny;
  return pause;
}

// The course::kLevelCount level roots, inactive, as the controller's `level` list. The stored
// level's course is generated here, since its start pose and its route are
// needed now; returns it (null for a level number without a course).
std::shared_ptr<const course::Course> addLevelRoots(platform::Scene& scene, Pause& pause, int levelNumber) {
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
  return current;
}

// The five vehicles, inactive, and SpawnTruck on the course's start (at the
// origin without a course), which brings out the stored one.
std::vector<SceneObject*> addExtraVehicles(platform::Scene& scene, const SoundBank& sounds,
                                           const course::Course* current) {
  const auto tunings = vehicleTunings();
  std::vector<SceneObject*> trucks;
  for (int i = 0; i < kVehicleCount; ++i) trucks.push_back(&buildVehicle(scene, i, tunings[i], sounds));
  SceneObject& spawn = scene.create("SpawnTruck");
  if (current) {
    spawn.setPosition(current->startPosition + Vec3(0, startPoseHeight(tunings), 0));
    spawn.setEulerAngles({0, glm::degrees(current->startYaw), 0});
  }
  spawn.add<SpawnTruck>().Truck = trucks;
  return trucks;
}

// The controller's fields that point at the HUD.
void wireController(Pause& pause, const LevelHud& hud) {
  pause.PauseSetting = hud.PauseSetting;
  pause.LoadingPanl = hud.LoadingPanl;
  pause.backgrndMusic = hud.backgrndMusic;
  pause.timer = hud.timer;
  pause.TimesText = hud.TimesText;
  pause.InstructionPanel = hud.InstructionPanel;
  pause.TransparentPanel = hud.TransparentPanel;
  pause.CounterPanel = hud.CounterPanel;
}

// The gauges and the control scheme's buttons on the HUD; the siren button
// only for the vehicle that has a siren.
void wireDrivingScreen(platform::Scene& scene, LevelStage& stage, int levelNumber) {
  auto& gauges = stage.hud.Speedometer->object().add<DrivingGauges>();
  gauges.trucks = stage.trucks;
  gauges.Speedometer = stage.hud.Speedometer;
  gauges.ProgressBar = stage.hud.ProgressBar;
  gauges.WinTxt = stage.hud.WinTxt;
  if (levelNumber >= 1 && levelNumber <= course::kLevelCount)
    gauges.levelRoot = stage.controller->level[static_cast<std::size_t>(levelNumber - 1)];

  if (SceneObject* panel = scene.find("DrivingPanel"))
    if (auto* scheme = panel->get<DrivingScheme>()) {
      scheme->schemeLabel = stage.hud.SchemeTxt;
      scheme->pauseButton = stage.hud.PauseBtn;
      // After the cycle writes the next scheme, the panel shows it at once.
      stage.hud.ControlBtn->bind(*scheme, "Refresh");
    }

  int player = scene.engine().settings().getInt(keys::player);
  if (player < 0 || player >= kVehicleCount) player = 0;
  if (stage.input->sirenButton && !stage.trucks[static_cast<std::size_t>(player)]->get<JSPoliceSiren>())
    stage.input->sirenButton->object().setActive(false);
}

// The level's kept ghost, translucent in the recorded vehicle's body, placed
// on its first pose; none when the level keeps none. A record that cannot be
// read is said in one line and left for the next win to replace.
GhostPlayback* addGhost(platform::Scene& scene, int levelNumber) {
  if (!results::keepsRecords(levelNumber)) return nullptr;
  platform::Engine& engine = scene.engine();
  ghost::ReadResult read = ghost::decode(engine.settings().getString(results::ghostKey(levelNumber)));
  if (read.status == ghost::ReadResult::Status::Ok &&
      (read.record.vehicle < 0 || read.record.vehicle >= kVehicleCount)) {
    read.status = ghost::ReadResult::Status::Damaged;
    read.why = "vehicle " + std::to_string(read.record.vehicle) + " is not one of the " + std::to_string(kVehicleCount);
  }
  if (read.status == ghost::ReadResult::Status::Damaged)
    engine.log().error("the ghost of level " + std::to_string(levelNumber) + " cannot be read (" + read.why +
                       "); it is not shown, and the next win replaces it");
  if (read.status != ghost::ReadResult::Status::Ok) return nullptr;
  const auto tunings = vehicleTunings();
  SceneObject& look =
      buildVehicleLook(scene, "Ghost", read.record.vehicle, tunings[static_cast<std::size_t>(read.record.vehicle)]);
  look.add<platform::InterpolatedMotion>();
  auto& playback = look.add<GhostPlayback>();
  for (std::size_t i = 0; i < playback.wheels.size(); ++i) playback.wheels[i] = look.find(kWheelMeshNames[i]);
  playback.play(std::move(read.record));
  return &playback;
}

}  // namespace

LevelStage buildLevelStage(platform::Scene& scene, const SoundBank& sounds) {
  LevelStage stage;
  platform::Engine& engine = scene.engine();
  const int levelNumber = engine.settings().getInt(keys::LevelNumber);
  // The level controller comes first: as it is created it activates the
  // level's root, whose course is then built before the vehicle is placed.
  Pause& pause = addLevelController(scene);
  stage.controller = &pause;
  stage.course = addLevelRoots(scene, pause, levelNumber);
  pause.sun = &makeSun(scene, "sun", {48, -35, 0}, 1.6f);

  stage.trucks = addExtraVehicles(scene, sounds, stage.course.get());
  stage.ghost = addGhost(scene, levelNumber);
  stage.input = &buildDrivingPanel(scene);
  stage.camera = &buildChaseCameras(scene, stage.trucks, *stage.input);
  stage.camera->object().get<platform::Camera>()->farClip = kLevelFarClip;
  addRain(stage.camera->object(), pause);

  stage.hud = buildLevelHud(scene, pause, sounds);
  if (SceneObject* banner = scene.find("Hud/CounterPanel/Title"))
    banner->get<platform::Text>()->setText("LEVEL " + std::to_string(levelNumber) + " \xC2\xB7 GO!");
  stage.hud.LevelTxt->setText("LEVEL " + std::to_string(levelNumber));
  wireController(pause, stage.hud);
  wireDrivingScreen(scene, stage, levelNumber);
  return stage;
}

void addMissionRules(const LevelStage& stage) {
  // The stars ask for times measured against a calm drive over this course.
  const StarTimes starTimes = stage.course ? starTimesFor(course::estimatedDriveTime(*stage.course)) : StarTimes{};
  for (std::size_t index = 0; index < stage.trucks.size(); ++index) {
    SceneObject* truck = stage.trucks[index];
    auto& recorder = truck->add<GhostRecorder>();
    recorder.vehicle = static_cast<int>(index);
    for (std::size_t i = 0; i < recorder.wheels.size(); ++i) recorder.wheels[i] = truck->find(kWheelMeshNames[i]);
    auto& rules = truck->add<Player>();
    rules.recorder = &recorder;
    if (stage.course) rules.starTimes = starTimes;
    rules.JSPlayer = stage.camera;
    rules.WinTxt = stage.hud.WinTxt;
    rules.FailTxt = stage.hud.FailTxt;
    rules.RemainCk = stage.hud.RemainCk;
    rules.TotalCk = stage.hud.TotalCk;
    rules.CubeAud = stage.hud.CubeAud;
    rules.pauseAds = stage.controller;
    rules.Healthtxt = stage.hud.Healthtxt;
    rules.LoadingPanl = stage.hud.LoadingPanl;
  }
}

void addDrivingBot(platform::Scene& scene, const LevelStage& stage) {
  platform::Engine& engine = scene.engine();
  SceneObject& botObject = scene.create("Autopilot");
  auto& bot = botObject.add<Autopilot>();
  int player = engine.settings().getInt(keys::player);
  if (player < 0 || player >= kVehicleCount) player = 0;
  bot.vehicle = stage.trucks[static_cast<std::size_t>(player)];
  bot.input = stage.input;
  if (stage.course) bot.path = courseDrivePath(*stage.course);
  const PlayOptions* options = engine.service<PlayOptions>();
  bot.engagedAtStart = options && options->autopilot;
}

void buildExtraScene(platform::Scene& scene, const SoundBank& sounds) {
  const LevelStage stage = buildLevelStage(scene, sounds);
  addMissionRules(stage);
  addDrivingBot(scene, stage);
}

}  // namespace content
