#pragma once

#include <vector>

#include "platform/physics/Collider.h"

namespace platform {

// The convex hull of a point cloud (object coordinates, m). The shape keeps a
// 0.01 m collision margin outside the hull.
class ConvexHullCollider final : public Collider {
  OFFROAD_CLASS(ConvexHullCollider)

 public:
  explicit ConvexHullCollider(std::vector<Vec3> points = {}) : points_(std::move(points)) {}
  const std::vector<Vec3>& points() const { return points_; }
  void setPoints(std::vector<Vec3> points);

 protected:
  std::unique_ptr<btCollisionShape> makeShape(const Vec3& scale) const override;
  float volume(const Vec3& scale) const override;

 private:
  std::vector<Vec3> points_;
};

}  // namespace platform
