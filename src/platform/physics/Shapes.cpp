// The collider shapes: box, sphere, capsule, cylinder, convex hull, heightfield.

#include <btBulletDynamicsCommon.h>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/BulletSupport.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/ConvexHullCollider.h"
#include "platform/physics/CylinderCollider.h"
#include "platform/physics/HeightfieldCollider.h"
#include "platform/physics/SphereCollider.h"
#include "platform/physics/TerrainShape.h"

namespace platform {

using physics_detail::toBt;

namespace {
// Smallest size a shape may have, so that zero sizes still give a usable shape and a volume above
// zero for sharing out mass.
constexpr float kMinSize = 1e-3f;

// Drops signs, so mirrored scales work, and lifts small values: (-2, 0, 0.5) becomes (2, 0.001,
// 0.5).
Vec3 positive(const Vec3& v) {
  return glm::max(glm::abs(v), Vec3(kMinSize));
}
float positive(float v) {
  return std::max(std::abs(v), kMinSize);
}
// Largest scale regardless of sign, for shapes that cannot stretch along one axis.
float maxOf(const Vec3& v) {
  return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)});
}

// The scale across and along an axis.
std::pair<float, float> acrossAlong(const Vec3& s, Axis axis) {
  // A round cross-section cannot become an ellipse, so the larger of the two side scales is used:
  // scale (2, 3, 1) about Y gives 2 across and 3 along.
  const Vec3 a = glm::abs(s);
  switch (axis) {
    case Axis::X:
      return {std::max(a.y, a.z), a.x};
    case Axis::Y:
      return {std::max(a.x, a.z), a.y};
    case Axis::Z:
      return {std::max(a.x, a.y), a.z};
  }
  return {1, 1};
}
}  // namespace

// ---------------------------------------------------------------- box

void BoxCollider::setSize(const Vec3& size) {
  size_ = size;
  changed();
}

std::unique_ptr<btCollisionShape> BoxCollider::makeShape(const Vec3& scale) const {
  // Bullet takes half extents. A box 0.02 m thick has a half extent of 0.01 and so gets a margin
  // of 0.005 below, not 0.04.
  const Vec3 half = positive(size_ * scale) * 0.5f;
  auto shape = std::make_unique<btBoxShape>(toBt(half));
  // Bullet keeps the margin inside the extents; a thin box keeps a thin margin.
  shape->setMargin(std::min(0.04f, 0.5f * std::min({half.x, half.y, half.z})));
  return shape;
}

float BoxCollider::volume(const Vec3& scale) const {
  const Vec3 s = positive(size_ * scale);
  return s.x * s.y * s.z;
}

// ---------------------------------------------------------------- sphere

void SphereCollider::setRadius(float radius) {
  radius_ = radius;
  changed();
}

// Under uneven scale the sphere stays round and grows to the largest axis: radius 0.5 at scale (1,
// 2, 1) becomes 1.
std::unique_ptr<btCollisionShape> SphereCollider::makeShape(const Vec3& scale) const {
  return std::make_unique<btSphereShape>(positive(radius_ * maxOf(scale)));
}

// Must use the same radius as makeShape(), or the body's mass would be shared out by a size the
// shape does not have.
float SphereCollider::volume(const Vec3& scale) const {
  const float r = positive(radius_ * maxOf(scale));
  return 4.0f / 3.0f * kPi * r * r * r;
}

// ---------------------------------------------------------------- capsule

void CapsuleCollider::setRadius(float radius) {
  radius_ = radius;
  changed();
}
void CapsuleCollider::setHeight(float height) {
  height_ = height;
  changed();
}
void CapsuleCollider::setAxis(Axis axis) {
  axis_ = axis;
  changed();
}

std::unique_ptr<btCollisionShape> CapsuleCollider::makeShape(const Vec3& scale) const {
  const auto [across, along] = acrossAlong(scale, axis_);
  const float r = positive(radius_ * across);
  const float straight = std::max(0.0f, height_ * along - 2 * r);  // between the caps' centres
  switch (axis_) {
    case Axis::X:
      return std::make_unique<btCapsuleShapeX>(r, straight);
    case Axis::Y:
      return std::make_unique<btCapsuleShape>(r, straight);
    case Axis::Z:
      return std::make_unique<btCapsuleShapeZ>(r, straight);
  }
  return nullptr;
}

float CapsuleCollider::volume(const Vec3& scale) const {
  const auto [across, along] = acrossAlong(scale, axis_);
  const float r = positive(radius_ * across);
  const float straight = std::max(0.0f, height_ * along - 2 * r);
  return kPi * r * r * straight + 4.0f / 3.0f * kPi * r * r * r;
}

// ---------------------------------------------------------------- cylinder

void CylinderCollider::setRadius(float radius) {
  radius_ = radius;
  changed();
}
void CylinderCollider::setHeight(float height) {
  height_ = height;
  changed();
}
void CylinderCollider::setAxis(Axis axis) {
  axis_ = axis;
  changed();
}

