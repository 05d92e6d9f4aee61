/*
 * Takes a light's direction from its object and filters the engine's live lights down to those
 * shining now.
 */
#include "platform/Light.h"

#include "platform/Engine.h"
#include "platform/SceneObject.h"

namespace platform {

Vec3 Light::direction() const {
  return object().forward();
}

std::vector<Light*> Light::shiningLights(const Engine& engine) {
  std::vector<Light*> found;
  engine.forEachLive<Light>([&](Light& l) {
    if (l.shining()) found.push_back(&l);
  });
  return found;
}

}  // namespace platform
