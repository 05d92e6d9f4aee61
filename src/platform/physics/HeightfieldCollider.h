#pragma once

#include <vector>

#include "platform/physics/Collider.h"

namespace platform {

// Terrain from a grid of heights: `columns` points along x and `rows` along z,
// `spacing` metres apart. Grid point (column i, row j) is at
// (i * spacing, height(i, j), j * spacing) in object coordinates (before
// center()), so the object's origin is the corner of point (0, 0) at height 0.
// Heights are stored row by row: heights[j * columns + i]. Static only.
class HeightfieldCollider final : public Collider {
  OFFROAD_CLASS(HeightfieldCollider)

 public:
  HeightfieldCollider(int columns, int rows, float spacing, std::vector<float> heights);
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  float spacing() const { return spacing_; }
  float height(int column, int row) const { return heights_[static_cast<std::size_t>(row * columns_ + column)]; }
  const std::vector<float>& heights() const { return heights_; }
  // A new grid of the same size (ignored, with an error, when the size differs).
  void setHeights(std::vector<float> heights);
  float minHeight() const { return min_; }
  float maxHeight() const { return max_; }

 protected:
  std::unique_ptr<btCollisionShape> makeShape(const Vec3& scale) const override;
  float volume(const Vec3& scale) const override;
  Vec3 shapeOrigin(const Vec3& scale) const override;
  bool concave() const override { return true; }

 private:
  void bounds();

  int columns_;
  int rows_;
  float spacing_;
  std::vector<float> heights_;  // Bullet reads them in place
  float min_ = 0;
  float max_ = 0;
};

}  // namespace platform
