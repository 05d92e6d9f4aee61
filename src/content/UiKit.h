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
}  // namespace palette

// A root object with a canvas (sort order `order`).
platform::SceneObject& makeCanvas(platform::Scene& scene, std::string name, int order = 0);
// A child that fills its parent with one colour.
platform::SceneObject& makePanel(platform::SceneObject& parent, std::string name, glm::vec4 color);
// A child with a rect and an image.
platform::SceneObject& makeImage(platform::SceneObject& parent, std::string name, glm::vec4 color);
// A child with a rect and a centred text.
platform::SceneObject& makeText(platform::SceneObject& parent, std::string name, std::string text, float size,
                                glm::vec4 color);

// The object's rect, added when missing.
platform::UiRect& rectOf(platform::SceneObject& object);
// A fixed-size rect centred on an anchor point of the parent.
void place(platform::SceneObject& object, platform::Vec2 anchor, platform::Vec2 position, platform::Vec2 size);
// Fills the parent, inset by `margin` on every side.
void stretch(platform::SceneObject& object, float margin = 0);

}  // namespace content
