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
// shadow cheap for any renderer (no shadow map). Its rays are cast only
// while the engine has a renderer: nothing else reads where it lies.
class BlobShadow : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(BlobShadow)

 public:
  // The shadow: a root object of the scene, shown while this behaviour is
  // live. A checked handle: as the scene ends, it may go before the vehicle.
  platform::Handle<platform::SceneObject> blob;
  // Its discs (the blob's children), with the darkness each has on the ground.
  std::vector<platform::MeshRenderer*> discs;
  std::vector<float> alphas;
  float fadeHeight = 4;  // m above the ground at which the shadow is gone
  float lift = 0.04f;    // m above the ground, against flicker

  // Lays the shadow on the ground under the vehicle as it stands: every frame
  // while there is a renderer, and for any other reader of where it lies
  // (the scenario runner's dump) when there is none.
  void place();

  void onEnable() override;
  void onDisable() override;
  void onUpdate() override;

 private:
  void show(bool on);
};
