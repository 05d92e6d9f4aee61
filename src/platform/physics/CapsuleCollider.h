#pragma once

#include "platform/physics/Collider.h"

namespace platform {

// A capsule along `axis`: `height` (m) from tip to tip, caps included, and
// `radius` (m). A height below twice the radius gives a sphere.
class CapsuleCollider final : public Collider {
  OFFROAD_CLASS(CapsuleCollider)

 public:
  explicit CapsuleCollider(float radius = 0.5f, float height = 2.0f, Axis axis = Axis::Y)
      : radius_(radius), height_(height), axis_(axis) {}
  float radius() const { return radius_; }
  float height() const { return height_; }
  Axis axis() const { return axis_; }
  void setRadius(float radius);
  void setHeight(float height);
  void setAxis(Axis axis);

 protected:
  std::unique_ptr<btCollisionShape> makeShape(const Vec3& scale) const override;
  float volume(const Vec3& scale) const override;

 private:
  float radius_;
  float height_;
  Axis axis_;
};

}  // namespace platform
