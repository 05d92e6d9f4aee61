#include "content/Content.h"

#include "content/BootScene.h"
#include "platform/Engine.h"
#include "state/Keys.h"

namespace content {

void registerScenes(platform::Engine& engine) {
  engine.registerScene(scenes::Boot, buildBootScene);
  // The main menu is built by its own screens; until then it is an empty scene.
  engine.registerScene(scenes::Menu, [](platform::Scene&) {});
}

void buildSurvivors(platform::Engine&) {
  // The boot scene leaves nothing behind yet.
}

}  // namespace content
