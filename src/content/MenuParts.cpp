/*
 * Builds the small widgets that the menu pages share, each as a subtree under a given parent, and
 * returns the part the caller goes on to use: a switch, a button, a text or the object itself. A
 * helper creates its objects, sets their look and places them by anchor, offset and size. Child
 * names matter here, because the compact placement of a game tile looks up the parts by the names
 * they got when the tile was built, so it has to run afterwards.
 */
#include "content/MenuParts.h"

#include <algorithm>
#include <utility>

#include "content/UiKit.h"
#include "platform/SceneObject.h"
#include "platform/ui/ActiveSwitch.h"
#include "promo/NameTile.h"
#include "screens/CoinsLabel.h"

namespace content::menuscene {

using platform::SceneObject;
using platform::Vec2;

// The index is not checked: indexed("Truck", 3) gives "Truck[3]".
std::string indexed(const char* field, int i) {
  return std::string(field) + "[" + std::to_string(i) + "]";
}

platform::ActiveSwitch& addPage(platform::Scene& scene, std::string name, int layer, glm::vec4 shade) {
  SceneObject& page = makeCanvas(scene, std::move(name), layer);
  // A shade with zero alpha creates no panel object at all, so such a page has no "Shade" child.
  if (shade.a > 0) makePanel(page, "Shade", shade);
  page.setActive(false);
  return page.add<platform::ActiveSwitch>();
}

SceneObject& addTitle(SceneObject& parent, std::string text, Vec2 anchor, Vec2 position, float size) {
  SceneObject& title = makeText(parent, "Title", std::move(text), size, palette::sand);
  // The box is 20 units taller than the font size: the default 52 gives a height of 72.
  place(title, anchor, position, {700, size + 20});
  return title;
}

SceneObject& addHand(SceneObject& parent, std::string name, const char* glyph, Vec2 anchor, Vec2 position) {
  SceneObject& hand = makeText(parent, std::move(name), glyph, 64, palette::gold);
  place(hand, anchor, position, {90, 90});
  hand.setActive(false);
  return hand;
}

platform::Text& addCoinChip(SceneObject& parent, Vec2 anchor, Vec2 position) {
  constexpr Vec2 kChip{230, 58};
  SceneObject& chip = makeImage(parent, "CoinChip", {palette::slate.r, palette::slate.g, palette::slate.b, 0.9f});
  chip.get<platform::Image>()->sprite = "pill gradient shadow";
  // Taps pass through the chip and its coin, which are decoration.
  chip.get<platform::Image>()->raycastTarget = false;
  place(chip, anchor, position, kChip);
  SceneObject& coin = makeImage(chip, "Coin", palette::gold);
  coin.get<platform::Image>()->sprite = "circle gradient";
  coin.get<platform::Image>()->raycastTarget = false;
  place(coin, {0, 0.5f}, {32, 0}, {38, 38});
  // The balance fills the chip from just right of the coin to the chip's
  // rounded end, on the chip's own centre line. The label is the page's
  // child (the menu reads it by that path), so it is placed at the chip's
  // anchor with the chip's offset.
  constexpr float kTextLeft = 60, kTextRight = 20;  // reference units in from the chip's ends
  // The text gets 230 - 60 - 20 = 150 units, and its centre lies -115 + 60 + 75 = 20 units right
  // of the chip's centre.
  const float width = kChip.x - kTextLeft - kTextRight;
  platform::Text& text = makeLabel(parent, "CoinsTxt", "", 30, palette::sand, anchor,
                                   position + Vec2(-kChip.x * 0.5f + kTextLeft + width * 0.5f, 0), {width, 44});
  text.alignment = platform::Text::Alignment::Left;
  text.fit = platform::Text::Fit::Shrink;
  text.minFontSize = 16;
  text.object().add<CoinsLabel>();
  return text;
}

SceneObject& addIndicator(SceneObject& toggle, std::string name, std::string label, glm::vec4 color) {
  SceneObject& pill = makeImage(toggle, std::move(name), color);
  pill.get<platform::Image>()->sprite = "pill gradient";
  // Without this the pill, stretched over the whole toggle, would catch the taps meant for it.
  pill.get<platform::Image>()->raycastTarget = false;
  stretch(pill);
  SceneObject& text = makeText(pill, "Label", std::move(label), 28, palette::sand);
  stretch(text);
  return pill;
}

platform::Button& addGameTile(SceneObject& parent, std::string name, std::string title, Vec2 anchor, Vec2 position,
                              Vec2 size) {
  SceneObject& tile = makeImage(parent, std::move(name), palette::slate);
  tile.get<platform::Image>()->sprite = "rounded gradient shadow";
  place(tile, anchor, position, size);
  // The smaller limit wins: a 150 by 170 tile gets min(122, 95.2) = 95.2 for the icon, which
  // leaves a band of 60.8 for the name.
  const float side = std::min(size.x - 28, size.y * 0.56f);  // the icon's side
  const float below = size.y - side - 14;                    // the name's band under the icon
  // Created before the icon, so that the name and not the initials is the first text in the tile.
  platform::Text& label = makeLabel(tile, "Label", std::move(title), 16, palette::sand, {0.5f, 0},
                                    {0, below * 0.5f + 2}, {size.x - 12, below - 4});
  label.fit = platform::Text::Fit::Wrap;
  label.minFontSize = 11;
  SceneObject& icon = makeImage(tile, "Icon", palette::slate);
  icon.get<platform::Image>()->sprite = "rounded gradient";
  icon.get<platform::Image>()->raycastTarget = false;
  place(icon, {0.5f, 1}, {0, -10 - side * 0.5f}, {side, side});
  platform::Text& initials =
      makeLabel(icon, "Initials", "", side * 0.42f, palette::sand, {0.5f, 0.5f}, {0, 0}, {side - 8, side - 8});
  initials.fit = platform::Text::Fit::Shrink;
  // NameTile keeps plain pointers to parts of this same tile, so none of them may be removed while
  // it still uses them.
  auto& maker = tile.add<NameTile>();
  maker.name = &label;
  maker.initials = &initials;
  maker.icon = icon.get<platform::Image>();
  return tile.add<platform::Button>();
}

void placeGameTileCompact(SceneObject& tile, Vec2 anchor, Vec2 position, Vec2 size) {
  placeCompact(tile, anchor, position, size);
  SceneObject* label = tile.find("Label");
  SceneObject* icon = tile.find("Icon");
  SceneObject* initials = icon ? icon->find("Initials") : nullptr;
  // The tile itself has already moved by now; if a part is missing, the parts keep their earlier
  // layout.
  if (!label || !icon || !initials) return;
  constexpr float kInset = 6;  // reference units from the tile's edges to the icon and the name
  float side = 0;
  // A 200 by 60 tile takes this branch: the icon is 48 wide from 6 to 54, and the name is 134 wide
  // from 60 to 194.
  if (size.x >= 2 * size.y) {
    side = size.y - 2 * kInset;
    placeCompact(*icon, {0, 0.5f}, {kInset + side * 0.5f, 0}, {side, side});
    const float width = size.x - side - 3 * kInset;
    placeCompact(*label, {1, 0.5f}, {-kInset - width * 0.5f, 0}, {width, side});
    compactFontSize(*label, 14);
  } else {
    // One line of the name under the icon: the name takes a line's height
    // and the icon the rest.
    constexpr float kLine = 18, kGap = 3;
    // For a 100 by 90 tile this is min(88, 62) = 62, so the icon ends 65 below the top and the
    // name's line starts at 69.
    side = std::min(size.x - 2 * kInset, size.y - kLine - 2 * kGap - 4);
    placeCompact(*icon, {0.5f, 1}, {0, -kGap - side * 0.5f}, {side, side});
    placeCompact(*label, {0.5f, 0}, {0, kGap + kLine * 0.5f}, {size.x - 8, kLine});
    compactFontSize(*label, 13);
  }
  placeCompact(*initials, {0.5f, 0.5f}, {0, 0}, {side - 6, side - 6});
  // The same 0.42 share of the icon's side as in the full layout, so the initials keep their
  // proportion.
  compactFontSize(*initials, side * 0.42f);
}

platform::Button& addClose(SceneObject& parent, std::string name, Vec2 anchor, Vec2 position) {
  // Nothing is bound here; the caller binds what the button closes.
  return makeButton(parent, std::move(name), "\xE2\x9C\x95", anchor, position, {68, 68}, palette::red, 30);
}

}  // namespace content::menuscene
