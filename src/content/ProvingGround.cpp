#include "content/ProvingGround.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "camera/JSFollowCamera.h"
#include "camera/JSOrbitCamera.h"
#include "content/ChaseCameras.h"
#include "content/DrivingPanel.h"
#include "content/Sounds.h"
#include "content/Sun.h"
#include "content/UiKit.h"
#include "content/Vehicles.h"
#include "level/GroundBounds.h"
#include "level/SpawnTruck.h"
#include "platform/Engine.h"
#include "platform/Events.h"
#include "platform/Light.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/SettingsStore.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/HeightfieldCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Ui.h"
#include "state/Catalogue.h"
#include "state/Keys.h"
#include "vehicle/JSCustomButton.h"
#include "vehicle/JSInputController.h"
#include "vehicle/JSPoliceSiren.h"

namespace content {

using platform::Material;
using platform::MeshRenderer;
using platform::SceneObject;
using platform::Vec3;

namespace {

// Logs what touches its object, once per contact: the proving ground's
// trigger and damage blocks say when the vehicle reaches them.
class TouchReporter : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(TouchReporter)

 public:
  void onTriggerBegin(const platform::ContactInfo& c) override { report("trigger", c); }
  void onCollisionBegin(const platform::ContactInfo& c) override { report("hit", c); }

 private:
  void report(const char* what, const platform::ContactInfo& c) {
    // The root of the other side names the vehicle, whichever of its shapes touched.
    const SceneObject* other = c.other;
    while (other && other->parent()) other = other->parent();
    log().info(std::string(what) + " " + object().name() + " by " + (other ? other->name() : "?"));
  }
};

OFFROAD_HANDLERS(TouchReporter, )

// The proving ground's own controls: SwitchVehicle brings out the next of the
// five vehicles (owned or not, without touching the stored "player") at the
// start pose, the cameras follow it and the siren button shows only on the
// vehicle with a siren; Escape goes back to the menu.
class VehicleSwitcher : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(VehicleSwitcher)

 public:
  std::vector<SceneObject*> trucks;  // in the garage's order
  SceneObject* start = nullptr;      // the start pose
  JSFollowCamera* follow = nullptr;
  JSOrbitCamera* orbit = nullptr;
  JSCustomButton* sirenButton = nullptr;
  platform::Text* label = nullptr;  // the button's caption: the vehicle out

  void onStart() override {
    current_ = settings().getInt(keys::player);
    if (current_ < 0 || current_ >= static_cast<int>(trucks.size())) current_ = 0;
    show();
  }

  void onUpdate() override {
    if (input().keyDown(platform::Key::Escape)) engine().loadScene(scenes::Menu);
  }

  void SwitchVehicle() {
    if (trucks.empty()) return;
    SceneObject* old = trucks[static_cast<std::size_t>(current_)];
    old->setActive(false);
    current_ = (current_ + 1) % static_cast<int>(trucks.size());
    SceneObject& next = *trucks[static_cast<std::size_t>(current_)];
    if (start) {
      next.setPosition(start->position());
      next.setRotation(start->rotation());
    }
    if (auto* body = next.get<platform::RigidBody>()) {
      body->setLinearVelocity(Vec3(0));
      body->setAngularVelocity(Vec3(0));
    }
    next.setActive(true);
    if (follow) follow->target = &next;
    if (orbit) orbit->target = &next;
    log().info("proving ground: vehicle " + std::to_string(current_) + " " +
               catalogue::kVehicles[static_cast<std::size_t>(current_)].name);
    show();
  }

 private:
  void show() {
    if (sirenButton) sirenButton->object().setActive(trucks[static_cast<std::size_t>(current_)]->get<JSPoliceSiren>());
    if (label) label->setText(catalogue::kVehicles[static_cast<std::size_t>(current_)].name);
  }

  int current_ = 0;
};

OFFROAD_HANDLERS(VehicleSwitcher, .add("SwitchVehicle", &VehicleSwitcher::SwitchVehicle))