// Unlike the capsule, Bullet's cylinder takes half extents, with the half height in the slot of
// its axis.
std::unique_ptr<btCollisionShape> CylinderCollider::makeShape(const Vec3& scale) const {
  const auto [across, along] = acrossAlong(scale, axis_);
  const float r = positive(radius_ * across);
  const float half = positive(height_ * along) * 0.5f;
  switch (axis_) {
    case Axis::X:
      return std::make_unique<btCylinderShapeX>(btVector3(half, r, r));
    case Axis::Y:
      return std::make_unique<btCylinderShape>(btVector3(r, half, r));
    case Axis::Z:
      return std::make_unique<btCylinderShapeZ>(btVector3(r, r, half));
  }
  return nullptr;
}

// The height passes through the same floor as in makeShape(), so a flat disc still has some
// volume.
float CylinderCollider::volume(const Vec3& scale) const {
  const auto [across, along] = acrossAlong(scale, axis_);
  const float r = positive(radius_ * across);
  return kPi * r * r * positive(height_ * along);
}

// ---------------------------------------------------------------- convex hull

void ConvexHullCollider::setPoints(std::vector<Vec3> points) {
  points_ = std::move(points);
  changed();
}

// Scale is baked into the points rather than set on the shape. Passing false puts off the bounds
// update, which is then done once for all points.
std::unique_ptr<btCollisionShape> ConvexHullCollider::makeShape(const Vec3& scale) const {
  auto hull = std::make_unique<btConvexHullShape>();
  for (const Vec3& p : points_) hull->addPoint(toBt(p * scale), false);
  // An empty set still yields a valid shape, a single point at the origin.
  if (points_.empty()) hull->addPoint(btVector3(0, 0, 0), false);
  hull->recalcLocalAabb();
  hull->optimizeConvexHull();
  hull->setMargin(0.01f);
  return hull;
}

float ConvexHullCollider::volume(const Vec3& scale) const {
  // The bounding box's volume: enough to share a body's mass out.
  if (points_.empty()) return kMinSize;
  // Points are scaled before they are compared, so a negative scale cannot swap the low and high
  // corners.
  Vec3 lo(points_.front() * scale), hi(lo);
  for (const Vec3& p : points_) {
    lo = glm::min(lo, p * scale);
    hi = glm::max(hi, p * scale);
  }
  // Flat sets keep a volume: points (0, 0, 0) and (2, 0, 1) span 2 x 0.001 x 1, or 0.002.
  const Vec3 s = positive(hi - lo);
  return s.x * s.y * s.z;
}

// ---------------------------------------------------------------- heightfield

HeightfieldCollider::HeightfieldCollider(int columns, int rows, float spacing, std::vector<float> heights)
    : columns_(std::max(columns, 2)),
      rows_(std::max(rows, 2)),
      spacing_(positive(spacing)),
      heights_(std::move(heights)) {
  // Missing heights are filled with 0 and surplus ones dropped. With at least 2 x 2 points there
  // is one full cell, and bounds() always has something to read.
  heights_.resize(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), 0.0f);
  bounds();
}

// Needs a non-empty heights_, as it dereferences both results. Must run after each change of the
// heights, since makeShape() and shapeOrigin() rely on the range.
void HeightfieldCollider::bounds() {
  const auto [lo, hi] = std::minmax_element(heights_.begin(), heights_.end());
  min_ = *lo;
  max_ = *hi;
}

// The grid's size is fixed at construction: a list of another length is logged and the old heights
// stay.
void HeightfieldCollider::setHeights(std::vector<float> heights) {
  if (heights.size() != heights_.size()) {
    log().error("heightfield " + object().path() + ": " + std::to_string(heights.size()) + " heights for a " +
                std::to_string(columns_) + " x " + std::to_string(rows_) + " grid");
    return;
  }
  // Copied in place: the live Bullet shape reads this storage until it is rebuilt.
  std::copy(heights.begin(), heights.end(), heights_.begin());
  bounds();
  changed();
}

// The shape gets a pointer into heights_, not a copy, so this collider must outlive it and the
// vector must not reallocate while it is in use.
std::unique_ptr<btCollisionShape> HeightfieldCollider::makeShape(const Vec3& scale) const {
  // Bullet centres the grid on its bounds: shapeOrigin() puts it back.
  auto shape = std::make_unique<physics_detail::TerrainShape>(columns_, rows_, heights_.data(), min_, max_);
  // Grid steps are 1 unit in Bullet, so spacing_ goes into the horizontal scale; heights take the
  // object's scale alone.
  shape->setLocalScaling(btVector3(spacing_ * scale.x, scale.y, spacing_ * scale.z));
  shape->buildAccelerator();
  return shape;
}

// A surface encloses nothing; the token value only keeps it above zero.
float HeightfieldCollider::volume(const Vec3&) const {
  return kMinSize;
}

// The middle of the grid's bounds, measured from its first corner. Five columns 2 m apart give x =
// 4, and heights from -1 to 3 give y = 1, both at scale 1.
Vec3 HeightfieldCollider::shapeOrigin(const Vec3& scale) const {
  return Vec3(0.5f * static_cast<float>(columns_ - 1) * spacing_ * scale.x, 0.5f * (min_ + max_) * scale.y,
              0.5f * static_cast<float>(rows_ - 1) * spacing_ * scale.z);
}

}  // namespace platform
