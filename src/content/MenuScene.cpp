/*
 * Builds the main menu: a 3D garage with the vehicles on a turntable, and over it a stack of pages
 * on separate canvases. All pages are created empty first, and their switches are collected in
 * Pages, so a button on any page can open or close any other. The page builders then add the
 * content and store the parts that change in the fields of the menu, level, offer and promotion
 * components. Those components act on the stored pointers and on handlers bound by name, so names,
 * indices and the order of the lists have to match between here and there.
 */
#include "content/MenuScene.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "content/Sounds.h"
#include "content/Sun.h"
#include "content/UiKit.h"
#include "content/Vehicles.h"
#include "platform/AudioListener.h"
#include "platform/AudioSource.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Light.h"
#include "platform/RenderSettings.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/SettingsStore.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/ActiveSwitch.h"
#include "platform/ui/ScrollView.h"
#include "promo/Demo.h"
#include "promo/MyReviewManager.h"
#include "promo/RateUs.h"
#include "screens/DragTurn.h"
#include "screens/LanguageChoice.h"
#include "screens/LevelScreen.h"
#include "screens/MenuScreen.h"
#include "screens/VideoAdsScript.h"
#include "state/Keys.h"
#include "vehicle/JSObjectRotator.h"
#include "vehicle/JsVehicleController.h"

