/*
 * Makes a scene-root object carrying one directional light, tinted slightly warm by lowering blue
 * to 0.88 of red, and returns the light so the caller can adjust it.
 */
#include "content/Sun.h"

#include "platform/Light.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"

namespace content {

platform::Light& makeSun(platform::Scene& scene, std::string name, platform::Vec3 eulerDegrees, float intensity) {
  platform::SceneObject& sun = scene.create(std::move(name));
  sun.setEulerAngles(eulerDegrees);
  auto& light = sun.add<platform::Light>();
  light.kind = platform::Light::Kind::Directional;
  light.color = {1, 0.96f, 0.88f};
  light.intensity = intensity;
  return light;
}

}  // namespace content
