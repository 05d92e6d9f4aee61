/*
 * Builds the touch controls as one canvas whose pads each carry a JSCustomButton.
 * buildDrivingPanel creates the input controller first, then stores the address of each new pad in
 * it, so the controller can read the pads without searching the scene. The camera button is the
 * exception: it is a plain Button and is left unbound.
 */
#include "content/DrivingPanel.h"

#include <string>

#include "content/UiKit.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "vehicle/JSCustomButton.h"
#include "vehicle/JSInputController.h"

namespace content {

using platform::SceneObject;
using platform::Vec2;

namespace {

constexpr glm::vec4 kPad{0.10f, 0.12f, 0.15f, 0.55f};
constexpr glm::vec4 kPedal{0.96f, 0.55f, 0.13f, 0.80f};
constexpr glm::vec4 kBrake{0.85f, 0.22f, 0.18f, 0.80f};

// A rounded, half-transparent pad with a label that holds a JSCustomButton.
JSCustomButton& addPad(SceneObject& canvas, std::string name, std::string label, Vec2 anchor, Vec2 position, Vec2 size,
                       glm::vec4 color, float textSize) {
  SceneObject& pad = makeImage(canvas, std::move(name), color);
  pad.get<platform::Image>()->sprite = "rounded";
  place(pad, anchor, position, size);
  SceneObject& text = makeText(pad, "Label", std::move(label), textSize, palette::sand);
  // The label is stretched over the whole pad, so it would catch the touch meant for the pad if it
  // were a raycast target.
  text.get<platform::Text>()->raycastTarget = false;
  stretch(text);
  return pad.add<JSCustomButton>();
}

}  // namespace

JSInputController& buildDrivingPanel(platform::Scene& scene) {
  SceneObject& canvas = makeCanvas(scene, "DrivingPanel", 10);
  auto& input = canvas.add<JSInputController>();

  // Steering, bottom left.
  input.leftButton = &addPad(canvas, "leftButton", "\xE2\x97\x80", {0, 0}, {120, 120}, {170, 170}, kPad, 64);
  // Centres 190 apart with pads 170 wide leave a gap of 20 between the two arrows.
  input.rightButton = &addPad(canvas, "rightButton", "\xE2\x96\xB6", {0, 0}, {310, 120}, {170, 170}, kPad, 64);

  // Pedals, bottom right: the accelerator tallest and outermost.
  input.accelerateButton = &addPad(canvas, "accelerateButton", "GAS", {1, 0}, {-110, 150}, {160, 240}, kPedal, 36);
  // Centred at -290 and 170 wide, the brake ends 15 short of the accelerator, and both stand 30
  // above the bottom edge.
  input.brakeButton = &addPad(canvas, "brakeButton", "BRAKE", {1, 0}, {-290, 110}, {170, 160}, kBrake, 30);
  input.revButton = &addPad(canvas, "revButton", "REV", {1, 0}, {-450, 95}, {120, 120}, kPad, 28);

  // Switches along the top right.
  const Vec2 size{132, 64};
  // Each switch sits 146 further left than the one before it: 132 of width and a gap of 14.
  input.headLightsButton = &addPad(canvas, "headLightsButton", "LIGHTS", {1, 1}, {-90, -56}, size, kPad, 24);
  input.signalLightsButton = &addPad(canvas, "signalLightsButton", "SIGNAL", {1, 1}, {-236, -56}, size, kPad, 24);
  input.extraLightsButton = &addPad(canvas, "extraLightsButton", "EXTRA", {1, 1}, {-382, -56}, size, kPad, 24);
  input.sirenButton = &addPad(canvas, "sirenButton", "SIREN", {1, 1}, {-528, -56}, size, kPad, 24);

  // The camera button is an ordinary button; its binding is added with the switcher.
  SceneObject& camera = makeImage(canvas, "CameraButton", kPad);
  camera.get<platform::Image>()->sprite = "rounded";
  place(camera, {0, 1}, {90, -56}, size);
  SceneObject& cameraText = makeText(camera, "Label", "CAMERA", 24, palette::sand);
  cameraText.get<platform::Text>()->raycastTarget = false;
  stretch(cameraText);
  camera.add<platform::Button>();
  return input;
}

}  // namespace content
