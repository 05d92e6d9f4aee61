#pragma once

#include <vector>

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Math.h"

namespace platform {
class MeshRenderer;
class SceneObject;
}  // namespace platform

// A soft shadow under a vehicle: a few flat, dark, see-through discs laid on
// the ground below it each frame, along the ground's slope and the
// vehicle's heading, fading as the vehicle rises off the ground. It keeps the
// shadow cheap for any renderer (no shadow map).
class BlobShadow : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(BlobShadow)

 public:
  // The shadow: a root object of the scene, shown while this behaviour is
  // live. A handle, since the scene's end may take it before the vehicle.
  platform::Handle<platform::SceneObject> blob;
  // Its discs, largest first, with the darkness each has on the ground.
  std::vector<platform::MeshRenderer*> discs;
  std::vector<float> alphas;
  float fadeHeight = 4;  // m above the ground at which the shadow is gone
  float lift = 0.04f;    // m above the ground, against flicker

  void onEnable() override;
  void onDisable() override;
  void onUpdate() override;

 private:
  void show(bool on);
};