// The switch button beside the camera button, top left, captioned with the vehicle out.
void addVehicleSwitcher(platform::Scene& scene, const std::vector<SceneObject*>& trucks, JSFollowCamera& follow,
                        JSInputController& input) {
  SceneObject& panel = *scene.find("DrivingPanel");
  auto& switcher = panel.add<VehicleSwitcher>();
  switcher.trucks = trucks;
  switcher.start = scene.find("SpawnTruck");
  switcher.follow = &follow;
  if (SceneObject* orbit = scene.find("OrbitCamera")) switcher.orbit = orbit->get<JSOrbitCamera>();
  switcher.sirenButton = input.sirenButton;
  platform::Button& button = makeButton(panel, "SwitchVehicle", "", {0, 1}, {250, -56}, {260, 64}, palette::slate, 28);
  button.bind(switcher, "SwitchVehicle");
  placeCompact(button.object(), {0, 1}, {200, -32}, {250, 64});
  switcher.label = button.object().find("Label")->get<platform::Text>();
}

constexpr float kDegrees = 3.14159265f / 180.0f;

SceneObject& staticBox(platform::Scene& scene, std::string name, Vec3 centre, Vec3 size, glm::vec4 color,
                       Vec3 eulerDegrees = Vec3(0)) {
  SceneObject& o = scene.create(std::move(name));
  o.setPosition(centre);
  o.setEulerAngles(eulerDegrees);
  o.add<platform::BoxCollider>(size);
  o.add<MeshRenderer>().box(size).withMaterial(Material::colored(color));
  return o;
}

// A slope lane: a plank rising along +z at `degrees` from z = kSlopeStartZ,
// and a plateau at its top so the vehicle can turn round.
void slopeLane(platform::Scene& scene, std::string name, float x, float degrees, glm::vec4 color) {
  const float thickness = 1.0f;
  const float length = proving::kSlopeLength;
  const float a = degrees * kDegrees;
  // The plank's top surface starts at (x, 0, kSlopeStartZ) and rises.
  const Vec3 topMid{x, 0.5f * length * std::sin(a), proving::kSlopeStartZ + 0.5f * length * std::cos(a)};
  const Vec3 normal{0, std::cos(a), -std::sin(a)};
  staticBox(scene, name, topMid - normal * (thickness * 0.5f), {8, thickness, length}, color, {-degrees, 0, 0});
  const float topY = length * std::sin(a);
  const float topZ = proving::kSlopeStartZ + length * std::cos(a);
  staticBox(scene, name + "Top", {x, topY * 0.5f, topZ + 6}, {8, topY, 12}, color);
}

std::shared_ptr<platform::HeightGrid> bumpGrid(int columns, int rows, float spacing) {
  auto grid = std::make_shared<platform::HeightGrid>();
  grid->columns = columns;
  grid->rows = rows;
  grid->cellSize = spacing;
  grid->heights.resize(static_cast<std::size_t>(columns * rows));
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const float x = c * spacing, z = r * spacing;
      // Bumps 3 m apart, up to 0.35 m high, fading out at the patch's edges.
      const float edge = std::sin(3.14159265f * c / (columns - 1)) * std::sin(3.14159265f * r / (rows - 1));
      const float bump = 0.5f - 0.5f * std::cos(6.2831853f * x / 3.0f) * std::cos(6.2831853f * z / 3.7f);
      grid->heights[static_cast<std::size_t>(r * columns + c)] = 0.35f * bump * edge;
    }
  return grid;
}

// Flat ground, its top at y = 0, with lane marks on the straight so speed shows.
void addGround(platform::Scene& scene) {
  const float ground = proving::kGroundHalfSize * 2;
  staticBox(scene, "Ground", {0, -0.5f, 0}, {ground, 1, ground}, {0.30f, 0.44f, 0.17f, 1});
  for (int i = 0; i < 15; ++i)
    scene.create("LaneMark[" + std::to_string(i) + "]")
        .add<MeshRenderer>()
        .box({0.3f, 0.02f, 3})
        .withMaterial(Material::colored({0.95f, 0.93f, 0.85f, 1}));
  for (int i = 0; i < 15; ++i)
    scene.find("LaneMark[" + std::to_string(i) + "]")->setPosition({0, 0.011f, 8.0f + 10.0f * i});
}

// A ramp up to a 2 m ledge that ends in a sheer drop.
void addDrop(platform::Scene& scene) {
  const float rise = proving::kDropHeight;
  const float degrees = 12;
  const float a = degrees * kDegrees;
  const float length = rise / std::sin(a);
  const Vec3 normal{0, std::cos(a), -std::sin(a)};
  const Vec3 topMid{proving::kDropX, 0.5f * rise, proving::kDropRampZ + 0.5f * length * std::cos(a)};
  staticBox(scene, "DropRamp", topMid - normal * 0.5f, {6, 1, length}, {0.6f, 0.5f, 0.4f, 1}, {-degrees, 0, 0});
  const float ledgeZ = proving::kDropRampZ + length * std::cos(a);
  staticBox(scene, "DropLedge", {proving::kDropX, rise * 0.5f, ledgeZ + 4}, {6, rise, 8}, {0.6f, 0.5f, 0.4f, 1});
}

