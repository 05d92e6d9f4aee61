#pragma once

namespace platform {
class SceneObject;
}

namespace content {

// The object that carries both ad controllers, kept across every scene load;
// its name is also the key that keeps it unique.
inline constexpr const char* kAdControllers = "AdControllers";

// Puts the two ad controllers on `root`, with the ad units of the deployment
// the engine was given (the compiled ones without), and keeps `root` across
// loads. A second copy (the boot scene entered again) is dropped before it
// starts, so the first keeps its slots.
void addAdControllers(platform::SceneObject& root);

}  // namespace content
