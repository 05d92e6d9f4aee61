#include "content/DrivingPanel.h"

#include <string>
#include <tuple>

#include "content/DrivingScheme.h"
#include "content/HudIcons.h"
#include "content/SteeringWheel.h"
#include "content/UiKit.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/ui/ActiveSwitch.h"
#include "vehicle/JSCustomButton.h"
#include "vehicle/JSInputController.h"

namespace content {

using platform::SceneObject;
using platform::Vec2;

namespace {

constexpr glm::vec4 kPad{0.10f, 0.12f, 0.15f, 0.55f};
constexpr glm::vec4 kPedal{0.96f, 0.55f, 0.13f, 0.80f};
constexpr glm::vec4 kBrake{0.85f, 0.22f, 0.18f, 0.80f};
constexpr glm::vec4 kRing{0.10f, 0.12f, 0.15f, 0.70f};
constexpr float kIconSize = 30;         // reference units
constexpr float kCompactWheel = 232;    // the steering wheel's diameter on a compact layout, reference units
constexpr Vec2 kCompactGauge{240, 76};  // the tilt gauge on a compact layout, reference units

// A rounded, half-transparent pad that holds a JSCustomButton; with a label
// when `label` is not empty.
JSCustomButton& addPad(SceneObject& parent, std::string name, std::string label, Vec2 anchor, Vec2 position, Vec2 size,
                       glm::vec4 color, float textSize) {
  SceneObject& pad = makeImage(parent, std::move(name), color);
  pad.get<platform::Image>()->sprite = "rounded outline";
  place(pad, anchor, position, size);
  if (!label.empty()) {
    SceneObject& text = makeText(pad, "Label", std::move(label), textSize, palette::sand);
    text.get<platform::Text>()->raycastTarget = false;
    stretch(text);
  }
  return pad.add<JSCustomButton>();
}

// A group that fills the canvas, for a scheme's controls to show and hide together.
SceneObject& group(SceneObject& canvas, std::string name) {
  SceneObject& g = canvas.createChild(std::move(name));
  stretch(g);
  return g;
}

SceneObject& chipLabel(SceneObject& parent, std::string name, std::string text, Vec2 anchor, Vec2 position, Vec2 size,
                       float textSize) {
  SceneObject& c = makeImage(parent, std::move(name), palette::chip);
  c.get<platform::Image>()->sprite = "pill outline";
  c.get<platform::Image>()->raycastTarget = false;
  place(c, anchor, position, size);
  makeLabel(c, "Text", std::move(text), textSize, palette::sand, {0.5f, 0.5f}, {0, 0}, size);
  return c;
}

// Scheme 1: a track with the dead zone in its middle and a marker that
// follows the device's roll.
void addTiltGauge(SceneObject& canvas, DrivingScheme& scheme) {
  SceneObject& gauge = makeImage(canvas, "TiltGauge", kRing);
  gauge.get<platform::Image>()->sprite = "pill outline";
  gauge.get<platform::Image>()->raycastTarget = false;
  place(gauge, {0, 0}, {240, 100}, {400, 84});
  // Compact: in the arrows' place, clear of the speed in the middle.
  placeCompact(gauge, {0, 0}, {kCompactGauge.x * 0.5f, 48}, kCompactGauge);
  const float halfTrack = 400 * 0.5f - 20;
  const float compactHalfTrack = kCompactGauge.x * 0.5f - 20;
  const float deadShare = scheme.tiltDeadZone / scheme.tiltFullScale;
  SceneObject& dead = makeImage(gauge, "DeadZone", {0.68f, 0.72f, 0.78f, 0.30f});
  dead.get<platform::Image>()->sprite = "pill";
  dead.get<platform::Image>()->raycastTarget = false;
  place(dead, {0.5f, 0.5f}, {0, 0}, {2 * halfTrack * deadShare + 56, 60});
  placeCompact(dead, {0.5f, 0.5f}, {0, 0}, {2 * compactHalfTrack * deadShare + 56, 56});
  for (const auto& [name, glyph, side] : {std::tuple{"Left", "\xE2\x97\x80", 0.0f}, {"Right", "\xE2\x96\xB6", 1.0f}}) {
    SceneObject& arrow =
        makeLabel(gauge, name, glyph, 30, palette::mist, {side, 0.5f}, {side == 0 ? 34.0f : -34.0f, 0}, {40, 60})
            .object();
    placeCompact(arrow, {side, 0.5f}, {side == 0 ? 24.0f : -24.0f, 0}, {32, 56});
    compactFontSize(arrow, 24);
  }
  // The marker keeps one size (DrivingScheme moves it along the track).
  SceneObject& marker = makeImage(gauge, "TiltMarker", palette::gold);
  marker.get<platform::Image>()->sprite = "circle shadow";
  marker.get<platform::Image>()->raycastTarget = false;
  place(marker, {0.5f, 0.5f}, {0, 0}, {56, 56});
  SceneObject& caption =
      makeLabel(gauge, "Caption", "TILT TO STEER", 24, palette::sand, {0.5f, 1}, {0, 24}, {400, 32}).object();
  placeCompact(caption, {0.5f, 1}, {0, 18}, {kCompactGauge.x, 26});
  compactFontSize(caption, 19);
  gauge.setActive(false);
  scheme.tiltGauge = &gauge;
  scheme.tiltMarker = &marker;
}

// Scheme 2: a wheel to drag round, its rim marker showing the turn.
void addWheel(SceneObject& canvas, DrivingScheme& scheme) {
  const float diameter = 290;
  SceneObject& wheel = makeImage(canvas, "SteeringWheel", kRing);
  wheel.get<platform::Image>()->sprite = "circle outline shadow";
  place(wheel, {0, 0}, {195, 175}, {diameter, diameter});
  placeCompact(wheel, {0, 0}, Vec2(kCompactWheel * 0.5f), Vec2(kCompactWheel));
  SceneObject& inner = makeImage(wheel, "Inner", {0.02f, 0.03f, 0.04f, 0.35f});
  inner.get<platform::Image>()->sprite = "circle";
  inner.get<platform::Image>()->raycastTarget = false;
  place(inner, {0.5f, 0.5f}, {0, 0}, {diameter - 70, diameter - 70});
  placeCompact(inner, {0.5f, 0.5f}, {0, 0}, Vec2(kCompactWheel - 56));
  SceneObject& hub = makeImage(wheel, "Hub", palette::slate);
  hub.get<platform::Image>()->sprite = "circle gradient";
  hub.get<platform::Image>()->raycastTarget = false;
  place(hub, {0.5f, 0.5f}, {0, 0}, {110, 110});
  placeCompact(hub, {0.5f, 0.5f}, {0, 0}, {92, 92});
  makeLabel(hub, "Caption", "STEER", 22, palette::sand, {0.5f, 0.5f}, {0, 0}, {110, 40});
  SceneObject& marker = makeImage(wheel, "WheelMarker", palette::gold);
  marker.get<platform::Image>()->sprite = "rounded shadow";
  marker.get<platform::Image>()->raycastTarget = false;
  const float rim = diameter * 0.5f - 17;
  place(marker, {0.5f, 0.5f}, {0, rim}, {34, 34});
  const float compactRim = kCompactWheel * 0.5f - 15;
  placeCompact(marker, {0.5f, 0.5f}, {0, compactRim}, {30, 30});
  auto& steering = wheel.add<SteeringWheel>();
  steering.marker = &marker;
  steering.markerRadius = rim;
  steering.compactMarkerRadius = compactRim;
  wheel.setActive(false);
  scheme.wheel = &steering;
}

// Scheme 3's legend, on a canvas of its own: a card where the pedals are,
// shown while the panel is hidden.
void addControllerLegend(platform::Scene& scene, DrivingScheme& scheme) {
  SceneObject& canvas = makeCanvas(scene, "ControllerHud", 10);
  const Vec2 size{270, 430};
  SceneObject& legend = canvas.createChild("ControllerLegend");
  place(legend, {1, 0}, {-160, 250}, size);
  SceneObject& band = makeImage(legend, "Band", palette::chip);
  band.get<platform::Image>()->sprite = "rounded outline";
  band.get<platform::Image>()->raycastTarget = false;
  stretch(band);
  makeLabel(legend, "Title", "CONTROLLER", 24, palette::gold, {0.5f, 1}, {0, -30}, {250, 36});
  struct Entry {
    const char* cap;
    glm::vec4 color;
    const char* action;
  };
  const Entry entries[] = {
      {"STICK", palette::slate, "STEER"}, {"RT", palette::slate, "GAS"},      {"LT", palette::slate, "BRAKE"},
      {"A", palette::green, "GAS"},       {"B", palette::red, "BRAKE"},       {"X", {0.25f, 0.50f, 0.95f, 1}, "LIGHTS"},
      {"Y", palette::gold, "SIREN"},      {"BACK", palette::slate, "CAMERA"}, {"START", palette::slate, "PAUSE"},
  };
  // Compact: a narrower, tighter column along the right edge, from under the
  // top row to over the bottom, clear of the HUD's middle.
  placeCompact(legend, {1, 0.5f}, {-82, 0}, {164, 300});
  placeCompact(*legend.find("Title"), {0.5f, 1}, {0, -17}, {156, 26});
  compactFontSize(*legend.find("Title"), 18);
  for (int i = 0; i < 9; ++i) {
    const Entry& e = entries[i];
    const float y = -74.0f - 40.0f * static_cast<float>(i);
    const float compactY = -46.0f - 29.0f * static_cast<float>(i);
    const bool wide = std::string(e.cap).size() > 1;
    SceneObject& cap = makeImage(legend, std::string("Cap") + std::to_string(i), e.color);
    cap.get<platform::Image>()->sprite = wide ? "pill" : "circle";
    cap.get<platform::Image>()->raycastTarget = false;
    place(cap, {0, 1}, {62, y}, {wide ? 84.0f : 34.0f, 34});
    placeCompact(cap, {0, 1}, {40, compactY}, {wide ? 60.0f : 26.0f, 26});
    SceneObject& capText =
        makeLabel(cap, "Text", e.cap, wide ? 16.0f : 20.0f, palette::sand, {0.5f, 0.5f}, {0, 0}, {84, 34}).object();
    placeCompact(capText, {0.5f, 0.5f}, {0, 0}, {60, 26});
    compactFontSize(capText, wide ? 13.0f : 16.0f);
    platform::Text& action = makeLabel(legend, std::string("Action") + std::to_string(i), e.action, 22, palette::sand,
                                       {0, 1}, {186, y}, {130, 34});
    action.alignment = platform::Text::Alignment::Left;
    placeCompact(action.object(), {0, 1}, {76 + 42, compactY}, {84, 26});
    compactFontSize(action.object(), 16);
  }
  legend.setActive(false);
  scheme.controllerLegend = &legend;
}

// The top-right switches: a pad each with its icon.
JSCustomButton& addSwitch(SceneObject& canvas, std::string name, float x,
                          void (*draw)(SceneObject&, float, glm::vec4)) {
  JSCustomButton& b = addPad(canvas, std::move(name), "", {1, 1}, {x, -56}, {84, 64}, kPad, 0);
  // Compact: 68 wide, 6 apart, from the top-right corner.
  placeCompact(b.object(), {1, 1}, {-34 + (x + 62) / 96 * 74, -32}, {68, 64});
  if (draw) draw(b.object(), kIconSize, palette::sand);
  return b;
}

}  // namespace

JSInputController& buildDrivingPanel(platform::Scene& scene) {
  SceneObject& canvas = makeCanvas(scene, "DrivingPanel", 10);
  // The scheme first: what it presses, the input controller reads in the same frame.
  auto& scheme = canvas.add<DrivingScheme>();
  auto& input = canvas.add<JSInputController>();
  scheme.controls = &input;
  scheme.panel = canvas.get<platform::Canvas>();

  // Steering, bottom left: the arrows (schemes 0, and 1 and 3 without their device).
  SceneObject& arrows = group(canvas, "Arrows");
  input.leftButton = &addPad(arrows, "leftButton", "\xE2\x97\x80", {0, 0}, {120, 120}, {170, 170}, kPad, 64);
  input.rightButton = &addPad(arrows, "rightButton", "\xE2\x96\xB6", {0, 0}, {310, 120}, {170, 170}, kPad, 64);
  // Compact: the pads a little smaller, from the corners; REV over BRAKE,
  // leaving the bottom's middle to the speed.
  placeCompact(input.leftButton->object(), {0, 0}, {62, 62}, {124, 124});
  placeCompact(input.rightButton->object(), {0, 0}, {196, 62}, {124, 124});
  scheme.arrows = &arrows;
  addTiltGauge(canvas, scheme);
  addWheel(canvas, scheme);

  // Pedals, bottom right: the accelerator tallest and outermost.
  input.accelerateButton = &addPad(canvas, "accelerateButton", "GAS", {1, 0}, {-110, 150}, {160, 240}, kPedal, 36);
  input.brakeButton = &addPad(canvas, "brakeButton", "BRAKE", {1, 0}, {-290, 110}, {170, 160}, kBrake, 30);
  input.revButton = &addPad(canvas, "revButton", "REV", {1, 0}, {-450, 95}, {120, 120}, kPad, 28);
  placeCompact(input.accelerateButton->object(), {1, 0}, {-62, 100}, {124, 200});
  placeCompact(input.brakeButton->object(), {1, 0}, {-196, 66}, {124, 132});
  placeCompact(input.revButton->object(), {1, 0}, {-196, 184}, {124, 88});

  // Switches along the top right, as icons.
  input.headLightsButton = &addSwitch(canvas, "headLightsButton", -62, &icons::headlights);
  input.signalLightsButton = &addSwitch(canvas, "signalLightsButton", -158, nullptr);
  icons::signals(input.signalLightsButton->object(), kIconSize);
  input.extraLightsButton = &addSwitch(canvas, "extraLightsButton", -254, &icons::extraLights);
  input.sirenButton = &addSwitch(canvas, "sirenButton", -350, nullptr);
  icons::siren(input.sirenButton->object(), kIconSize);

  // The camera button is an ordinary button; its binding is added with the switcher.
  SceneObject& camera = makeImage(canvas, "CameraButton", kPad);
  camera.get<platform::Image>()->sprite = "rounded outline";
  place(camera, {0, 1}, {56, -56}, {84, 64});
  placeCompact(camera, {0, 1}, {34, -32}, {68, 64});
  icons::camera(camera, kIconSize, palette::sand);
  scheme.cameraButton = &camera.add<platform::Button>();

  // What a scheme tells the player.
  SceneObject& notice = chipLabel(canvas, "NoSensorNotice", "No tilt sensor on this device: steer with the arrows",
                                  {0.5f, 0.5f}, {0, -70}, {760, 56}, 26);
  notice.add<platform::ActiveSwitch>().hideAfter = 3;
  notice.setActive(false);
  scheme.noSensorNotice = &notice;
  SceneObject& hint = chipLabel(canvas, "ControllerHint", "Connect a controller to drive with it", {0.5f, 0.5f},
                                {0, -70}, {560, 52}, 24);
  hint.setActive(false);
  scheme.controllerHint = &hint;
  addControllerLegend(scene, scheme);
  return input;
}

}  // namespace content
