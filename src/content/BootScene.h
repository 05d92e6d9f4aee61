#pragma once

namespace platform {
class Scene;
}

namespace content {

// The boot screen's bar: full after maxValue / fillSpeed = 8.3 s, before
// "Menu" loads at 9.9 s.
inline constexpr float kBootBarMax = 100.0f;
inline constexpr float kBootBarSpeed = 12.0f;

// The first scene: title, a loading bar with its percentage, the timer that
// leaves for "Menu", and the ad controllers that outlive it.
void buildBootScene(platform::Scene& scene);

}  // namespace content
