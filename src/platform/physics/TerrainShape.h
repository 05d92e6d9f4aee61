#pragma once

// The heightfield shape of a HeightfieldCollider: Bullet's own, with a ray
// test that reads the grid directly under a short ray. Internal to the
// physics layer.

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <vector>

namespace platform::physics_detail {

class TerrainShape final : public btHeightfieldTerrainShape {
 public:
  // `heights` row by row (`columns` along x), read in place.
  TerrainShape(int columns, int rows, const float* heights, float minHeight, float maxHeight);

  // The first point nearer than `best` (a fraction of the segment) where the
  // segment from `from` to `to` (shape coordinates) meets the grid's
  // triangles: the same triangles, and the same arithmetic per triangle, as
  // Bullet's ray test, whose cells are half open (a ray exactly on the far
  // edges misses). `handled` is false when the ray spans too many cells for
  // a direct look: Bullet's own test walks those. A ray on an edge crosses
  // the triangles on both sides (each test allows a hair beyond its edges):
  // the least fraction, as each triangle's own arithmetic gives it, wins,
  // and at equal fractions the triangle looked at first, cells row by row
  // and column by column upwards, the one below a cell's diagonal before
  // the one above. The game builds without fused multiply-adds, so the
  // choice is the same on every machine.
  bool raycast(const btVector3& from, const btVector3& to, btScalar best, btScalar& fraction, btVector3& normal,
               bool& handled) const;

  // The triangles whose height range meets the box's, as Bullet hands them
  // out (same triangles, order and indices), with each cell first judged by
  // its four raw heights so that most cells under a box above the ground
  // cost no vertices.
  void processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                           const btVector3& aabbMax) const override;

  // Whether any triangle processAllTriangles hands out for this box (shape
  // coordinates) may have bounds that meet it; false only when surely none
  // has, judged by the heights of the cells under the box.
  bool mayTouch(const btVector3& aabbMin, const btVector3& aabbMax) const;

  // Whether a box whose points all lie on the upper side of the plane
  // through `base` with upward normal `up` (its lowest face) and above
  // `boxLo` stays more than `clearance` from every triangle the walk hands
  // out for [aabbMin, aabbMax], its bounds widened by the clearance (shape
  // coordinates): judged cell by cell, over the cells that meet those
  // bounds, from the cell's highest raw height and the plane's lowest point
  // over the cell widened by the clearance. False when it cannot tell.
  bool clearBelowPlane(const btVector3& aabbMin, const btVector3& aabbMax, const btVector3& base, const btVector3& up,
                       btScalar boxLo, btScalar clearance) const;

  // Tells a TerrainShape among Bullet's shapes (its user index).
  static constexpr int kMarker = 0x7e44a1;

 private:
  float height(int column, int row) const { return heights_[row * columns_ + column]; }
  btVector3 vertex(int column, int row) const;
  // Whether either triangle of cell (x, j) may have a height in [lo, hi],
  // judged by its four raw heights.
  bool cellMayReach(int x, int j, btScalar lo, btScalar hi) const;
  // Whether the triangles are walked here rather than by Bullet.
  bool walksItself() const;
  // The cells Bullet looks at for a box: columns [startX, endX) and rows
  // [startJ, endJ).
  void cellsUnder(const btVector3& aabbMin, const btVector3& aabbMax, int& startX, int& endX, int& startJ,
                  int& endJ) const;
  // Whether any cell of columns [x0, x1) and rows [j0, j1) may have a
  // height in [lo, hi] (shape coordinates), judged by the blocks' ranges
  // turned into shape coordinates as each cell's are.
  bool mayReach(int x0, int x1, int j0, int j1, btScalar lo, btScalar hi) const;

  // The lowest and highest raw height of each block of kBlock x kBlock
  // cells, row by row (blocksX_ along x): a box far above the ground is
  // told from a few blocks instead of every cell under it.
  static constexpr int kBlock = 4;
  std::vector<float> blockLo_, blockHi_;
  int blocksX_ = 0;

  const float* heights_;
  int columns_;
  int rows_;
};

}  // namespace platform::physics_detail
