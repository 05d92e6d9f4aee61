#include "vehicle/BlobShadow.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"
#include "platform/SceneObject.h"
#include "platform/physics/Physics.h"
#include "platform/render/MeshRenderer.h"

OFFROAD_HANDLERS(BlobShadow, )

namespace {

constexpr int kTries = 3;  // rays past the vehicle's own colliders

}  // namespace

void BlobShadow::onEnable() {
  show(true);
}
void BlobShadow::onDisable() {
  show(false);
}

void BlobShadow::show(bool on) {
  if (platform::SceneObject* b = blob.get()) b->setActive(on);
}

void BlobShadow::onUpdate() {
  // Only a renderer shows it: with none, no rays. Placed every frame before
  // the frame is drawn, it is right in the first frame a renderer draws.
  if (engine().hasRenderer()) place();
}

void BlobShadow::place() {
  platform::SceneObject* b = blob.get();
  if (!b) return;
  platform::SceneObject& vehicle = object();
  auto* body = vehicle.get<platform::RigidBody>();
  // Straight down from the vehicle, past its own colliders.
  platform::Vec3 origin = vehicle.position() + platform::Vec3(0, 0.5f, 0);
  std::optional<platform::RaycastHit> hit;
  for (int i = 0; i < kTries; ++i) {
    hit = platform::raycast(engine(), origin, {0, -1, 0}, fadeHeight + 2);
    if (!hit || !body || hit->body != body) break;
    origin = hit->point - platform::Vec3(0, 0.01f, 0);
    hit.reset();
  }
  const float height = hit ? vehicle.position().y - hit->point.y : fadeHeight;
  const float strength = std::clamp(1 - height / fadeHeight, 0.0f, 1.0f);
  if (!hit || strength <= 0) {
    for (auto* d : discs) d->material.color.a = 0;
    return;
  }
  // Lying on the ground, its long side along the vehicle's heading.
  const platform::Vec3 up = hit->normal;
  platform::Vec3 forward = vehicle.forward() - up * glm::dot(vehicle.forward(), up);
  if (glm::length(forward) < 1e-4f) forward = glm::cross(vehicle.right(), up);
  b->setPosition(hit->point + up * lift);
  b->setRotation(platform::lookRotation(glm::normalize(forward), up));
  for (std::size_t i = 0; i < discs.size(); ++i)
    discs[i]->material.color.a = (i < alphas.size() ? alphas[i] : 0.1f) * strength;
}
