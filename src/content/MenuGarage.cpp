#include "content/MenuGarage.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "content/MenuParts.h"
#include "content/Sun.h"
#include "content/UiKit.h"
#include "content/Vehicles.h"
#include "platform/AudioListener.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Light.h"
#include "platform/RenderSettings.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/ActiveSwitch.h"
#include "screens/DragTurn.h"
#include "screens/MenuScreen.h"
#include "state/Catalogue.h"
#include "vehicle/JSObjectRotator.h"
#include "vehicle/JsVehicleController.h"
#include "vehicle/VehicleTuning.h"

namespace content::menuscene {

using platform::Material;
using platform::MeshRenderer;
using platform::SceneObject;
using platform::Vec2;
using platform::Vec3;

namespace {

constexpr float kTurntableHeight = 0.16f;

SceneObject& addBox(SceneObject& parent, std::string name, Vec3 position, Vec3 size, const Material& material) {
  SceneObject& o = parent.createChild(std::move(name));
  o.setLocalPosition(position);
  o.add<MeshRenderer>().box(size).withMaterial(material);
  return o;
}

platform::Light& addSpot(SceneObject& parent, std::string name, Vec3 position, Vec3 target, float intensity) {
  SceneObject& o = parent.createChild(std::move(name));
  o.setPosition(position);
  o.lookAt(target);
  auto& light = o.add<platform::Light>();
  light.kind = platform::Light::Kind::Spot;
  light.color = {1, 0.94f, 0.84f};
  light.intensity = intensity;
  light.range = 16;
  light.spotAngle = 55;
  return light;
}

// The room's spot lights as the renderer adds them to a lit surface.
struct Spot {
  Vec3 position, direction, color;
  float range, cosHalfAngle;
};

Spot spotOf(const platform::Light& l) {
  return {l.object().position(), l.object().forward(), l.color * l.intensity, l.range,
          std::cos(glm::radians(std::clamp(l.spotAngle, 1.0f, 179.0f) * 0.5f))};
}

// A flat lit surface of the room, `width` x `depth` metres, drawn by `o`'s
// mesh renderer (its object turned
// so that its local up is the surface's normal), with the spot lights' pools
// baked into its vertex colours every `kBakeCell` metres: per vertex, the
// colour is multiplied by (sky + sun + spots) / (sky + sun), so that the
// renderer's per-vertex sky and sun light gives the lit colour with the
// spots in it. Its pixels then only copy their colour: the spots are left
// out of it (Material::pointLights) and light only what moves (the vehicles).
void bakeSurface(SceneObject& o, float width, float depth, float height, const Material& material,
                 const std::vector<Spot>& spots, const platform::RenderSettings& render, Vec3 toSun, Vec3 sunColor) {
  constexpr float kBakeCell = 0.25f;
  auto grid = std::make_shared<platform::HeightGrid>();
  grid->columns = static_cast<int>(std::lround(width / kBakeCell)) + 1;
  grid->rows = static_cast<int>(std::lround(depth / kBakeCell)) + 1;
  grid->cellSize = kBakeCell;
  grid->heights.assign(static_cast<std::size_t>(grid->columns * grid->rows), height);
  const platform::Mat4 world = o.localToWorld();
  const Vec3 n = glm::normalize(Vec3(world * glm::vec4(0, 1, 0, 0)));
  const Vec3 ambient = glm::mix(render.skybox.ambientGround, render.skybox.ambientSky, n.y * 0.5f + 0.5f) +
                       sunColor * std::max(glm::dot(n, toSun), 0.0f);
  grid->colors.reserve(grid->heights.size());
  for (int r = 0; r < grid->rows; ++r)
    for (int c = 0; c < grid->columns; ++c) {
      const Vec3 p(world * glm::vec4(grid->localPoint(c, r), 1));
      Vec3 light(0);
      for (const Spot& s : spots) {
        const Vec3 toLight = s.position - p;
        const float d = glm::length(toLight);
        const Vec3 l = toLight / std::max(d, 0.0001f);
        const float fall = std::clamp(1 - d / s.range, 0.0f, 1.0f);
        const float edge = glm::mix(s.cosHalfAngle, 1.0f, 0.3f);
        const float t = std::clamp((glm::dot(-l, s.direction) - s.cosHalfAngle) / (edge - s.cosHalfAngle), 0.0f, 1.0f);
        light += s.color * (std::max(glm::dot(n, l), 0.0f) * fall * fall * t * t * (3 - 2 * t));
      }
      grid->colors.push_back(Vec3(1) + light / ambient);
    }
  MeshRenderer& mesh = o.get<MeshRenderer>()->heightfield(std::move(grid)).withMaterial(material);
  mesh.material.pointLights = false;
}

// A line of a vehicle's panel: a name on the left, its value on the right.
SceneObject& addTuningLine(SceneObject& card, std::string name, std::string label, std::string value, float y) {
  SceneObject& row = card.createChild(std::move(name));
  place(row, {0.5f, 0.5f}, {0, y}, {320, 40});
  SceneObject& left = makeText(row, "Name", std::move(label), 22, palette::mist);
  left.get<platform::Text>()->alignment = platform::Text::Alignment::Left;
  left.get<platform::Text>()->fit = platform::Text::Fit::Shrink;
  place(left, {0, 0.5f}, {80, 0}, {160, 40});
  SceneObject& right = makeText(row, "Value", std::move(value), 26, palette::sand);
  right.get<platform::Text>()->alignment = platform::Text::Alignment::Right;
  right.get<platform::Text>()->fit = platform::Text::Fit::Shrink;
  place(right, {1, 0.5f}, {-80, 0}, {160, 40});
  return row;
}

// A measured figure's line with a bar under it: the bar's fill is the figure
// against the best of the five (1 for the best), `fraction` 0 ... 1.
void addMeasuredLine(SceneObject& card, std::string name, std::string label, std::string value, float fraction,
                     float y) {
  SceneObject& row = addTuningLine(card, std::move(name), std::move(label), std::move(value), y);
  SceneObject& bar = makeImage(row, "Bar", palette::slate);
  bar.get<platform::Image>()->raycastTarget = false;
  place(bar, {0.5f, 0}, {0, -2}, {320, 6});
  SceneObject& fill = makeImage(bar, "Fill", palette::orange);
  auto& image = *fill.get<platform::Image>();
  image.raycastTarget = false;
  image.fillMethod = platform::Image::FillMethod::Horizontal;
  image.setFillAmount(std::clamp(fraction, 0.0f, 1.0f));
  stretch(fill);
}

// `value` with `decimals` decimals.
std::string fixed(float value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

template <typename Table>
float highest(const Table& t) {
  return *std::max_element(t.begin(), t.end());
}
template <typename Table>
float lowest(const Table& t) {
  return *std::min_element(t.begin(), t.end());
}

// QuadSpecs[index]: the vehicle's name, price, drive, mass and its figures
// measured on the proving ground, each as a bar against the best of the five.
SceneObject& addVehiclePanel(SceneObject& page, int index, const VehicleTuning& t) {
  const auto i = static_cast<std::size_t>(index);
  const catalogue::Vehicle& vehicle = catalogue::kVehicles[i];
  SceneObject& panel = page.createChild(indexed("QuadSpecs", index));
  place(panel, {0, 0.5f}, {225, -10}, {370, 440});
  SceneObject& card = makeImage(panel, "Card", palette::card);
  card.get<platform::Image>()->sprite = "rounded shadow";
  stretch(card);
  SceneObject& name = makeText(card, "Name", vehicle.name, 46, palette::sand);
  place(name, {0.5f, 1}, {0, -48}, {340, 56});
  const int price = vehicle.price;
  SceneObject& cost = makeText(card, "Price", price == 0 ? "FREE" : catalogue::coinsCaption(price), 24,
                               price == 0 ? palette::green : palette::gold);
  place(cost, {0.5f, 1}, {0, -93}, {340, 30});
  SceneObject& rule = makeImage(card, "Rule", palette::slate);
  rule.get<platform::Image>()->raycastTarget = false;
  place(rule, {0.5f, 1}, {0, -120}, {300, 3});
  addTuningLine(card, "Drive", "Drive",
                t.enable4x4 ? "4\xC3\x97"
                              "4"
                            : "Front wheels",
                48);
  addTuningLine(card, "Mass", "Mass", catalogue::withThousands(static_cast<int>(t.mass)) + " kg", 4);
  addMeasuredLine(card, "ZeroToSixty",
                  "0\xE2\x80\x93"
                  "60 km/h",
                  fixed(kMeasuredZeroToSixtySeconds[i], 1) + " s",
                  lowest(kMeasuredZeroToSixtySeconds) / kMeasuredZeroToSixtySeconds[i], -40);
  addMeasuredLine(card, "TopSpeed", "Top speed", std::to_string(static_cast<int>(kMeasuredTopSpeedKmh[i])) + " km/h",
                  kMeasuredTopSpeedKmh[i] / highest(kMeasuredTopSpeedKmh), -84);
  addMeasuredLine(card, "Climb", "Climb", fixed(kMeasuredClimbDegrees[i], 1) + "\xC2\xB0",
                  kMeasuredClimbDegrees[i] / highest(kMeasuredClimbDegrees), -128);
  addMeasuredLine(card, "Braking",
                  "Braking 60\xE2\x80\x93"
                  "0",
                  fixed(kMeasuredBrakingMetres[i], 1) + " m",
                  lowest(kMeasuredBrakingMetres) / kMeasuredBrakingMetres[i], -172);
  // Compact: a shorter card with the name and the price over the six
  // figures in three rows of two cells, each cell its name over its value
  // (and the bar under them for a measured one).
  placeCompact(panel, {0, 0.5f}, {150, -32}, {300, 236});
  placeCompact(name, {0.5f, 1}, {0, -24}, {280, 36});
  compactFontSize(name, 30);
  placeCompact(cost, {0.5f, 1}, {0, -53}, {280, 20});
  compactFontSize(cost, 17);
  placeCompact(rule, {0.5f, 1}, {0, -68}, {270, 2});
  const char* const figures[] = {"Drive", "Mass", "ZeroToSixty", "TopSpeed", "Climb", "Braking"};
  for (int f = 0; f < 6; ++f) {
    constexpr Vec2 kCell{128, 50};                 // reference units
    constexpr float kColumn = 72, kRowPitch = 52;  // from the card's middle, down from its top
    SceneObject& row = *card.find(figures[f]);
    placeCompact(row, {0.5f, 1}, {f % 2 == 0 ? -kColumn : kColumn, -98 - kRowPitch * static_cast<float>(f / 2)}, kCell);
    SceneObject& label = *row.find("Name");
    placeCompact(label, {0.5f, 1}, {0, -9}, {kCell.x, 18});
    compactFontSize(label, 14);
    SceneObject& value = *row.find("Value");
    placeCompact(value, {0.5f, 1}, {0, -29}, {kCell.x, 22});
    compactFontSize(value, 18);
    if (SceneObject* bar = row.find("Bar")) placeCompact(*bar, {0.5f, 0}, {0, 4}, {kCell.x, 4});
  }
  panel.setActive(false);
  return panel;
}

}  // namespace

SceneObject& buildGarage(platform::Scene& scene) {
  platform::RenderSettings& render = scene.engine().renderSettings();
  render.skybox = platform::SkyMaterial::night();
  render.skybox.name = "GarageRoom";
  render.skybox.zenithColor = {0.05f, 0.06f, 0.08f};
  render.skybox.horizonColor = {0.10f, 0.11f, 0.13f};
  render.skybox.groundColor = {0.06f, 0.06f, 0.07f};
  render.skybox.ambientSky = {0.30f, 0.32f, 0.38f};
  render.skybox.ambientGround = {0.14f, 0.12f, 0.10f};
  render.skybox.starDensity = 0;
  render.skybox.cloudCover = 0;
  render.skybox.sunDisc = false;
  render.fog = false;

  SceneObject& room = scene.create("Garage");
  // The floor and the three walls: flat surfaces, lit once the lights are up.
  SceneObject& floor = room.createChild("Floor");
  floor.setLocalPosition({0, -0.1f, 0});
  floor.add<MeshRenderer>();
  floor.add<platform::BoxCollider>(Vec3(40, 0.2f, 40));
  struct WallPlace {
    const char* name;
    Vec3 position, inward;
    float across, up;  // metres along the surface's local x and z
  };
  const WallPlace walls[3] = {{"BackWall", {0, 4, 8.85f}, {0, 0, -1}, 30, 8},
                              {"LeftWall", {-8.85f, 4, 0}, {1, 0, 0}, 8, 30},
                              {"RightWall", {8.85f, 4, 0}, {-1, 0, 0}, 8, 30}};
  SceneObject* wallObjects[3] = {};
  for (int i = 0; i < 3; ++i) {
    const WallPlace& w = walls[i];
    SceneObject& o = room.createChild(w.name);
    o.setLocalPosition(w.position);
    // Local up turned to face into the room.
    o.setLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::normalize(glm::cross(Vec3(0, 1, 0), w.inward))));
    o.add<MeshRenderer>();
    wallObjects[i] = &o;
  }
  const Material stripe = Material::colored({0.96f, 0.55f, 0.13f, 1});
  // High on the back wall, under the lamps: from the garage camera it runs above
  // every vehicle on the turntable, never behind one.
  addBox(room, "WallStripe", {0, 5.2f, 8.8f}, {30, 0.16f, 0.1f}, stripe);
  for (int i = 0; i < 3; ++i) {
    const float x = -5.0f + 5.0f * static_cast<float>(i);
    addBox(room, indexed("Lamp", i), {x, 6.2f, 8.8f}, {3.2f, 0.16f, 0.1f}, Material::lamp({1, 0.95f, 0.85f}, 0.35f));
  }

