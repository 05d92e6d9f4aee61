// The heightfield's shape answers rays and boxes without Bullet's generic
// walks, and must answer exactly as they do. Short rays read the grid
// directly: the same hits, misses, points and normals as Bullet's cell walk,
// on a placed, turned and scaled terrain, from above and below, on the grid
// lines and on its half-open far edges. Boxes get the same triangles, in the
// same order with the same indices, as Bullet's own triangle walk.

#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <random>
#include <vector>

#include "PhysicsFixture.h"
#include "platform/physics/BulletSupport.h"
#include "support/BulletRounding.h"

namespace physicstest::terrainshapetest {
namespace {

using platform::HeightfieldCollider;
using platform::Quat;
using platform::physics_detail::toBt;

constexpr int kColumns = 17;
constexpr int kRows = 13;
constexpr float kSpacing = 0.7f;

struct Hit {
  bool hit = false;
  float distance = 0;
  Vec3 normal{0};
};

class TerrainRayFixture : public PhysicsFixture {
 protected:
  void SetUp() override {
    PhysicsFixture::SetUp();
    std::vector<float> heights;
    for (int j = 0; j < kRows; ++j)
      for (int i = 0; i < kColumns; ++i)
        heights.push_back(1.3f * std::sin(0.9f * static_cast<float>(i)) * std::cos(0.6f * static_cast<float>(j)) +
                          0.05f * static_cast<float>(i * j % 7));
    terrain_ = &scene().create("Terrain");
    terrain_->setPosition(Vec3(3, -1, 2));
    terrain_->setRotation(glm::angleAxis(0.4f, platform::kUp));
    terrain_->setLocalScale(Vec3(1.5f, 0.8f, 1.2f));
    heights_ = heights;
    terrain_->add<HeightfieldCollider>(kColumns, kRows, kSpacing, heights);
    world().sync();
  }

  // A world point in the grid's own coordinates (column, height, row).
  Vec3 grid(const Vec3& p) const {
    const Vec3 local = terrain_->inverseTransformPoint(p);
    return Vec3(local.x / kSpacing, local.y, local.z / kSpacing);
  }

  // A point of the grid's own coordinates (column, height, row) in the world.
  Vec3 at(float column, float height, float row) const {
    return terrain_->transformPoint(Vec3(column * kSpacing, height, row * kSpacing));
  }

  // The world's ray query, which reads the grid directly.
  Hit ours(const Vec3& from, const Vec3& to) {
    const btVector3 a = toBt(from), b = toBt(to);
    platform::physics_detail::FirstRayHit cb(a, b, platform::physics_detail::kSolidGroups);
    world().bullet().rayTest(a, b, cb);
    return hitOf(cb, cb.normal, from, to);
  }
  // Bullet's own test, through its cell walk.
  Hit bullets(const Vec3& from, const Vec3& to) {
    const btVector3 a = toBt(from), b = toBt(to);
    btCollisionWorld::ClosestRayResultCallback cb(a, b);
    cb.m_collisionFilterGroup = platform::physics_detail::kQuery;
    world().bullet().rayTest(a, b, cb);
    return hitOf(cb, cb.m_hitNormalWorld, from, to);
  }
  // A hit as a distance and a unit normal facing the ray.
  static Hit hitOf(const btCollisionWorld::RayResultCallback& cb, const btVector3& normal, const Vec3& from,
                   const Vec3& to) {
    Hit h;
    if (!cb.hasHit()) return h;
    h.hit = true;
    h.distance = cb.m_closestHitFraction * glm::distance(from, to);
    btVector3 n = normal.normalized();
    if (n.dot(toBt(to - from)) > 0) n = -n;
    h.normal = platform::physics_detail::toGlm(n);
    return h;
  }
  void expectSame(const Vec3& from, const Vec3& to) {
    const Hit a = ours(from, to), b = bullets(from, to);
    SCOPED_TRACE(testing::Message() << "ray (" << from.x << ", " << from.y << ", " << from.z << ") to (" << to.x << ", "
                                    << to.y << ", " << to.z << "), from grid point (" << grid(from).x << ", "
                                    << grid(from).z << ")");
    if (a.hit != b.hit) {
      // The grid's far edges are open and its near edges closed: a ray
      // exactly on the border hits or misses by the last bit of its
      // coordinates in the grid. Only a Bullet that rounds differently from
      // the game may answer the other way, and only there.
      EXPECT_TRUE(testsupport::kBulletFusesMultiplyAdds) << (a.hit ? "only ours hits" : "only Bullet's hits");
      const Hit& h = a.hit ? a : b;
      const Vec3 p = grid(from + (to - from) * (h.distance / glm::distance(from, to)));
      auto onBorder = [](float g, int points) { return std::abs(g) < 1e-4f || std::abs(g - (points - 1)) < 1e-4f; };
      EXPECT_TRUE(onBorder(p.x, kColumns) || onBorder(p.z, kRows))
          << "hit at grid point (" << p.x << ", " << p.z << "), off the border";
      return;
    }
    if (!a.hit) return;
    EXPECT_TRUE(testsupport::sameAsBullet(a.distance, b.distance)) << a.distance << " against " << b.distance;
    ++hits_;
    bool sameNormal = true;
    for (int c = 0; c < 3; ++c) sameNormal = sameNormal && testsupport::sameAsBullet(a.normal[c], b.normal[c]);
    if (sameNormal) return;
    // A ray on an edge crosses both triangles beside it at the same point:
    // the nearer crossing wins, and that is a matter of the last bit. Only a
    // Bullet that rounds differently from the game may pick the other one;
    // each answer is then one of the triangles that hold the hit point.
    EXPECT_TRUE(testsupport::kBulletFusesMultiplyAdds)
        << "normal (" << a.normal.x << ", " << a.normal.y << ", " << a.normal.z << ") against (" << b.normal.x << ", "
        << b.normal.y << ", " << b.normal.z << ")";
    const std::vector<Vec3> beside =
        trianglesAt(from + (to - from) * (a.distance / glm::distance(from, to)), to - from);
    EXPECT_GE(beside.size(), 2u) << "the hit is on an edge";
    auto oneOf = [&](const Vec3& n) {
      return std::any_of(beside.begin(), beside.end(), [&](const Vec3& m) { return glm::distance(n, m) < 1e-4f; });
    };
    EXPECT_TRUE(oneOf(a.normal)) << "ours is the normal of a triangle at the hit";
    EXPECT_TRUE(oneOf(b.normal)) << "Bullet's is the normal of a triangle at the hit";
  }

