#pragma once

#include <string>

#include "platform/Math.h"
#include "platform/ui/Ui.h"

namespace platform {
class ActiveSwitch;
class Scene;
class SceneObject;
}  // namespace platform

// The pieces the pages of "Menu" share: a page with its switch, titles, the
// guidance's hands, the coin counter, toggle indicators and close buttons.
namespace content::menuscene {

// Pointing hands of the first-run guidance.
inline constexpr const char* kHandLeft = "\xE2\x98\x9A";   // points left, at what is to its left
inline constexpr const char* kHandRight = "\xE2\x98\x9B";  // points right

// The switches of the menu's pages, which their buttons show and hide.
struct Pages {
  platform::ActiveSwitch* menu = nullptr;
  platform::ActiveSwitch* promo = nullptr;
  platform::ActiveSwitch* levels = nullptr;
  platform::ActiveSwitch* garage = nullptr;
  platform::ActiveSwitch* settings = nullptr;
  platform::ActiveSwitch* language = nullptr;
  platform::ActiveSwitch* quit = nullptr;
  platform::ActiveSwitch* privacy = nullptr;
};

// "field[i]": the name of entry i of a behaviour's list field.
std::string indexed(const char* field, int i);

// A page: a root with a canvas of its own (a higher layer draws on top and
// takes the taps first), hidden at the start, with its switch.
platform::ActiveSwitch& addPage(platform::Scene& scene, std::string name, int layer, glm::vec4 shade);

platform::SceneObject& addTitle(platform::SceneObject& parent, std::string text, platform::Vec2 anchor,
                                platform::Vec2 position, float size = 52);

// A pointing hand of the guidance, hidden until the menu controller shows it.
platform::SceneObject& addHand(platform::SceneObject& parent, std::string name, const char* glyph,
                               platform::Vec2 anchor, platform::Vec2 position);

// The coin counter: a dark chip with a gold coin and the balance, which the
// label's CoinsLabel sets each time the label is shown.
platform::Text& addCoinChip(platform::SceneObject& parent, platform::Vec2 anchor, platform::Vec2 position);

// A state indicator over a toggle: it only shows, the toggle takes the tap.
platform::SceneObject& addIndicator(platform::SceneObject& toggle, std::string name, std::string label,
                                    glm::vec4 color);

// A game's tile: a rounded button with a generated icon (the name's initials
// on the name's colour, NameTile) over the name, wrapped to two lines and
// shrunk or cut to fit. Its "Label" is the name's text (the first text in it).
platform::Button& addGameTile(platform::SceneObject& parent, std::string name, std::string title, platform::Vec2 anchor,
                              platform::Vec2 position, platform::Vec2 size);

// The tile's placement on a compact layout, its icon and name placed for the
// shorter tile: a tile at least twice as wide as it is tall has the icon on
// the left and the name, up to two lines, on its right; a narrower one has the
// icon over a one-line name.
void placeGameTileCompact(platform::SceneObject& tile, platform::Vec2 anchor, platform::Vec2 position,
                          platform::Vec2 size);

platform::Button& addClose(platform::SceneObject& parent, std::string name, platform::Vec2 anchor,
                           platform::Vec2 position);

}  // namespace content::menuscene