namespace content {

using platform::Material;
using platform::MeshRenderer;
using platform::SceneObject;
using platform::Vec2;
using platform::Vec3;

namespace {

// This count is separate from course::kLevelCount, and the two must stay equal. A larger value
// here would offer tiles without a course, a smaller one would leave courses out of the list.
constexpr int kLevels = 35;
constexpr int kGroupSize = 4;  // the level list's groups
// Rounds up so that a partly filled group still counts: (35 + 3) / 4 gives 9, and the ninth group
// holds only levels 33 to 35.
constexpr int kGroups = (kLevels + kGroupSize - 1) / kGroupSize;
constexpr float kGroupWidth = 260;
constexpr int kGroupsInView = 4;
// The height of the plate's top above the floor. Rim, plate, grooves, collider and vehicles are
// all placed from it, so changing it moves them together.
constexpr float kTurntableHeight = 0.16f;

// Pointing hands of the first-run guidance.
const char* const kHandLeft = "\xE2\x98\x9A";   // points left, at what is to its left
const char* const kHandRight = "\xE2\x98\x9B";  // points right

// Puts a comma before a digit when the number of digits still to come is a multiple of three. For
// 15000 that happens at the third digit, with three left, giving "15,000"; 500 gets none. The
// value must not be negative, because the minus sign would be counted as a digit.
std::string withThousands(int value) {
  const std::string digits = std::to_string(value);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Builds names such as "Quads[2]" from a field name and a zero-based index.
std::string indexed(const char* field, int i) {
  return std::string(field) + "[" + std::to_string(i) + "]";
}

// A page: a root with a canvas of its own (a higher layer draws on top and
// takes the taps first), hidden at the start, with its switch.
platform::ActiveSwitch& addPage(platform::Scene& scene, std::string name, int layer, glm::vec4 shade) {
  SceneObject& page = makeCanvas(scene, std::move(name), layer);
  // A fully transparent shade means no panel at all. The main page and the garage page use this,
  // so the 3D room stays visible behind them and nothing covers the page area.
  if (shade.a > 0) makePanel(page, "Shade", shade);
  page.setActive(false);
  return page.add<platform::ActiveSwitch>();
}

SceneObject& addTitle(SceneObject& parent, std::string text, Vec2 anchor, Vec2 position, float size = 52) {
  SceneObject& title = makeText(parent, "Title", std::move(text), size, palette::sand);
  // The box is 20 higher than the font size, which leaves room for the letters at either size the
  // pages pass in.
  place(title, anchor, position, {700, size + 20});
  return title;
}

// A pointing hand of the guidance, hidden until the menu controller shows it.
SceneObject& addHand(SceneObject& parent, std::string name, const char* glyph, Vec2 anchor, Vec2 position) {
  SceneObject& hand = makeText(parent, std::move(name), glyph, 64, palette::gold);
  place(hand, anchor, position, {90, 90});
  hand.setActive(false);
  return hand;
}

// The coin counter: a dark chip with a gold coin and the balance.
platform::Text& addCoinChip(SceneObject& parent, Vec2 anchor, Vec2 position, int coins) {
  SceneObject& chip = makeImage(parent, "CoinChip", palette::chip);
  chip.get<platform::Image>()->sprite = "pill";
  chip.get<platform::Image>()->raycastTarget = false;
  place(chip, anchor, position, {230, 58});
  SceneObject& coin = makeImage(chip, "Coin", palette::gold);
  coin.get<platform::Image>()->sprite = "circle gradient";
  coin.get<platform::Image>()->raycastTarget = false;
  place(coin, {0, 0.5f}, {32, 0}, {38, 38});
  // The text is a child of the page, not of the chip, so it repeats the chip's anchor and
  // position. The shift of 20 clears the coin: measured from the chip's left edge, the coin ends
  // at 51 and the text box begins at 55.
  platform::Text& text = makeLabel(parent, "CoinsTxt", std::to_string(coins), 30, palette::sand, anchor,
                                   position + Vec2(20, 0), {160, 58});
  return text;
}

// A state indicator over a toggle: it only shows, the toggle takes the tap.
SceneObject& addIndicator(SceneObject& toggle, std::string name, std::string label, glm::vec4 color) {
  // The pill is stretched over its toggle, so it hides the button's own face. Each toggle gets an
  // ON and an OFF pill in the same place.
  SceneObject& pill = makeImage(toggle, std::move(name), color);
  pill.get<platform::Image>()->sprite = "pill gradient";
  pill.get<platform::Image>()->raycastTarget = false;
  stretch(pill);
  SceneObject& text = makeText(pill, "Label", std::move(label), 28, palette::sand);
  stretch(text);
  return pill;
}

platform::Button& addClose(SceneObject& parent, std::string name, Vec2 anchor, Vec2 position) {
  return makeButton(parent, std::move(name), "\xE2\x9C\x95", anchor, position, {68, 68}, palette::red, 30);
}

// ------------------------------------------------------------------ 3D garage

SceneObject& addBox(SceneObject& parent, std::string name, Vec3 position, Vec3 size, const Material& material) {
  SceneObject& o = parent.createChild(std::move(name));
  o.setLocalPosition(position);
  o.add<MeshRenderer>().box(size).withMaterial(material);
  return o;
}

platform::Light& addSpot(SceneObject& parent, std::string name, Vec3 position, Vec3 target, float intensity) {
  SceneObject& o = parent.createChild(std::move(name));
  // Position and target are world coordinates, unlike in addBox, whose position is relative to the
  // parent.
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

// The room: a floor, walls with lamp strips, spot lights over a turntable,
// and the camera. Returns the turntable, which the vehicles ride.
SceneObject& buildGarage(platform::Scene& scene) {
  platform::RenderSettings& render = scene.engine().renderSettings();
  // The night preset is only a starting point: stars, clouds and sun disc are turned off and the
  // colours replaced, which leaves a dim, even backdrop for an indoor room. The render settings
  // belong to the engine, not to the scene, so fog is switched off explicitly as well.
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
  // The slab is 0.2 thick and centred at -0.1, which puts its upper face exactly at height 0.
  // Heights in the room are measured from there.
  SceneObject& floor =
      addBox(room, "Floor", {0, -0.1f, 0}, {40, 0.2f, 40}, Material::colored({0.20f, 0.21f, 0.23f, 1}));
  floor.add<platform::BoxCollider>(Vec3(40, 0.2f, 40));
  const Material wall = Material::colored({0.24f, 0.25f, 0.28f, 1});
  addBox(room, "BackWall", {0, 4, 9}, {30, 8, 0.3f}, wall);
  addBox(room, "LeftWall", {-9, 4, 0}, {0.3f, 8, 30}, wall);
  addBox(room, "RightWall", {9, 4, 0}, {0.3f, 8, 30}, wall);
  const Material stripe = Material::colored({0.96f, 0.55f, 0.13f, 1});
  // The back wall's front face is at 9 - 0.15 = 8.85. A strip 0.1 deep centred at 8.8 reaches
  // exactly to it, so stripe and lamps sit on the wall without sinking into it.
  addBox(room, "WallStripe", {0, 1.1f, 8.8f}, {30, 0.18f, 0.1f}, stripe);
  for (int i = 0; i < 3; ++i) {
    // The lamps stand at -5, 0 and 5. At 3.2 wide each, they leave gaps of 1.8.
    const float x = -5.0f + 5.0f * static_cast<float>(i);
    addBox(room, indexed("Lamp", i), {x, 6.2f, 8.8f}, {3.2f, 0.16f, 0.1f}, Material::lamp({1, 0.95f, 0.85f}, 0.35f));
  }

  // The turntable: a dark rim and a lighter plate that turns slowly. Its
  // collider is a thin square at the plate's height, so that the vehicles'
  // shadows fall on the plate.
  SceneObject& rim = room.createChild("TurntableRim");
  // The rim is 0.12 high and centred at 0.06, so it stands on the floor and ends 0.04 below the
  // plate's top. Its radius is 0.2 larger than the plate's, which leaves a dark ring visible
  // around it.
  rim.setLocalPosition({0, kTurntableHeight * 0.5f - 0.02f, 0});
  rim.add<MeshRenderer>()
      .cylinder(3.7f, kTurntableHeight - 0.04f)
      .withMaterial(Material::colored({0.10f, 0.10f, 0.11f, 1}));
  SceneObject& plate = room.createChild("Turntable");
  // The turning object stays at floor height and only its disc is raised. Whatever rides on it
  // must therefore add kTurntableHeight to its own local height.
  plate.setLocalPosition({0, 0, 0});
  SceneObject& disc = plate.createChild("Plate");
  disc.setLocalPosition({0, kTurntableHeight * 0.5f, 0});
  disc.add<MeshRenderer>().cylinder(3.5f, kTurntableHeight).withMaterial(Material::colored({0.34f, 0.35f, 0.38f, 1}));
  for (int i = 0; i < 2; ++i) {
    // The grooves are thin bars lying on the plate, from 0.160 to 0.164, so their faces do not
    // coincide with its top and flicker. They are 6.8 long on a plate 7 across, and the second is
    // turned by 90 degrees to form a cross.
    SceneObject& line = addBox(plate, indexed("Groove", i), {0, kTurntableHeight + 0.002f, 0}, {6.8f, 0.004f, 0.06f},
                               Material::colored({0.22f, 0.23f, 0.25f, 1}));
    line.setLocalEulerAngles({0, 90.0f * static_cast<float>(i), 0});
  }
  // The rotator turns the plate object, and disc, grooves and vehicles follow as its children. The
  // rim and the collider belong to the room and stay still.
  auto& rotator = plate.add<JSObjectRotator>();
  rotator.rotationSpeed = 12;
  SceneObject& top = room.createChild("TurntableTop");
  // Centred at 0.15 and 0.02 thick, the collider has its upper face at 0.16, level with the plate.
  top.setLocalPosition({0, kTurntableHeight - 0.01f, 0});
  top.add<platform::BoxCollider>(Vec3(7, 0.02f, 7));

  addSpot(room, "KeyLight", {-3.5f, 6.5f, -3}, {0, 0.6f, 0}, 2.4f);
  addSpot(room, "FillLight", {4, 6, -1}, {0, 0.6f, 0}, 1.6f);
  addSpot(room, "BackLight", {0, 6.5f, 5}, {0, 0.6f, 0}, 1.4f);
  makeSun(scene, "RoomLight", {55, 30, 0}, 0.35f);

  SceneObject& eye = scene.create("GarageCamera");
  eye.setTag(platform::Camera::kMainCameraTag);
  eye.setPosition({-3.0f, 3.0f, -11.0f});
  // The camera aims 1.5 to the left of the turntable's centre. That moves the vehicle to the right
  // in the picture, clear of the buttons and the specification panel on the left.
  eye.lookAt({-1.5f, 0.7f, 0});
  eye.add<platform::Camera>().fieldOfView = 38;
  eye.add<platform::AudioListener>();
  return plate;
}

// The five vehicles on the turntable, each named after its place in the
// garage's list. Their bodies are kinematic and their controllers off: in the
// garage they only turn with the plate.
std::vector<SceneObject*> buildShowVehicles(platform::Scene& scene, SceneObject& turntable, const SoundBank& sounds) {
  const auto tunings = vehicleTunings();
  std::vector<SceneObject*> quads;
  for (int i = 0; i < kVehicleCount; ++i) {
    // The same index picks the tuning, the vehicle and its name, and later its panel and price.
    const VehicleTuning& tuning = tunings[static_cast<std::size_t>(i)];
    SceneObject& vehicle = buildVehicle(scene, i, tuning, sounds);
    vehicle.setName(indexed("Quads", i));
    // A body left to the physics would not follow its parent. Kinematic, it goes where the
    // turntable carries it. Both components are looked up and skipped if a vehicle lacks them.
    if (auto* body = vehicle.get<platform::RigidBody>()) body->setKinematic(true);
    if (auto* controller = vehicle.get<JsVehicleController>()) controller->setEnabled(false);
    // The parent is set before the local pose, because the local values below are measured from
    // the turntable.
    vehicle.setParent(&turntable, false);
    // The plate's top plus the vehicle's own resting offset puts the wheels on the plate whatever
    // the size of the vehicle.
    vehicle.setLocalPosition({0, kTurntableHeight + restingGroundOffset(tuning), 0});
    vehicle.setLocalEulerAngles({0, 0, 0});
    // The order is the vehicle index, so Quads[i] and QuadSpecs[i] belong together. No vehicle is
    // activated here; showing one is left to the menu controller.
    quads.push_back(&vehicle);
  }
  return quads;
}

// A line of a vehicle's panel: a name on the left, its value on the right.
void addTuningLine(SceneObject& card, std::string name, std::string label, std::string value, float y) {
  // The row is 320 wide and each text takes half of it. With the name aligned left and the value
  // aligned right, the values line up along the right edge from row to row.
  SceneObject& row = card.createChild(std::move(name));
  place(row, {0.5f, 0.5f}, {0, y}, {320, 40});
  SceneObject& left = makeText(row, "Name", std::move(label), 22, palette::mist);
  left.get<platform::Text>()->alignment = platform::Text::Alignment::Left;
  place(left, {0, 0.5f}, {80, 0}, {160, 40});
  SceneObject& right = makeText(row, "Value", std::move(value), 26, palette::sand);
  right.get<platform::Text>()->alignment = platform::Text::Alignment::Right;
  place(right, {1, 0.5f}, {-80, 0}, {160, 40});
}

// QuadSpecs[index]: the vehicle's name, price and tuning.
SceneObject& addVehiclePanel(SceneObject& page, int index, const VehicleTuning& t) {
  // The array's size is tied to the number of vehicles. If a vehicle is added without a price, the
  // missing entry becomes 0 and its panel reads "FREE". The table only feeds the panel's text; the
  // purchase itself runs through the "QuadPurchaser" handler, whose prices have to agree.
  static constexpr std::array<int, kVehicleCount> kPrices{0, 5000, 10000, 15000, 20000};
  SceneObject& panel = page.createChild(indexed("QuadSpecs", index));
  place(panel, {0, 0.5f}, {225, -10}, {370, 440});
  SceneObject& card = makeImage(panel, "Card", palette::card);
  card.get<platform::Image>()->sprite = "rounded shadow";
  stretch(card);
  SceneObject& name = makeText(card, "Name", t.name, 46, palette::sand);
  place(name, {0.5f, 1}, {0, -50}, {340, 60});
  const int price = kPrices[static_cast<std::size_t>(index)];
  // A price of 0 is shown as "FREE" in green, while 5000 becomes "5,000 COINS" in gold.
  SceneObject& cost = makeText(card, "Price", price == 0 ? "FREE" : withThousands(price) + " COINS", 24,
                               price == 0 ? palette::green : palette::gold);
  place(cost, {0.5f, 1}, {0, -92}, {340, 34});
  SceneObject& rule = makeImage(card, "Rule", palette::slate);
  rule.get<platform::Image>()->raycastTarget = false;
  place(rule, {0.5f, 1}, {0, -120}, {300, 3});
  // The casts here and below cut off any fraction instead of rounding, so 1999.9 would be shown as
  // 1,999.
  addTuningLine(card, "Power", "Engine torque", withThousands(static_cast<int>(t.motorForce)) + " N\xC2\xB7m", 48);
  addTuningLine(card, "Gears", "Gears", std::to_string(t.gearRatios.size()), 4);
  // The literal for the four-wheel case is split in two on purpose. A hex escape takes in every
  // hex digit that follows, so a 4 written straight after the multiplication sign's last byte
  // would be read as part of that byte.
  addTuningLine(card, "Drive", "Drive",
                t.enable4x4 ? "4\xC3\x97"
                              "4"
                            : "Front wheels",
                -40);
  addTuningLine(card, "Mass", "Mass", withThousands(static_cast<int>(t.mass)) + " kg", -84);
  addTuningLine(card, "Brakes", "Brakes", t.brakeAllWheels ? "All wheels" : "Rear wheels", -128);
  // The speed comes from a table indexed by vehicle, not from the tuning. After a change to a
  // vehicle's tuning, the entry has to be measured again.
  addTuningLine(card, "TopSpeed", "Top speed",
                std::to_string(static_cast<int>(kMeasuredTopSpeedKmh[static_cast<std::size_t>(index)])) + " km/h",
                -172);
  panel.setActive(false);
  return panel;
}

// ------------------------------------------------------------------ the pages

struct Pages {
  // These pointers are dereferenced as the buttons are bound, so every switch must be set before
  // any of the page builders runs.
  platform::ActiveSwitch* menu = nullptr;
  platform::ActiveSwitch* promo = nullptr;
  platform::ActiveSwitch* levels = nullptr;
  platform::ActiveSwitch* garage = nullptr;
  platform::ActiveSwitch* settings = nullptr;
  platform::ActiveSwitch* language = nullptr;
  platform::ActiveSwitch* quit = nullptr;
  platform::ActiveSwitch* privacy = nullptr;
};

void buildMainPage(SceneObject& page, MenuScreen& menu, VideoAdsScript& offer, const Pages& pages, int coins) {
  // A dark band on the left keeps the buttons readable over the garage.
  SceneObject& band = makeImage(page, "Band", {palette::night.r, palette::night.g, palette::night.b, 0.72f});
  band.get<platform::Image>()->raycastTarget = false;
  // Centred at 230 and 460 wide, the band covers the left edge up to 460. The title and the main
  // buttons use the same centre line and stay inside it.
  place(band, {0, 0.5f}, {230, 0}, {460, 720});
  SceneObject& title = makeText(page, "Title", "OFF-ROAD", 78, palette::sand);
  place(title, {0, 1}, {230, -92}, {440, 100});
  SceneObject& accent = makeImage(page, "Accent", palette::orange);
  accent.get<platform::Image>()->sprite = "pill";
  accent.get<platform::Image>()->raycastTarget = false;
  place(accent, {0, 1}, {230, -150}, {140, 7});
  SceneObject& tagline = makeText(page, "Tagline", "Five trucks \xC2\xB7 35 courses", 24, palette::mist);
  place(tagline, {0, 1}, {230, -184}, {440, 36});

  // Going to another page takes two bindings, one to show it and one to hide this page. The BACK
  // button over there does the reverse, so both ends have to be changed together.
  makeButton(page, "PlayBtn", "\xE2\x96\xB6  PLAY", {0, 0.5f}, {230, 40}, {360, 100}, palette::orange, 44)
      .bind(*pages.levels, "Show")
      .bind(*pages.menu, "Hide");
  makeButton(page, "GarageBtn", "GARAGE", {0, 0.5f}, {230, -80}, {360, 76}, palette::slate, 30)
      .bind(*pages.garage, "Show")
      .bind(*pages.menu, "Hide");
  makeButton(page, "SettingsBtn", "SETTINGS", {0, 0.5f}, {230, -172}, {360, 76}, palette::slate, 30)
      .bind(*pages.settings, "Show")
      .bind(*pages.menu, "Hide");
  // The quit page only opens on top and the menu stays visible beneath it. STAY can therefore
  // simply hide that page again.
  makeButton(page, "QuitMenuBtn", "QUIT", {0, 0.5f}, {230, -264}, {360, 76}, palette::slate, 30)
      .bind(*pages.quit, "Show");

  menu.CoinsTxt = &addCoinChip(page, {1, 1}, {-150, -50}, coins);
  // Menu and video offer share one text object, so a balance written by either appears in the same
  // place.
  offer.coinstxt = menu.CoinsTxt;
  SceneObject& panel = page.createChild("RewardAdsPanel");
  place(panel, {1, 1}, {-200, -124}, {340, 66});
  makeButton(panel, "VideoCoinsBtn", "\xE2\x96\xB6  FREE 2,500 COINS", {0.5f, 0.5f}, {0, 0}, {340, 66}, palette::green,
             24)
      .bind(offer, "VideoAdCoins");
  offer.RewardAdsPanel = &panel;
}

void buildGaragePage(SceneObject& page, MenuScreen& menu, const Pages& pages, SceneObject& turntable) {
  // Dragging across the vehicle turns the turntable (under the page's buttons).
  SceneObject& dragArea = makeImage(page, "DragArea", {0, 0, 0, 0});
  place(dragArea, {0.5f, 0.5f}, {200, 20}, {860, 480});
  dragArea.add<DragTurn>().target = &turntable;
  SceneObject& title = addTitle(page, "GARAGE", {0.5f, 1}, {0, -56});
  title.get<platform::Text>()->fontSize = 46;
  makeButton(page, "CloseGarage", "\xE2\x80\xB9  BACK", {0, 1}, {110, -52}, {180, 62}, palette::slate, 26)
      .bind(*pages.garage, "Hide")
      .bind(*pages.menu, "Show");

  const auto tunings = vehicleTunings();
  // The panels are added in vehicle order, which has to match the order of menu.Quads.
  for (int i = 0; i < kVehicleCount; ++i)
    menu.QuadSpecs.push_back(&addVehiclePanel(page, i, tunings[static_cast<std::size_t>(i)]));

  makeButton(page, "PrevBtn", "\xE2\x80\xB9", {0, 0.5f}, {480, 10}, {84, 84}, palette::slate, 56)
      .bind(menu, "PreviousQuad");
  makeButton(page, "NextBtn", "\xE2\x80\xBA", {1, 0.5f}, {-80, 10}, {84, 84}, palette::slate, 56)
      .bind(menu, "NextQuad");

  platform::Button& select = makeButton(page, "SelectBtn", "SELECT", {1, 0}, {-220, 74}, {340, 84}, palette::green, 34)
                                 .bind(menu, "SelectBrn");
  // The menu controller gets both objects, so it can offer selecting or buying in the same corner
  // depending on the vehicle shown.
  menu.SelectBtn = &select.object();
  platform::Button& buy =
      makeButton(page, "BuyBtn", "", {1, 0}, {-300, 74}, {500, 84}, palette::orange, 26).bind(menu, "QuadPurchaser");
  menu.BuyBtn = &buy.object();
  // This relies on makeButton naming its text child "Label". The text starts empty and is filled
  // through BuyPrice.
  menu.BuyPrice = buy.object().find("Label")->get<platform::Text>();
  // Buying starts hidden, which suits the first vehicle in the list, since its price is 0.
  buy.object().setActive(false);
}

// A lock over a level's tile: beside the tile rather than on it, so that it
// does not fade with the closed button, and it lets taps through.
SceneObject& addLock(SceneObject& group, int index, Vec2 position, Vec2 size) {
  SceneObject& lock = makeImage(group, indexed("LevelLocks", index), {0.10f, 0.11f, 0.14f, 0.96f});
  lock.get<platform::Image>()->sprite = "rounded";
  lock.get<platform::Image>()->raycastTarget = false;
  place(lock, {0.5f, 0.5f}, position, size);
  // A padlock: the shackle's ring over the body.
  SceneObject& shackle = makeImage(lock, "Shackle", palette::mist);
  shackle.get<platform::Image>()->sprite = "circle";
  shackle.get<platform::Image>()->raycastTarget = false;
  // The ring is made from two circles: a light one and a smaller dark one in its middle. The
  // padlock's body comes afterwards and covers the ring's lower part, so only the arch shows above
  // it.
  place(shackle, {0.5f, 0.5f}, {0, 10}, {34, 38});
  SceneObject& hole = makeImage(shackle, "Hole", {0.12f, 0.13f, 0.16f, 1});
  hole.get<platform::Image>()->sprite = "circle";
  hole.get<platform::Image>()->raycastTarget = false;
  place(hole, {0.5f, 0.5f}, {0, 0}, {20, 24});
  SceneObject& body = makeImage(lock, "Body", palette::mist);
  body.get<platform::Image>()->sprite = "rounded gradient";
  body.get<platform::Image>()->raycastTarget = false;
  place(body, {0.5f, 0.5f}, {0, -10}, {46, 34});
  return lock;
}

void buildLevelPage(SceneObject& page, LevelScreen& screen, const Pages& pages, int coins) {
  addTitle(page, "SELECT LEVEL", {0.5f, 1}, {0, -56}, 46);
  makeButton(page, "CloseLevels", "\xE2\x80\xB9  BACK", {0, 1}, {110, -52}, {180, 62}, palette::slate, 26)
      .bind(*pages.levels, "Hide")
      .bind(*pages.menu, "Show");
  screen.CoinsTxt = &addCoinChip(page, {1, 1}, {-150, -52}, coins);

  // The list: groups of four in a framed viewport that shows four groups.
  SceneObject& frame = makeImage(page, "LevelFrame", palette::card);
  frame.get<platform::Image>()->sprite = "rounded shadow";
  // The frame is 1090 wide and the view inside it 1040, exactly four groups, which leaves a border
  // of 25 on either side.
  place(frame, {0.5f, 0.5f}, {0, 24}, {kGroupWidth * kGroupsInView + 50, 340});
  SceneObject& view = frame.createChild("LevelView");
  place(view, {0.5f, 0.5f}, {0, 0}, {kGroupWidth * kGroupsInView, 320});
  SceneObject& list = view.createChild("LevelList");
  // The list is placed by its left edge, not by its centre, as the last argument says. At position
  // 0 the first group is then flush with the left of the view. With nine groups the list is 2340
  // wide, more than twice the view.
  rectOf(list).place({0, 0.5f}, {0, 0}, {kGroupWidth * kGroups, 320}, {0, 0.5f});
  for (int g = 0; g < kGroups; ++g) {
    SceneObject& group = list.createChild(indexed("Group", g));
    place(group, {0, 0.5f}, {kGroupWidth * (static_cast<float>(g) + 0.5f), 0}, {kGroupWidth, 320});
    const int first = g * kGroupSize + 1;
    // The minimum cuts the last group short. The ninth starts at 33 and would run to 36, but ends
    // at 35 in both its caption and its tiles.
    const int last = std::min(first + kGroupSize - 1, kLevels);
    SceneObject& caption = makeText(
        group, "Caption", "LEVELS " + std::to_string(first) + "\xE2\x80\x93" + std::to_string(last), 20, palette::mist);
    place(caption, {0.5f, 1}, {0, -26}, {240, 30});
    for (int level = first; level <= last; ++level) {
      const int slot = level - first;
      const int i = level - 1;
      // Four tiles form a square of two by two, filled row by row. Level 7 is slot 2 of the group
      // that starts at 5, so it lands at (-58, -80), the lower left.
      const Vec2 at{slot % 2 == 0 ? -58.0f : 58.0f, slot < 2 ? 36.0f : -80.0f};
      platform::Button& button = makeButton(group, indexed("levels", i), std::to_string(level), {0.5f, 0.5f}, at,
                                            {104, 104}, palette::orange, 40);
      button.object().get<platform::Image>()->sprite = "rounded gradient shadow";
      // The handler receives the level number, which starts at 1, while names and lists use i,
      // which starts at 0. Level 7 is therefore levels[6].
      button.bind(screen, "levelNumber", level);
      // Level 1 is always open; the counter opens the others.
      button.interactable = i == 0;
      SceneObject& lock = addLock(group, i, at, {104, 104});
      lock.setActive(i != 0);
      // Tile and lock are added in the same pass, so levels[i] and LevelLocks[i] refer to the same
      // level. The level screen needs that to open one and remove the other.
      screen.levels.push_back(&button.object());
      screen.LevelLocks.push_back(&lock);
    }
  }

  SceneObject& barObject = makeImage(page, "LevelBar", palette::slate);
  barObject.get<platform::Image>()->sprite = "pill";
  place(barObject, {0.5f, 0.5f}, {0, -176}, {900, 24});
  SceneObject& handle = makeImage(barObject, "Handle", palette::orange);
  handle.get<platform::Image>()->sprite = "pill gradient";
  handle.get<platform::Image>()->raycastTarget = false;
  auto& bar = barObject.add<platform::Scrollbar>();
  // The handle's share of the bar equals the visible share of the list: 4 of 9 groups, or about
  // 0.44.
  bar.setSize(static_cast<float>(kGroupsInView) / static_cast<float>(kGroups));
  bar.handleRect = platform::Handle<platform::UiRect>(&rectOf(handle));
  screen.LevelBar = &bar;
  auto& scroll = view.add<platform::ScrollView>();
  scroll.content = platform::Handle<platform::UiRect>(&rectOf(list));
  scroll.bar = platform::Handle<platform::Scrollbar>(&bar);
  // One step is one group's width, so stepping keeps whole groups in the view.
  scroll.step = kGroupWidth;

  platform::Button& skip = makeButton(page, "SkipLevelBtn", "UNLOCK NEXT LEVEL  \xC2\xB7  2,500 COINS", {0.5f, 0},
                                      {0, 78}, {560, 76}, palette::green, 26)
                               .bind(screen, "SkipLevel");
  screen.SkipLevelBtn = &skip.object();
  // The offer starts hidden and the level screen holds the object to show it. The 2,500 in its
  // label is plain text and must match what the "SkipLevel" handler takes.
  skip.object().setActive(false);
}

// The settings card: music, sound, the control scheme, the language and privacy.
void buildSettingsPage(SceneObject& page, MenuScreen& menu, RateUs& links, const Pages& pages) {
  SceneObject& card = makeCard(page, {880, 560}, {0, -4});
  addTitle(card, "SETTINGS", {0.5f, 1}, {0, -56}, 48);
  addClose(card, "CloseSettings", {1, 1}, {-52, -52}).bind(*pages.settings, "Hide").bind(*pages.menu, "Show");

  struct Toggle {
    const char* row;
    const char* label;
    const char* handler;
    float y;
    // These point to the menu controller's own pointer fields. The loop writes through them, so
    // one body can fill MusicON and MusicOFF in the first round and SoundON and SoundOFF in the
    // second.
    SceneObject** on;
    SceneObject** off;
  };
  for (const Toggle& t : {Toggle{"MusicRow", "MUSIC", "MusicBtn", 130, &menu.MusicON, &menu.MusicOFF},
                          Toggle{"SoundRow", "SOUND", "SoundBtn", 40, &menu.SoundON, &menu.SoundOFF}}) {
    SceneObject& name = makeText(card, t.row, t.label, 30, palette::mist);
    name.get<platform::Text>()->alignment = platform::Text::Alignment::Left;
    place(name, {0.5f, 0.5f}, {-220, t.y}, {300, 50});
    // The button's text stays empty because the ON or OFF pill covers it. The handler's name also
    // serves as the object's name.
    platform::Button& toggle =
        makeButton(card, std::string(t.handler), "", {0.5f, 0.5f}, {180, t.y}, {220, 66}, palette::slate, 26);
    toggle.bind(menu, t.handler);
    const std::string base = std::string(t.label) == "MUSIC" ? "Music" : "Sound";
    *t.on = &addIndicator(toggle.object(), base + "ON", "ON", palette::green);
    *t.off = &addIndicator(toggle.object(), base + "OFF", "OFF", palette::slate);
  }

  SceneObject& controls = makeText(card, "ControlsRow", "CONTROLS", 30, palette::mist);
  controls.get<platform::Text>()->alignment = platform::Text::Alignment::Left;
  place(controls, {0.5f, 0.5f}, {-220, -50}, {300, 50});
  // Four buttons 170 wide at -285, -95, 95 and 285 leave 20 between neighbours.
  for (int i = 0; i < 4; ++i) {
    platform::Button& b = makeButton(card, indexed("ContBtn", i), "STYLE " + std::to_string(i + 1), {0.5f, 0.5f},
                                     {-285.0f + 190.0f * static_cast<float>(i), -118}, {170, 62}, palette::slate, 22);
    b.object().get<platform::Image>()->sprite = "rounded gradient shadow";
    // The image's own colour marks the choice (white, the chosen one green):
    // the tint of the button stays neutral.
    b.normalColor = {0.42f, 0.47f, 0.55f, 1};
    // The handler gets the zero-based index while the label counts from 1, so "STYLE 1" sends 0.
    // The index is also the button's place in ContBtn.
    b.bind(menu, "ControlerNumber", i);
    menu.ContBtn.push_back(&b.object());
  }

  // The language page opens on layer 3 above the settings on layer 2, so the settings do not have
  // to be hidden first.
  makeButton(card, "LanguageBtn", "LANGUAGE", {0.5f, 0}, {-270, 62}, {250, 64}, palette::slate, 24)
      .bind(*pages.language, "Show");
  makeButton(card, "PrivacyBtn", "PRIVACY POLICY", {0.5f, 0}, {0, 62}, {250, 64}, palette::slate, 22)
      .bind(links, "Privacypolicy");
  makeButton(card, "RateBtn", "\xE2\x98\x85 RATE US", {0.5f, 0}, {270, 62}, {250, 64}, palette::slate, 24)
      .bind(links, "rateus");

  // The guidance: the music and sound toggles, the close button, and after
  // the language the control schemes.
  menu.hand3 = &addHand(card, "hand3", kHandLeft, {0.5f, 0.5f}, {340, 130});
  menu.hand4 = &addHand(card, "hand4", kHandLeft, {0.5f, 0.5f}, {340, 40});
  menu.hand2 = &addHand(card, "hand2", kHandRight, {0.5f, 0.5f}, {-420, -118});
  menu.hand5 = &addHand(card, "hand5", kHandRight, {1, 1}, {-140, -52});
}

void buildLanguagePage(SceneObject& page, MenuScreen& menu, const Pages& pages) {
  SceneObject& card = makeCard(page, {580, 400}, {0, 0});
  addTitle(card, "LANGUAGE", {0.5f, 1}, {0, -56}, 44);
  auto& choice = page.add<LanguageChoice>();
  platform::Button& english =
      makeButton(card, "English", "ENGLISH", {0.5f, 0.5f}, {0, 20}, {380, 72}, palette::slate, 28);
  english.bind(choice, "ChooseLanguage", 0);
  SceneObject& mark = makeText(english.object(), "Check", "\xE2\x9C\x93", 36, palette::green);
  place(mark, {1, 0.5f}, {-40, 0}, {50, 50});
  // A mark's place in this list has to equal the number its button passes to "ChooseLanguage",
  // here 0. A further language needs a button and a mark added in the same order.
  choice.marks.push_back(&mark);
  // OK only hides this page, because the settings are still open underneath.
  makeButton(card, "CloseLanguage", "OK", {0.5f, 0}, {0, 66}, {240, 70}, palette::orange, 30)
      .bind(*pages.language, "Hide");
  menu.handLang = &addHand(card, "handLang", kHandLeft, {0.5f, 0.5f}, {250, 20});
  menu.hand1 = &addHand(card, "hand1", kHandLeft, {0.5f, 0}, {180, 66});
}

void buildPrivacyPage(SceneObject& page, RateUs& links, const Pages& pages) {
  SceneObject& card = makeCard(page, {720, 400}, {0, 0});
  addTitle(card, "YOUR PRIVACY", {0.5f, 1}, {0, -60}, 44);
  const char* lines[] = {"We show ads and count anonymous game events", "to keep this game free to play.",
                         "Read how in our privacy policy."};
  // The count of 3 must match the number of entries in lines.
  for (int i = 0; i < 3; ++i) {
    SceneObject& line = makeText(card, indexed("Line", i), lines[i], 24, palette::mist);
    place(line, {0.5f, 1}, {0, -126.0f - 36.0f * static_cast<float>(i)}, {660, 34});
  }
  makeButton(card, "PolicyBtn", "PRIVACY POLICY", {0.5f, 0}, {-150, 70}, {260, 68}, palette::slate, 24)
      .bind(links, "Privacypolicy");
  // This page has no close button, so ACCEPT is the one button here that takes it off the screen.
  makeButton(card, "AcceptPrivacy", "ACCEPT", {0.5f, 0}, {150, 70}, {260, 68}, palette::green, 28)
      .bind(*pages.privacy, "Hide");
}

void buildQuitPage(SceneObject& page, RateUs& links, const Pages& pages) {
  SceneObject& card = makeCard(page, {1040, 600}, {0, 0});
  SceneObject& text = makeText(card, "Title", "Quit the game?", 44, palette::sand);
  place(text, {0.5f, 1}, {0, -64}, {900, 60});
  // Before leaving: our other games, one button each, five to a row.
  SceneObject& more = makeText(card, "MoreGames", "More games from us", 24, palette::mist);
  place(more, {0.5f, 1}, {0, -124}, {900, 36});
  for (int i = 0; i < RateUs::kMoreGames; ++i) {
    // Seventh game, i = 6: column 1 and row 1, so it is placed at (-196, -242). Rows are 62 apart,
    // and five of them, or 25 games, fit above QUIT and STAY.
    const int column = i % 5, row = i / 5;
    makeButton(card, "MoreGame[" + std::to_string(i) + "]", "GAME " + std::to_string(i + 1), {0.5f, 1},
               {-392.0f + 196 * column, -180.0f - 62 * row}, {180, 50}, palette::slate, 20)
        .bind(links, "OpenGame" + std::to_string(i + 1));
  }
  makeButton(card, "QuitYes", "QUIT", {0.5f, 0}, {-115, 60}, {200, 68}, palette::red).bind(links, "QuitBtn");
  makeButton(card, "QuitNo", "STAY", {0.5f, 0}, {115, 60}, {200, 68}, palette::orange).bind(*pages.quit, "Hide");
}

}  // namespace

// The cross-promotion page: the 32 promoted games of the downloaded record,
// four columns of eight, each a button opening its stored link. Its "MORE
// GAMES" button on the main page is the panel's promotion object, shown
// once a record has come and the player has reached level 1.
void buildPromoPage(SceneObject& page, SceneObject& mainPage, Demo& demo, const Pages& pages) {
  addTitle(page, "MORE GAMES", {0.5f, 1}, {0, -56}, 46);
  makeButton(page, "ClosePromo", "\xE2\x80\xB9  BACK", {0, 1}, {110, -52}, {180, 60}, palette::slate, 24)
      .bind(*pages.promo, "Hide")
      .bind(*pages.menu, "Show");
  for (int i = 0; i < Demo::kEntries; ++i) {
    // Columns are 290 apart with buttons 270 wide. Entry 5 falls in column 1 and row 1, at (-145,
    // -206).
    const int column = i % 4, row = i / 4;
    platform::Button& entry = makeButton(page, "Names[" + std::to_string(i) + "]", "", {0.5f, 1},
                                         {-435.0f + 290 * column, -140.0f - 66 * row}, {270, 54}, palette::slate, 20);
    // Unlike the games on the quit page, these handler names count from 0, in step with the index
    // in Names.
    entry.bind(demo, "OpenLink" + std::to_string(i));
    // The labels are created empty and handed over in order, so the text written into Names[i]
    // must belong to the link that "OpenLink" with the same number opens.
    demo.Names.push_back(entry.object().find("Label")->get<platform::Text>());
  }
  platform::Button& more =
      makeButton(mainPage, "CustomBtn[0]", "MORE GAMES", {1, 0}, {-150, 60}, {240, 64}, palette::slate, 24);
  // The button is a child of the main page but is built here, so that all the wiring of the
  // promotion page stays together.
  more.bind(*pages.promo, "Show").bind(*pages.menu, "Hide");
  more.object().setActive(false);
  demo.CustomBtn.push_back(&more.object());
}

void buildMenuScene(platform::Scene& scene, const SoundBank& sounds) {
  // The balance is read once, so both coin counters start with the same figure. Later changes
  // reach them only through the stored text pointers.
  const int coins = scene.engine().settings().getInt(keys::coins);
  SceneObject& turntable = buildGarage(scene);

  SceneObject& logic = scene.create("MenuController");
  auto& links = logic.add<RateUs>();
  auto& offer = logic.add<VideoAdsScript>();
  auto& menu = logic.add<MenuScreen>();
  // The turntable must already exist, because each vehicle is attached to it while it is being
  // built.
  menu.Quads = buildShowVehicles(scene, turntable, sounds);

  const glm::vec4 none{0, 0, 0, 0};
  const glm::vec4 dim{palette::night.r, palette::night.g, palette::night.b, 0.93f};
  // The pages, each on its layer: the later ones open over the earlier ones.
  Pages pages;
  // The full set of pages is created before any content. After this block the builders can run in
  // any order, since each finds the pages it refers to.
  pages.menu = &addPage(scene, "MenuScr", 0, none);
  pages.levels = &addPage(scene, "LevelScr", 1, dim);
  pages.garage = &addPage(scene, "VehicleSelection", 1, none);
  pages.settings = &addPage(scene, "SettingScr", 2, palette::shade);
  pages.language = &addPage(scene, "LanguageScr", 3, palette::shade);
  pages.quit = &addPage(scene, "QuitScr", 4, palette::shade);
  pages.privacy = &addPage(scene, "PrivacyPanel", 5, palette::shade);
  pages.promo = &addPage(scene, "PromoScr", 1, {palette::night.r, palette::night.g, palette::night.b, 0.93f});

  // The level screen sits on its own page, not on "MenuController", so it is active only while
  // that page is.
  auto& levelScreen = pages.levels->object().add<LevelScreen>();
  buildMainPage(pages.menu->object(), menu, offer, pages, coins);
  buildLevelPage(pages.levels->object(), levelScreen, pages, coins);
  buildGaragePage(pages.garage->object(), menu, pages, turntable);
  buildSettingsPage(pages.settings->object(), menu, links, pages);
  buildLanguagePage(pages.language->object(), menu, pages);
  buildQuitPage(pages.quit->object(), links, pages);
  buildPrivacyPage(pages.privacy->object(), links, pages);
  buildPromoPage(pages.promo->object(), pages.menu->object(), logic.add<Demo>(), pages);

  // Besides the switches used by the buttons, the menu controller gets the page objects
  // themselves, so it can open and close pages from its own code.
  menu.MenuScr = &pages.menu->object();
  menu.LevelScr = &pages.levels->object();
  menu.VehicleSelection = &pages.garage->object();
  menu.SettingScr = &pages.settings->object();
  menu.LanguageScr = &pages.language->object();
  menu.QuitScr = &pages.quit->object();
  menu.PrivacyPanel = &pages.privacy->object();

  menu.backgrndMusic = &addBackgroundMusic(scene, sounds, 0.5f);
  // The store's review prompt, asked for on the menu after the first level.
  scene.create("ReviewManager").add<MyReviewManager>();
}

}  // namespace content
