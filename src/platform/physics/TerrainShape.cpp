#include "platform/physics/TerrainShape.h"

#include <algorithm>
#include <cmath>

namespace platform::physics_detail {

namespace {

// Above this many cells under a ray, Bullet's own cell walk is cheaper.
constexpr int kDirectCells = 64;

// Where the segment a→b crosses triangle (v0, v1, v2), as a fraction of the
// segment, if it does and nearer than `best`: the plane's signed distances
// at both ends, then the crossing point against the three edges (a hair of
// tolerance on the edges, so no ray slips between two triangles).
bool crossTriangle(const btVector3& v0, const btVector3& v1, const btVector3& v2, const btVector3& a,
                   const btVector3& b, btScalar best, btScalar& fraction, btVector3& normal) {
  const btVector3 e1 = v1 - v0;
  const btVector3 e2 = v2 - v0;
  const btVector3 n = e1.cross(e2);
  const btScalar plane = v0.dot(n);
  btScalar da = n.dot(a);
  da -= plane;
  btScalar db = n.dot(b);
  db -= plane;
  if (da * db >= btScalar(0)) return false;
  const btScalar t = da / (da - db);
  if (!(t < best)) return false;
  btScalar tolerance = n.length2();
  tolerance *= btScalar(-0.0001);
  btVector3 p;
  p.setInterpolate3(a, b, t);
  const btVector3 q0 = v0 - p, q1 = v1 - p, q2 = v2 - p;
  if (q0.cross(q1).dot(n) < tolerance) return false;
  if (q1.cross(q2).dot(n) < tolerance) return false;
  if (q2.cross(q0).dot(n) < tolerance) return false;
  fraction = t;
  normal = da > 0 ? n : -n;
  normal.normalize();
  return true;
}

}  // namespace

TerrainShape::TerrainShape(int columns, int rows, const float* heights, float minHeight, float maxHeight)
    : btHeightfieldTerrainShape(columns, rows, heights, minHeight, maxHeight, 1, false),
      heights_(heights),
      columns_(columns),
      rows_(rows) {
  setUserIndex(kMarker);
  // The heights do not change under a live shape: a new grid builds a new one.
  const int cellsX = columns - 1, cellsZ = rows - 1;
  blocksX_ = cellsX > 0 ? (cellsX + kBlock - 1) / kBlock : 0;
  const int blocksZ = cellsZ > 0 ? (cellsZ + kBlock - 1) / kBlock : 0;
  blockLo_.assign(static_cast<std::size_t>(blocksX_) * blocksZ, 0);
  blockHi_.assign(blockLo_.size(), 0);
  for (int bz = 0; bz < blocksZ; ++bz)
    for (int bx = 0; bx < blocksX_; ++bx) {
      float lo = height(bx * kBlock, bz * kBlock), hi = lo;
      for (int j = bz * kBlock; j <= std::min((bz + 1) * kBlock, rows - 1); ++j)
        for (int i = bx * kBlock; i <= std::min((bx + 1) * kBlock, columns - 1); ++i) {
          lo = std::min(lo, height(i, j));
          hi = std::max(hi, height(i, j));
        }
      blockLo_[static_cast<std::size_t>(bz * blocksX_ + bx)] = lo;
      blockHi_[static_cast<std::size_t>(bz * blocksX_ + bx)] = hi;
    }
}

bool TerrainShape::mayReach(int x0, int x1, int j0, int j1, btScalar lo, btScalar hi) const {
  if (x0 >= x1 || j0 >= j1) return false;
  auto local = [&](float h) { return (h - m_localOrigin.getY()) * m_localScaling.getY(); };
  for (int bz = j0 / kBlock; bz <= (j1 - 1) / kBlock; ++bz)
    for (int bx = x0 / kBlock; bx <= (x1 - 1) / kBlock; ++bx) {
      const std::size_t k = static_cast<std::size_t>(bz * blocksX_ + bx);
      if (!(local(blockLo_[k]) > hi || local(blockHi_[k]) < lo)) return true;
    }
  return false;
}

btVector3 TerrainShape::vertex(int column, int row) const {
  btVector3 v((-m_width / btScalar(2.0)) + column, height(column, row) - m_localOrigin.getY(),
              (-m_length / btScalar(2.0)) + row);
  return v * m_localScaling;
}

bool TerrainShape::raycast(const btVector3& from, const btVector3& to, btScalar best, btScalar& fraction,
                           btVector3& normal, bool& handled) const {
  handled = false;
  // The segment in grid units: cell (i, j) spans [i, i + 1) x [j, j + 1).
  auto gridX = [&](btScalar x) { return x / m_localScaling.x() + m_width / 2; };
  auto gridZ = [&](btScalar z) { return z / m_localScaling.z() + m_length / 2; };
  const btScalar x0 = gridX(from.x()), x1 = gridX(to.x());
  const btScalar z0 = gridZ(from.z()), z1 = gridZ(to.z());
  const btScalar loX = std::min(x0, x1), hiX = std::max(x0, x1);
  const btScalar loZ = std::min(z0, z1), hiZ = std::max(z0, z1);
  if (!(hiX >= 0 && hiZ >= 0 && loX < m_width && loZ < m_length)) {
    handled = true;  // beside the grid (or not a number)
    return false;
  }
  // Clamped to the grid first, the coordinates are not negative, so the
  // truncation is the floor.
  const int i0 = static_cast<int>(std::max(loX, btScalar(0)));
  const int i1 = std::min(columns_ - 2, static_cast<int>(std::min(hiX, m_width)));
  const int j0 = static_cast<int>(std::max(loZ, btScalar(0)));
  const int j1 = std::min(rows_ - 2, static_cast<int>(std::min(hiZ, m_length)));
  if ((i1 - i0 + 1) * (j1 - j0 + 1) > kDirectCells) return false;
  handled = true;

  // The segment's heights in the grid's own units, for a quick look whether
  // a cell can reach it at all (with a margin: the triangles' own test decides).
  const bool cull = m_localScaling.y() > 0;
  const btScalar y0 = cull ? from.y() / m_localScaling.y() + m_localOrigin.getY() : 0;
  const btScalar y1 = cull ? to.y() / m_localScaling.y() + m_localOrigin.getY() : 0;
  const btScalar margin = btScalar(1e-3) * (btScalar(1) + std::abs(y0) + std::abs(y1));
  const btScalar loY = std::min(y0, y1) - margin, hiY = std::max(y0, y1) + margin;
  const btScalar sx = std::abs(m_localScaling.x()), sz = std::abs(m_localScaling.z());
  const btScalar spanXZ = std::max(sx, sz), minXZ = std::max(std::min(sx, sz), btScalar(1e-6));
  bool hit = false;
  fraction = best;
  for (int j = j0; j <= j1; ++j)
    for (int i = i0; i <= i1; ++i) {
      const float h00 = height(i, j), h10 = height(i + 1, j), h01 = height(i, j + 1), h11 = height(i + 1, j + 1);
      const float hLo = std::min({h00, h10, h01, h11}), hHi = std::max({h00, h10, h01, h11});
      if (cull && (hHi < loY || hLo > hiY)) continue;
      // Bullet's split of a cell: (i, j) (i, j+1) (i+1, j) where u + v ≤ 1
      // in the cell, then (i+1, j) (i, j+1) (i+1, j+1) where u + v ≥ 1. A
      // segment wholly on one side of the diagonal, by more than the edge
      // tolerance of the triangle test (which grows with the cell's height
      // range), cannot cross the other triangle.
      const btScalar s0 = (x0 - i) + (z0 - j), s1 = (x1 - i) + (z1 - j);
      const btScalar room =
          btScalar(1e-3) * (spanXZ + (hHi - hLo) * std::abs(m_localScaling.y())) / minXZ + btScalar(1e-3);
      const bool first = std::min(s0, s1) <= 1 + room, second = std::max(s0, s1) >= 1 - room;
      const btVector3 b = vertex(i, j + 1), c = vertex(i + 1, j);
      if (first) hit = crossTriangle(vertex(i, j), b, c, from, to, fraction, fraction, normal) || hit;
      if (second) hit = crossTriangle(c, b, vertex(i + 1, j + 1), from, to, fraction, fraction, normal) || hit;
    }
  return hit;
}

bool TerrainShape::walksItself() const {
  return m_upAxis == 1 && !m_flipQuadEdges && !m_useDiamondSubdivision && !m_useZigzagSubdivision &&
         m_localScaling.y() > 0;
}

void TerrainShape::cellsUnder(const btVector3& aabbMin, const btVector3& aabbMax, int& startX, int& endX, int& startJ,
                              int& endJ) const {
  // The box in grid units, rounded to the nearest grid points and widened
  // by one.
  const btVector3 inverse(1.f / m_localScaling[0], 1.f / m_localScaling[1], 1.f / m_localScaling[2]);
  int lo[3], hi[3];
  quantizeWithClamp(lo, aabbMin * inverse + m_localOrigin, 0);
  quantizeWithClamp(hi, aabbMax * inverse + m_localOrigin, 1);
  startX = std::max(0, lo[0] - 1);
  endX = std::min(columns_ - 1, hi[0] + 1);
  startJ = std::max(0, lo[2] - 1);
  endJ = std::min(rows_ - 1, hi[2] + 1);
}

bool TerrainShape::mayTouch(const btVector3& aabbMin, const btVector3& aabbMax) const {
  if (!walksItself()) return true;
  int startX, endX, startJ, endJ;
  cellsUnder(aabbMin, aabbMax, startX, endX, startJ, endJ);
  if (m_localScaling.x() > 0 && m_localScaling.z() > 0) {
    // Of the cells the walk looks at, only those under the box (a hair
    // wider, for rounding) hold triangles whose bounds may meet it.
    auto first = [](btScalar g) { return static_cast<int>(std::floor(g - btScalar(1e-3))); };
    auto past = [](btScalar g) { return static_cast<int>(std::floor(g + btScalar(1e-3))) + 1; };
    const btScalar sx = m_localScaling.x(), sz = m_localScaling.z();
    startX = std::max(startX, first(aabbMin.x() / sx + m_localOrigin.x()));
    endX = std::min(endX, past(aabbMax.x() / sx + m_localOrigin.x()));
    startJ = std::max(startJ, first(aabbMin.z() / sz + m_localOrigin.z()));
    endJ = std::min(endJ, past(aabbMax.z() / sz + m_localOrigin.z()));
  }
  const btScalar boxLo = aabbMin.y(), boxHi = aabbMax.y();
  if (!mayReach(startX, endX, startJ, endJ, boxLo, boxHi)) return false;
  // Then cell by cell, as the walk judges them before their triangles.
  for (int j = startJ; j < endJ; ++j)
    for (int x = startX; x < endX; ++x)
      if (cellMayReach(x, j, boxLo, boxHi)) return true;
  return false;
}

bool TerrainShape::clearBelowPlane(const btVector3& aabbMin, const btVector3& aabbMax, const btVector3& base,
                                   const btVector3& up, btScalar boxLo, btScalar clearance) const {
  const btScalar sx = m_localScaling.x(), sz = m_localScaling.z();
  if (!walksItself() || !(sx > 0) || !(sz > 0) || !(up.y() >= btScalar(0.5))) return false;
  int startX, endX, startJ, endJ;
  cellsUnder(aabbMin, aabbMax, startX, endX, startJ, endJ);
  auto local = [&](float h) { return (h - m_localOrigin.getY()) * m_localScaling.getY(); };
  // The plane's height over (x, z) falls fastest along (up.x, up.z): its
  // lowest point over a rectangle is at the corner that way.
  auto lowest = [&](btScalar xa, btScalar xb, btScalar za, btScalar zb) {
    const btScalar dx = std::max(up.x() * (xa - base.x()), up.x() * (xb - base.x()));
    const btScalar dz = std::max(up.z() * (za - base.z()), up.z() * (zb - base.z()));
    return base.y() - (dx + dz) / up.y();
  };
  // A cell wholly beside the bounds (which hold the box widened by the
  // clearance), by more than a rounding, is farther than that from it.
  const btScalar hair = btScalar(1e-3);
  for (int j = startJ; j < endJ; ++j) {
    const btScalar z0 = (-m_length / btScalar(2) + j) * sz, z1 = (-m_length / btScalar(2) + j + 1) * sz;
    if (z1 < aabbMin.z() - hair || z0 > aabbMax.z() + hair) continue;
    const btScalar za = z0 - clearance, zb = z1 + clearance;
    for (int x = startX; x < endX; ++x) {
      const btScalar x0 = (-m_width / btScalar(2) + x) * sx, x1 = (-m_width / btScalar(2) + x + 1) * sx;
      if (x1 < aabbMin.x() - hair || x0 > aabbMax.x() + hair) continue;
      const float top = std::max({height(x, j), height(x, j + 1), height(x + 1, j), height(x + 1, j + 1)});
      const btScalar xa = x0 - clearance, xb = x1 + clearance;
      const btScalar floor = std::max(boxLo, lowest(xa, xb, za, zb));
      if (!(local(top) + clearance < floor)) return false;
    }
  }
  return true;
}

bool TerrainShape::cellMayReach(int x, int j, btScalar lo, btScalar hi) const {
  auto local = [&](float h) { return (h - m_localOrigin.getY()) * m_localScaling.getY(); };
  const float h00 = height(x, j), h01 = height(x, j + 1), h10 = height(x + 1, j), h11 = height(x + 1, j + 1);
  return !(local(std::min({h00, h01, h10, h11})) > hi || local(std::max({h00, h01, h10, h11})) < lo);
}

void TerrainShape::processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                                       const btVector3& aabbMax) const {
  if (!walksItself()) {
    btHeightfieldTerrainShape::processAllTriangles(callback, aabbMin, aabbMax);
    return;
  }
  int startX, endX, startJ, endJ;
  cellsUnder(aabbMin, aabbMax, startX, endX, startJ, endJ);

  // A triangle goes to the callback when its height range meets the box's.
  // Heights turn into the shape's coordinates by (h − origin)·scale, which
  // keeps their order, so a cell's four raw heights tell at once when
  // neither of its triangles can.
  const btScalar boxLo = aabbMin.y(), boxHi = aabbMax.y();
  const int flip = m_flipTriangleWinding ? 2 : 0;  // where the first corner goes
  // The same judgement on whole blocks first: a box above (or below) every
  // block under it gets no triangle at all.
  if (!mayReach(startX, endX, startJ, endJ, boxLo, boxHi)) return;
  for (int j = startJ; j < endJ; ++j)
    for (int x = startX; x < endX; ++x) {
      if (!cellMayReach(x, j, boxLo, boxHi)) continue;
      btVector3 v[3];
      getVertex(x, j, v[flip]);
      getVertex(x, j + 1, v[1]);
      getVertex(x + 1, j, v[2 - flip]);
      btScalar low = std::min({v[0].y(), v[1].y(), v[2].y()}), high = std::max({v[0].y(), v[1].y(), v[2].y()});
      if (!(low > boxHi || high < boxLo)) callback->processTriangle(v, 2 * x, j);
      // The second triangle shares the edge (x, j + 1) – (x + 1, j).
      v[flip] = v[2 - flip];
      getVertex(x + 1, j + 1, v[2 - flip]);
      low = std::min(low, v[2 - flip].y());
      high = std::max(high, v[2 - flip].y());
      if (!(low > boxHi || high < boxLo)) callback->processTriangle(v, 2 * x + 1, j);
    }
}

}  // namespace platform::physics_detail