// Bumps: terrain from a height grid (the collider's origin is its corner,
// the drawn grid is centred on its object).
void addBumps(platform::Scene& scene) {
  const int columns = 41, rows = 41;
  const float spacing = 0.5f;
  auto grid = bumpGrid(columns, rows, spacing);
  const float half = 0.5f * (columns - 1) * spacing;
  SceneObject& bumps = scene.create("Bumps");
  bumps.setPosition({proving::kBumpsX - half, 0.0f, proving::kBumpsZ - half});
  bumps.add<platform::HeightfieldCollider>(columns, rows, spacing, grid->heights);
  SceneObject& look = bumps.createChild("BumpsMesh");
  look.setLocalPosition({half, 0.0f, half});
  look.add<MeshRenderer>().heightfield(grid);
}

// A trigger gate and a damage block that say when they are touched.
void addTouchBlocks(platform::Scene& scene) {
  SceneObject& gate = scene.create("CheckpointGate");
  gate.setTag(tags::cube);
  gate.setPosition({0, 1.5f, 25});
  gate.add<platform::BoxCollider>(Vec3(6, 3, 1)).setTrigger(true);
  gate.add<TouchReporter>();
  for (float side : {-3.2f, 3.2f})
    gate.createChild(side < 0 ? "PostLeft" : "PostRight")
        .add<MeshRenderer>()
        .box({0.3f, 3, 0.3f})
        .withMaterial(Material::colored({0.95f, 0.75f, 0.1f, 1}));
  gate.find("PostLeft")->setLocalPosition({-3.2f, 0, 0});
  gate.find("PostRight")->setLocalPosition({3.2f, 0, 0});
  SceneObject& block = staticBox(scene, "DamageBlock", {-8, 0.6f, 45}, {1.2f, 1.2f, 1.2f}, {0.8f, 0.15f, 0.1f, 1});
  block.setTag(tags::damage);
  block.add<TouchReporter>();
}

// The five vehicles, inactive; SpawnTruck brings out the stored one at the
// origin, and a vehicle that goes over the edge of the ground comes back there.
std::vector<SceneObject*> addVehicles(platform::Scene& scene, const SoundBank& sounds) {
  const auto tunings = vehicleTunings();
  std::vector<SceneObject*> trucks;
  for (int i = 0; i < kVehicleCount; ++i) trucks.push_back(&buildVehicle(scene, i, tunings[i], sounds));
  SceneObject& spawn = scene.create("SpawnTruck");
  spawn.setPosition({0, startPoseHeight(tunings), 0});
  spawn.add<SpawnTruck>().Truck = trucks;
  auto& bounds = spawn.add<GroundBounds>();
  bounds.vehicles = trucks;
  bounds.floorHeight = proving::kFloorHeight;
  bounds.levelName = "proving ground";
  return trucks;
}

}  // namespace

void buildProvingGround(platform::Scene& scene, const SoundBank& sounds) {
  scene.engine().renderSettings().skybox = platform::SkyMaterial::sunny();
  makeSun(scene, "Sun", {50, -30, 0}, 1.1f);

  addGround(scene);
  slopeLane(scene, "Slope10", proving::kSlope10X, 10, {0.62f, 0.52f, 0.38f, 1});
  slopeLane(scene, "Slope20", proving::kSlope20X, 20, {0.55f, 0.45f, 0.33f, 1});
  addDrop(scene);
  addBumps(scene);
  // The wall across the centre lane.
  staticBox(scene, "Wall", {0, 2, proving::kWallZ + 0.5f}, {30, 4, 1}, {0.55f, 0.55f, 0.58f, 1});
  addTouchBlocks(scene);

  // Driving panel, cameras and the switcher.
  const std::vector<SceneObject*> trucks = addVehicles(scene, sounds);
  JSInputController& input = buildDrivingPanel(scene);
  JSFollowCamera& follow = buildChaseCameras(scene, trucks, input);
  addVehicleSwitcher(scene, trucks, follow, input);
}

}  // namespace content
