#pragma once

#include <string>

#include "platform/Math.h"

namespace platform {
class Light;
class Scene;
}  // namespace platform

namespace content {

// A warm directional light on a root object of its own, its rotation given
// in degrees (pitch down, then heading).
platform::Light& makeSun(platform::Scene& scene, std::string name, platform::Vec3 eulerDegrees, float intensity);

}  // namespace content
