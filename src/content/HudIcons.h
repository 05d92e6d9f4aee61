#pragma once

#include "platform/Scene.h"
#include "platform/ui/Ui.h"

// The driving screen's icons, drawn from the UI's shapes (rectangles,
// rounded rectangles, circles) as children of a button, centred on it and
// taking no taps. `size` is the icon's height in reference units.
namespace content::icons {

void pause(platform::SceneObject& parent, float size, glm::vec4 color);
void camera(platform::SceneObject& parent, float size, glm::vec4 color);
// A headlamp with its beams.
void headlights(platform::SceneObject& parent, float size, glm::vec4 color);
// Two amber blinkers either side of a bar.
void signals(platform::SceneObject& parent, float size);
// A roof bar of three lamps.
void extraLights(platform::SceneObject& parent, float size, glm::vec4 color);
// A red and blue light bar on its base.
void siren(platform::SceneObject& parent, float size);

}  // namespace content::icons
