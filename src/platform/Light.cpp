#include "platform/Light.h"

#include "platform/Engine.h"
#include "platform/SceneObject.h"

namespace platform {

Vec3 Light::direction() const {
  return object().forward();
}

std::vector<Light*> Light::shiningLights(const Engine& engine) {
  std::vector<Light*> found;
  engine.forEachObject([&](SceneObject& o) {
    if (!o.activeInHierarchy()) return;
    for (const auto& c : o.components())
      if (auto* l = dynamic_cast<Light*>(c.get()); l && l->shining()) found.push_back(l);
  });
  return found;
}

}  // namespace platform
