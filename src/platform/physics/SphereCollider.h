#pragma once

#include "platform/physics/Collider.h"

namespace platform {

// A sphere of `radius` (m); the largest scale component scales it.
class SphereCollider final : public Collider {
  OFFROAD_CLASS(SphereCollider)

 public:
  explicit SphereCollider(float radius = 0.5f) : radius_(radius) {}
  float radius() const { return radius_; }
  void setRadius(float radius);

 protected:
  std::unique_ptr<btCollisionShape> makeShape(const Vec3& scale) const override;
  float volume(const Vec3& scale) const override;

 private:
  float radius_;
};

}  // namespace platform