  // The turntable: a dark rim and a lighter plate that turns slowly. Its
  // collider is a thin square at the plate's height, so that the vehicles'
  // shadows fall on the plate.
  SceneObject& rim = room.createChild("TurntableRim");
  rim.setLocalPosition({0, kTurntableHeight * 0.5f - 0.02f, 0});
  rim.add<MeshRenderer>()
      .cylinder(3.7f, kTurntableHeight - 0.04f)
      .withMaterial(Material::colored({0.10f, 0.10f, 0.11f, 1}));
  SceneObject& plate = room.createChild("Turntable");
  plate.setLocalPosition({0, 0, 0});
  SceneObject& disc = plate.createChild("Plate");
  disc.setLocalPosition({0, kTurntableHeight * 0.5f, 0});
  disc.add<MeshRenderer>().cylinder(3.5f, kTurntableHeight).withMaterial(Material::colored({0.34f, 0.35f, 0.38f, 1}));
  for (int i = 0; i < 2; ++i) {
    SceneObject& line = addBox(plate, indexed("Groove", i), {0, kTurntableHeight + 0.002f, 0}, {6.8f, 0.004f, 0.06f},
                               Material::colored({0.22f, 0.23f, 0.25f, 1}));
    line.setLocalEulerAngles({0, 90.0f * static_cast<float>(i), 0});
  }
  auto& rotator = plate.add<JSObjectRotator>();
  rotator.rotationSpeed = 12;
  SceneObject& top = room.createChild("TurntableTop");
  top.setLocalPosition({0, kTurntableHeight - 0.01f, 0});
  top.add<platform::BoxCollider>(Vec3(7, 0.02f, 7));

