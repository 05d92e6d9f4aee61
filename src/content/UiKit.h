#pragma once

#include <string>

#include "platform/Scene.h"
#include "platform/ui/Ui.h"

// Small builders that keep the scene content short and its look consistent.
namespace content {

namespace palette {
inline constexpr glm::vec4 night{0.07f, 0.09f, 0.12f, 1};
inline constexpr glm::vec4 slate{0.18f, 0.21f, 0.26f, 1};
inline constexpr glm::vec4 orange{0.96f, 0.55f, 0.13f, 1};
inline constexpr glm::vec4 sand{0.98f, 0.91f, 0.76f, 1};
inline constexpr glm::vec4 mist{0.68f, 0.72f, 0.78f, 1};
inline constexpr glm::vec4 card{0.13f, 0.16f, 0.20f, 1};       // a panel's card
inline constexpr glm::vec4 shade{0.02f, 0.03f, 0.04f, 0.68f};  // dims what is behind a panel
inline constexpr glm::vec4 chip{0.08f, 0.10f, 0.13f, 0.62f};   // a HUD label's backing
inline constexpr glm::vec4 gold{0.99f, 0.78f, 0.22f, 1};       // a win
inline constexpr glm::vec4 red{0.93f, 0.33f, 0.26f, 1};        // a loss, health
inline constexpr glm::vec4 green{0.25f, 0.72f, 0.42f, 1};      // a video offer, resume
}  // namespace palette

// A root object with a canvas (sort order `order`).
platform::SceneObject& makeCanvas(platform::Scene& scene, std::string name, int order = 0);
// A child that fills its parent with one colour (out to the screen's edges
// where the parent lies on the safe area's border).
platform::SceneObject& makePanel(platform::SceneObject& parent, std::string name, glm::vec4 color);
// A child with a rect and an image.
platform::SceneObject& makeImage(platform::SceneObject& parent, std::string name, glm::vec4 color);
// A child with a rect and a centred text.
platform::SceneObject& makeText(platform::SceneObject& parent, std::string name, std::string text, float size,
                                glm::vec4 color);

// A text that takes no taps, placed on `parent`.
platform::Text& makeLabel(platform::SceneObject& parent, std::string name, std::string text, float size,
                          glm::vec4 color, platform::Vec2 anchor, platform::Vec2 position, platform::Vec2 box);
// A pill button with a centred label; bind its handlers on the result.
platform::Button& makeButton(platform::SceneObject& parent, std::string name, std::string label, platform::Vec2 anchor,
                             platform::Vec2 position, platform::Vec2 size, glm::vec4 color, float textSize = 28);
// A rounded card with a shadow ("Card"), centred on its parent.
platform::SceneObject& makeCard(platform::SceneObject& parent, platform::Vec2 size, platform::Vec2 position = {0, 0});

// The banner a shared picture carries across its top ("promos"): the game's
// name and where to get it. Hidden; the share shows it for the captured frame.
platform::SceneObject& addPromoBanner(platform::SceneObject& canvas);

// The object's rect, added when missing.
platform::UiRect& rectOf(platform::SceneObject& object);
// A fixed-size rect centred on an anchor point of the parent.
void place(platform::SceneObject& object, platform::Vec2 anchor, platform::Vec2 position, platform::Vec2 size);
// Fills the parent, inset by `margin` on every side.
void stretch(platform::SceneObject& object, float margin = 0);
// Where the object goes on a compact layout (a touch screen with too little
// room for the reference canvas): a fixed-size rect centred on `position`
// from an anchor point of the parent. A pill button's label follows it.
void placeCompact(platform::SceneObject& object, platform::Vec2 anchor, platform::Vec2 position, platform::Vec2 size);
// The font size of the object's text (or of its label, for a pill button)
// on a compact layout.
void compactFontSize(platform::SceneObject& object, float size);
// A compact layout shows the object not at all (a tagline, a caption).
void leaveOutWhenCompact(platform::SceneObject& object);

}  // namespace content
