#pragma once

namespace platform {
class Engine;
}

namespace content {

// Registers the builder of every scene by its name.
void registerScenes(platform::Engine& engine);
// Creates the objects that the boot scene leaves surviving every load, for a
// start in another scene.
void buildSurvivors(platform::Engine& engine);

}  // namespace content