  const std::vector<Spot> spots = {spotOf(addSpot(room, "KeyLight", {-3.5f, 6.5f, -3}, {0, 0.6f, 0}, 2.4f)),
                                   spotOf(addSpot(room, "FillLight", {4, 6, -1}, {0, 0.6f, 0}, 1.6f)),
                                   spotOf(addSpot(room, "BackLight", {0, 6.5f, 5}, {0, 0.6f, 0}, 1.4f))};
  const platform::Light& sun = makeSun(scene, "RoomLight", {55, 30, 0}, 0.35f);
  const Vec3 toSun = -sun.object().forward(), sunColor = sun.color * sun.intensity;
  bakeSurface(floor, 40, 40, 0.1f, Material::colored({0.20f, 0.21f, 0.23f, 1}), spots, render, toSun, sunColor);
  const Material wall = Material::colored({0.24f, 0.25f, 0.28f, 1});
  for (int i = 0; i < 3; ++i)
    bakeSurface(*wallObjects[i], walls[i].across, walls[i].up, 0, wall, spots, render, toSun, sunColor);

  SceneObject& eye = scene.create("GarageCamera");
  eye.setTag(platform::Camera::kMainCameraTag);
  eye.setPosition({-3.0f, 3.0f, -11.0f});
  eye.lookAt({-1.5f, 0.7f, 0});
  eye.add<platform::Camera>().fieldOfView = 38;
  eye.add<platform::AudioListener>();
  return plate;
}

