/*
 * Draws the HUD's icons from a few plain sprites, with no picture of their own. Each icon function
 * adds its shapes as children centred on the parent, back to front, and a shared helper scales
 * them by the icon's size.
 */
#include "content/HudIcons.h"

#include <string>

#include "content/UiKit.h"
#include "platform/SceneObject.h"

namespace content::icons {

using platform::SceneObject;
using platform::Vec2;

namespace {

constexpr glm::vec4 kAmber{1.0f, 0.66f, 0.12f, 1};
constexpr glm::vec4 kSirenRed{0.95f, 0.22f, 0.20f, 1};
constexpr glm::vec4 kSirenBlue{0.22f, 0.50f, 1.0f, 1};

// One shape of an icon: `position` and `boxSize` in units of the icon's size.
SceneObject& shape(SceneObject& parent, const std::string& name, const char* sprite, Vec2 position, Vec2 boxSize,
                   float size, glm::vec4 color) {
  SceneObject& s = makeImage(parent, name, color);
  auto* image = s.get<platform::Image>();
  image->sprite = sprite;
  image->raycastTarget = false;
  // Offsets and boxes scale together: at size 40 a pause bar of 0.24 by 0.9 becomes 9.6 by 36, set
  // 8 from the middle.
  place(s, {0.5f, 0.5f}, position * size, boxSize * size);
  return s;
}

}  // namespace

void pause(SceneObject& parent, float size, glm::vec4 color) {
  shape(parent, "IconBarL", "rounded", {-0.2f, 0}, {0.24f, 0.9f}, size, color);
  shape(parent, "IconBarR", "rounded", {0.2f, 0}, {0.24f, 0.9f}, size, color);
}

void camera(SceneObject& parent, float size, glm::vec4 color) {
  shape(parent, "IconTop", "rounded", {-0.18f, 0.34f}, {0.42f, 0.22f}, size, color);
  // The body is 1.25 sizes wide, so the icon needs more room across than its size.
  shape(parent, "IconBody", "rounded", {0, -0.05f}, {1.25f, 0.8f}, size, color);
  // The fixed dark rim must come between body and lens, which share one colour and would otherwise
  // merge.
  shape(parent, "IconLensRim", "circle", {0, -0.05f}, {0.56f, 0.56f}, size, {0.10f, 0.12f, 0.15f, 1});
  shape(parent, "IconLens", "circle", {0, -0.05f}, {0.34f, 0.34f}, size, color);
}

void headlights(SceneObject& parent, float size, glm::vec4 color) {
  shape(parent, "IconLamp", "circle", {-0.32f, 0}, {0.62f, 0.82f}, size, color);
  // The beams stand at 0.3, 0 and -0.3, top to bottom.
  for (int i = 0; i < 3; ++i)
    shape(parent, "IconBeam" + std::to_string(i), "rounded", {0.32f, 0.3f - 0.3f * static_cast<float>(i)},
          {0.46f, 0.12f}, size, color);
}

void signals(SceneObject& parent, float size) {
  shape(parent, "IconBar", "rounded", {0, 0}, {0.7f, 0.16f}, size, {0.55f, 0.58f, 0.62f, 1});
  shape(parent, "IconLeft", "circle", {-0.52f, 0}, {0.42f, 0.42f}, size, kAmber);
  shape(parent, "IconRight", "circle", {0.52f, 0}, {0.42f, 0.42f}, size, kAmber);
}

void extraLights(SceneObject& parent, float size, glm::vec4 color) {
  shape(parent, "IconBar", "rounded", {0, -0.28f}, {1.3f, 0.18f}, size, {0.55f, 0.58f, 0.62f, 1});
  // Lamps at -0.42, 0 and 0.42 leave a gap of 0.06 between neighbours.
  for (int i = 0; i < 3; ++i)
    shape(parent, "IconLamp" + std::to_string(i), "circle", {-0.42f + 0.42f * static_cast<float>(i), 0.08f},
          {0.36f, 0.36f}, size, color);
}

void siren(SceneObject& parent, float size) {
  shape(parent, "IconBase", "rounded", {0, -0.36f}, {1.3f, 0.2f}, size, {0.55f, 0.58f, 0.62f, 1});
  // Both lights end at -0.26, exactly the top of the base, so they rest on it.
  shape(parent, "IconRed", "rounded", {-0.3f, 0.02f}, {0.56f, 0.56f}, size, kSirenRed);
  shape(parent, "IconBlue", "rounded", {0.3f, 0.02f}, {0.56f, 0.56f}, size, kSirenBlue);
}

}  // namespace content::icons