  // The unit normals, facing a ray along `along`, of the triangles that hold
  // world point `p` (seen along the terrain's up axis) or lie within 2e-3 of
  // a cell of it: a band a few times wider than the triangle test's edge
  // tolerance.
  std::vector<Vec3> trianglesAt(const Vec3& p, const Vec3& along) const {
    constexpr float kSlack = 2e-3f;
    const float c = grid(p).x, r = grid(p).z;
    auto corner = [&](int i, int j) {
      return at(static_cast<float>(i), heights_[j * kColumns + i], static_cast<float>(j));
    };
    std::vector<Vec3> normals;
    auto add = [&](const Vec3& v0, const Vec3& v1, const Vec3& v2) {
      Vec3 n = glm::normalize(glm::cross(v1 - v0, v2 - v0));
      normals.push_back(glm::dot(n, along) > 0 ? -n : n);
    };
    for (int i = static_cast<int>(std::floor(c - kSlack)); i <= static_cast<int>(std::floor(c + kSlack)); ++i)
      for (int j = static_cast<int>(std::floor(r - kSlack)); j <= static_cast<int>(std::floor(r + kSlack)); ++j) {
        if (i < 0 || j < 0 || i + 1 >= kColumns || j + 1 >= kRows) continue;
        const float u = c - static_cast<float>(i), v = r - static_cast<float>(j);
        // Each cell splits along its diagonal from (i, j + 1) to (i + 1, j).
        if (u >= -kSlack && v >= -kSlack && u + v <= 1 + kSlack) add(corner(i, j), corner(i, j + 1), corner(i + 1, j));
        if (u <= 1 + kSlack && v <= 1 + kSlack && u + v >= 1 - kSlack)
          add(corner(i + 1, j), corner(i, j + 1), corner(i + 1, j + 1));
      }
    return normals;
  }