std::vector<SceneObject*> buildShowVehicles(platform::Scene& scene, SceneObject& turntable, const SoundBank& sounds) {
  const auto tunings = vehicleTunings();
  std::vector<SceneObject*> quads;
  for (int i = 0; i < catalogue::kVehicleCount; ++i) {
    const VehicleTuning& tuning = tunings[static_cast<std::size_t>(i)];
    SceneObject& vehicle = buildVehicle(scene, i, tuning, sounds);
    vehicle.setName(indexed("Quads", i));
    if (auto* body = vehicle.get<platform::RigidBody>()) body->setKinematic(true);
    if (auto* controller = vehicle.get<JsVehicleController>()) controller->setEnabled(false);
    vehicle.setParent(&turntable, false);
    vehicle.setLocalPosition({0, kTurntableHeight + restingGroundOffset(tuning), 0});
    vehicle.setLocalEulerAngles({0, 0, 0});
    quads.push_back(&vehicle);
  }
  return quads;
}

void buildGaragePage(SceneObject& page, MenuScreen& menu, const Pages& pages, SceneObject& turntable) {
  // Dragging across the vehicle turns the turntable (under the page's buttons).
  SceneObject& dragArea = makeImage(page, "DragArea", {0, 0, 0, 0});
  place(dragArea, {0.5f, 0.5f}, {200, 20}, {860, 480});
  dragArea.add<DragTurn>().target = &turntable;
  SceneObject& title = addTitle(page, "GARAGE", {0.5f, 1}, {0, -56});
  title.get<platform::Text>()->fontSize = 46;
  placeCompact(title, {0.5f, 1}, {0, -32}, {240, 60});
  placeCompact(makeButton(page, "CloseGarage", "\xE2\x80\xB9  BACK", {0, 1}, {110, -52}, {180, 62}, palette::slate, 26)
                   .bind(*pages.garage, "Hide")
                   .bind(*pages.menu, "Show")
                   .object(),
               {0, 1}, {90, -32}, {180, 64});

  const auto tunings = vehicleTunings();
  for (int i = 0; i < catalogue::kVehicleCount; ++i)
    menu.QuadSpecs.push_back(&addVehiclePanel(page, i, tunings[static_cast<std::size_t>(i)]));

  placeCompact(makeButton(page, "PrevBtn", "\xE2\x80\xB9", {0, 0.5f}, {480, 10}, {84, 84}, palette::slate, 56)
                   .bind(menu, "PreviousQuad")
                   .object(),
               {0, 0.5f}, {348, 0}, {72, 72});
  placeCompact(makeButton(page, "NextBtn", "\xE2\x80\xBA", {1, 0.5f}, {-80, 10}, {84, 84}, palette::slate, 56)
                   .bind(menu, "NextQuad")
                   .object(),
               {1, 0.5f}, {-36, 0}, {72, 72});

  platform::Button& select = makeButton(page, "SelectBtn", "SELECT", {1, 0}, {-220, 74}, {340, 84}, palette::green, 34)
                                 .bind(menu, "SelectBrn");
  placeCompact(select.object(), {1, 0}, {-150, 32}, {300, 64});
  menu.SelectBtn = &select.object();
  platform::Button& buy =
      makeButton(page, "BuyBtn", "", {1, 0}, {-300, 74}, {500, 84}, palette::orange, 26).bind(menu, "QuadPurchaser");
  placeCompact(buy.object(), {1, 0}, {-180, 32}, {360, 64});
  menu.BuyBtn = &buy.object();
  menu.BuyPrice = buy.object().find("Label")->get<platform::Text>();
  buy.object().setActive(false);
  // The balance of the garage's own, beside the back button's row: the main
  // page's counter is hidden while the garage is open.
  menu.GarageCoinsTxt = &addCoinChip(page, {1, 1}, {-150, -52});
}

}  // namespace content::menuscene
