/*
 * Builds interface objects in layers: the basic builders create a child with a rect and one drawn
 * component, and the richer ones (panel, label, button, card, banner) call those and then adjust
 * the result. Placement helpers reach the rect through one get-or-add function, so they work on an
 * object whether or not it has a rect yet. Nothing is kept between calls; what ties the helpers
 * together is the child name "Label", which the button builder sets and the compact font helper
 * looks up.
 */
#include "content/UiKit.h"

#include <string>

#include "state/Catalogue.h"

namespace content {

using platform::SceneObject;

platform::SceneObject& makeCanvas(platform::Scene& scene, std::string name, int order) {
  SceneObject& root = scene.create(std::move(name));
  root.add<platform::Canvas>().sortOrder = order;
  return root;
}

// Looks before adding, so repeated placement calls adjust the same rect instead of adding a second
// one.
platform::UiRect& rectOf(SceneObject& object) {
  if (auto* r = object.get<platform::UiRect>()) return *r;
  return object.add<platform::UiRect>();
}

SceneObject& makePanel(SceneObject& parent, std::string name, glm::vec4 color) {
  SceneObject& o = makeImage(parent, std::move(name), color);
  stretch(o);
  rectOf(o).bleed = true;
  return o;
}

SceneObject& makeImage(SceneObject& parent, std::string name, glm::vec4 color) {
  SceneObject& o = parent.createChild(std::move(name));
  rectOf(o);
  o.add<platform::Image>().color = color;
  return o;
}

SceneObject& makeText(SceneObject& parent, std::string name, std::string text, float size, glm::vec4 color) {
  SceneObject& o = parent.createChild(std::move(name));
  rectOf(o);
  auto& t = o.add<platform::Text>();
  t.setText(std::move(text));
  t.fontSize = size;
  t.color = color;
  return o;
}

platform::Text& makeLabel(SceneObject& parent, std::string name, std::string text, float size, glm::vec4 color,
                          platform::Vec2 anchor, platform::Vec2 position, platform::Vec2 box) {
  SceneObject& t = makeText(parent, std::move(name), std::move(text), size, color);
  // Keeps the text from taking a tap meant for what lies beneath it, such as the button it labels.
  t.get<platform::Text>()->raycastTarget = false;
  place(t, anchor, position, box);
  return *t.get<platform::Text>();
}

platform::Button& makeButton(SceneObject& parent, std::string name, std::string label, platform::Vec2 anchor,
                             platform::Vec2 position, platform::Vec2 size, glm::vec4 color, float textSize) {
  SceneObject& b = makeImage(parent, std::move(name), color);
  b.get<platform::Image>()->sprite = "pill gradient shadow";
  place(b, anchor, position, size);
  platform::Text& text = makeLabel(b, "Label", std::move(label), textSize, palette::sand, {0.5f, 0.5f}, {0, 0}, size);
  // The normal box is a fixed copy of the button's size. In the compact layout the label spans its
  // parent from corner (0, 0) to (1, 1) instead, so resizing the button alone is enough.
  rectOf(text.object()).stretchCompact(platform::Vec2(0), platform::Vec2(1));
  return b.add<platform::Button>();
}

SceneObject& makeCard(SceneObject& parent, platform::Vec2 size, platform::Vec2 position) {
  SceneObject& c = makeImage(parent, "Card", palette::card);
  c.get<platform::Image>()->sprite = "rounded shadow";
  place(c, {0.5f, 0.5f}, position, size);
  return c;
}

SceneObject& addPromoBanner(SceneObject& canvas) {
  SceneObject& banner = canvas.createChild("promos");
  // The rect is placed by its centre: 60 units below the top edge with a height of 120 puts the
  // banner's upper edge flush with the canvas's.
  place(banner, {0.5f, 1}, {0, -60}, {1280, 120});
  SceneObject& band = makeImage(banner, "Band", palette::orange);
  band.get<platform::Image>()->sprite = "gradient";
  band.get<platform::Image>()->raycastTarget = false;
  stretch(band);
  makeLabel(banner, "Title", "OFF-ROAD", 56, palette::night, {0.5f, 0.5f}, {0, 16}, {1200, 70});
  makeLabel(
      banner, "Subtitle",
      "Five trucks, " + std::to_string(catalogue::kLevelCount) + " courses, 160 seconds. Get it free on the store.", 24,
      palette::night, {0.5f, 0.5f}, {0, -34}, {1200, 36});
  // Deactivating the parent hides the band and both texts together.
  banner.setActive(false);
  return banner;
}

void place(SceneObject& object, platform::Vec2 anchor, platform::Vec2 position, platform::Vec2 size) {
  rectOf(object).place(anchor, position, size, {0.5f, 0.5f});
}

void stretch(SceneObject& object, float margin) {
  rectOf(object).stretch(margin);
}

void placeCompact(SceneObject& object, platform::Vec2 anchor, platform::Vec2 position, platform::Vec2 size) {
  rectOf(object).placeCompact(anchor, position, size);
}

// The object's own text wins; otherwise a child named "Label" is tried, so renaming a button's
// label would make this call do nothing. An object with neither is left unchanged.
void compactFontSize(SceneObject& object, float size) {
  platform::Text* text = object.get<platform::Text>();
  if (!text)
    if (SceneObject* label = object.find("Label")) text = label->get<platform::Text>();
  if (text) text->compactFontSize = size;
}

void leaveOutWhenCompact(SceneObject& object) {
  rectOf(object).leftOutWhenCompact = true;
}

}  // namespace content