  std::vector<float> heights_;
  platform::SceneObject* terrain_ = nullptr;
  int hits_ = 0;
};

TEST_F(TerrainRayFixture, ShortRaysFindWhatBulletsCellWalkFinds) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> column(-1.0f, kColumns), row(-1.0f, kRows), drift(-0.8f, 0.8f);
  const Vec3 up = terrain_->up();
  for (int k = 0; k < 400; ++k) {
    const float c = column(rng), r = row(rng);
    // Down along the terrain's up axis, from above.
    expectSame(at(c, 4, r), at(c, -4, r));
    // Slanted, over a few cells.
    expectSame(at(c, 3, r), at(c + drift(rng), -3, r + drift(rng)));
    // From below: the underside is hit too.
    expectSame(at(c, -4, r), at(c, 4, r));
    // Short, ending above the ground: a miss unless a peak is in the way.
    expectSame(at(c, 3, r), at(c, 2.5f, r) - up * 0.01f);
  }
  EXPECT_GT(hits_, 800) << "most rays hit";
}

// Including the last row and column, where Bullet's cells end half open.
TEST_F(TerrainRayFixture, OnGridLinesAndEdgesBothAgree) {
  for (int i = 0; i < kColumns; ++i)
    for (int j = 0; j < kRows; ++j) {
      const float c = static_cast<float>(i), r = static_cast<float>(j);
      expectSame(at(c, 4, r), at(c, -4, r));                // through a grid point
      expectSame(at(c + 0.5f, 4, r), at(c + 0.5f, -4, r));  // on a row line
      expectSame(at(c, 4, r + 0.5f), at(c, -4, r + 0.5f));  // on a column line
    }
}

// On, and a hair either side of, the diagonal that splits each cell into its
// two triangles, where the direct look leaves out the triangle a segment
// cannot reach; turned as the fixture places it, and unturned (the world's
// coordinates less the terrain's origin).
TEST_F(TerrainRayFixture, OnAndBesideTheCellDiagonalsBothAgree) {
  auto diagonals = [&] {
    for (int i = 0; i + 1 < kColumns; ++i)
      for (int j = 0; j + 1 < kRows; ++j)
        for (float t : {0.0f, 0.13f, 0.5f, 0.91f})
          for (float off : {-1e-3f, -1e-5f, 0.0f, 1e-5f, 1e-3f}) {
            const float c = static_cast<float>(i) + t + off, r = static_cast<float>(j + 1) - t;
            expectSame(at(c, 4, r), at(c, -4, r));
            expectSame(at(c, 3, r), at(c + 0.02f, -3, r - 0.03f));
          }
  };
  diagonals();
  terrain_->setRotation(Quat(1, 0, 0, 0));
  world().step(0.02f);
  diagonals();
  EXPECT_GT(hits_, 2 * 12 * 16 * 4 * 5) << "most rays hit";
}

TEST_F(TerrainRayFixture, LongRaysStillHitTheFirstCellInTheirWay) {
  // Across the whole grid, more cells than a direct look takes.
  for (int k = 0; k <= 20; ++k) {
    const float r = 0.3f + 0.55f * static_cast<float>(k);
    expectSame(at(-2, 3, r), at(kColumns + 2, -2, r));
    expectSame(at(-2, 0.2f, r), at(kColumns + 2, 0.2f, r + 1));
  }
}

// Every triangle a walk hands out: its indices and corners.
struct TriangleLog : btTriangleCallback {
  void processTriangle(btVector3* t, int part, int index) override {
    seen.push_back({static_cast<float>(part), static_cast<float>(index), t[0].x(), t[0].y(), t[0].z(), t[1].x(),
                    t[1].y(), t[1].z(), t[2].x(), t[2].y(), t[2].z()});
  }
  std::vector<std::vector<float>> seen;
};

TEST(TerrainShapeTest, BoxesGetTheSameTrianglesAsBulletsOwnWalk) {
  std::vector<float> heights;
  for (int j = 0; j < kRows; ++j)
    for (int i = 0; i < kColumns; ++i)
      heights.push_back(2.0f * std::sin(0.7f * static_cast<float>(i) + 0.3f * static_cast<float>(j)));
  for (const bool flipped : {false, true}) {
    platform::physics_detail::TerrainShape shape(kColumns, kRows, heights.data(), -2, 2);
    shape.setLocalScaling(btVector3(0.8f, 1.3f, 0.6f));
    shape.setFlipTriangleWinding(flipped);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> across(-9, 9), up(-4, 4), size(0.05f, 3);
    int handedOut = 0, boxesWithNone = 0, toldClear = 0;
    for (int k = 0; k < 500; ++k) {
      const btVector3 lo(across(rng), up(rng), across(rng));
      const btVector3 hi = lo + btVector3(size(rng), size(rng) * 0.5f, size(rng));
      TriangleLog ours, bullets;
      shape.processAllTriangles(&ours, lo, hi);
      shape.btHeightfieldTerrainShape::processAllTriangles(&bullets, lo, hi);
      ASSERT_EQ(ours.seen, bullets.seen) << "box " << k << (flipped ? ", winding flipped" : "");
      // A box told clear of the ground gets no triangle whose bounds meet
      // its own (the world passes over its pair on that word).
      const bool mayTouch = shape.mayTouch(lo, hi);
      if (!mayTouch) {
        for (const auto& t : bullets.seen) {
          bool apart = false;
          for (int axis = 0; axis < 3; ++axis) {
            const float a = t[2 + axis], b = t[5 + axis], c = t[8 + axis];
            apart = apart || std::min({a, b, c}) > hi[axis] || std::max({a, b, c}) < lo[axis];
          }
          ASSERT_TRUE(apart) << "box " << k << " told clear of a triangle it meets";
        }
      }
      handedOut += static_cast<int>(ours.seen.size());
      boxesWithNone += ours.seen.empty() ? 1 : 0;
      toldClear += mayTouch ? 0 : 1;
    }
    EXPECT_GT(handedOut, 1000) << "boxes through the ground";
    EXPECT_GT(boxesWithNone, 50) << "and boxes above or below it";
    EXPECT_GT(toldClear, 25) << "boxes told clear by their blocks alone";
  }
}

// Every triangle of the walk's cells under a box, with its least distance
// from the box (by Bullet's distance test, no margins).
struct TriangleDistance : btTriangleCallback {
  TriangleDistance(btBoxShape& box, const btTransform& at) : box_(box), at_(at) {}
  void processTriangle(btVector3* v, int, int) override {
    btTriangleShape triangle(v[0], v[1], v[2]);
    triangle.setMargin(0);
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver depth;
    btGjkPairDetector gjk(&box_, &triangle, &simplex, &depth);
    btGjkPairDetector::ClosestPointInput input;
    input.m_transformA = at_;
    input.m_transformB.setIdentity();
    btPointCollector out;
    gjk.getClosestPoints(input, out, nullptr);
    nearest = std::min(nearest, out.m_hasResult ? out.m_distance : btScalar(-1));
    ++count;
  }
  btBoxShape& box_;
  btTransform at_;
  btScalar nearest = BT_LARGE_FLOAT;
  int count = 0;
};

// A box told clear of the terrain by its lowest face is farther than the
// clearance from every triangle near it; tilted boxes whose bounds dip into
// the hills are told clear that way, and boxes near the ground are not.
TEST(TerrainShapeTest, BoxesClearByTheirLowestFaceAreFartherThanTheClearance) {
  std::vector<float> heights;
  for (int j = 0; j < kRows; ++j)
    for (int i = 0; i < kColumns; ++i)
      heights.push_back(1.5f * std::sin(0.6f * static_cast<float>(i)) * std::cos(0.4f * static_cast<float>(j)));
  platform::physics_detail::TerrainShape shape(kColumns, kRows, heights.data(), -1.5f, 1.5f);
  shape.setLocalScaling(btVector3(0.8f, 1.3f, 0.6f));
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> across(-4, 4), high(0, 3), tilt(-0.8f, 0.8f), size(0.1f, 1.5f);
  const btScalar clearance = 0.15f;
  int clear = 0, boundsDipped = 0, near = 0;
  for (int k = 0; k < 4000; ++k) {
    btBoxShape box(btVector3(size(rng), size(rng) * 0.3f, size(rng)));
    box.setMargin(0);
    btQuaternion q;
    q.setEulerZYX(tilt(rng), tilt(rng) * 6, tilt(rng));
    const btTransform at(q, btVector3(across(rng), high(rng), across(rng)));
    btVector3 lo, hi;
    box.getAabb(at, lo, hi);
    const btVector3 up = at.getBasis().getColumn(1);
    const btVector3 base = at.getOrigin() - up * box.getHalfExtentsWithMargin().y();
    const btVector3 grow(clearance, clearance, clearance);
    const bool told = shape.clearBelowPlane(lo - grow, hi + grow, base, up, lo.y(), clearance);
    TriangleDistance d(box, at);
    const btVector3 far(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
    shape.btHeightfieldTerrainShape::processAllTriangles(&d, btVector3(lo.x() - 1, -far.y(), lo.z() - 1),
                                                         btVector3(hi.x() + 1, far.y(), hi.z() + 1));
    ASSERT_GT(d.count, 0) << "box " << k;
    if (told) {
      ASSERT_GT(d.nearest, clearance) << "box " << k << " told clear of a triangle within the clearance";
      ++clear;
      boundsDipped += shape.mayTouch(lo - grow, hi + grow) ? 1 : 0;
    }
    near += d.nearest < clearance ? 1 : 0;
  }
  EXPECT_GT(clear, 100) << "boxes told clear";
  EXPECT_GT(boundsDipped, 10) << "of them with bounds that reach the hills";
  EXPECT_GT(near, 100) << "boxes on or in the ground";
}

}  // namespace
}  // namespace physicstest::terrainshapetest
