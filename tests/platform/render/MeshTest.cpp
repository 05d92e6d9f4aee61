// The procedural meshes: shape, size and which way their faces point.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/render/Mesh.h"

namespace meshtest {

namespace {

using platform::MeshData;
using platform::MeshKind;
using platform::Vec3;

struct ShapeCase {
  const char* name;
  MeshKind kind;
  Vec3 size;
  Vec3 extents;  // the bounding box the shape must fill
};

class MeshShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(MeshShapeTest, FillsItsDimensionsWithOutwardUnitNormals) {
  const ShapeCase& c = GetParam();
  const MeshData m = platform::buildMesh(c.kind, c.size);
  ASSERT_FALSE(m.empty());
  ASSERT_EQ(m.indices.size() % 3, 0u);
  for (int a = 0; a < 3; ++a) {
    EXPECT_NEAR(m.boundsMax[a], c.extents[a] * 0.5f, 1e-4) << "axis " << a;
    EXPECT_NEAR(m.boundsMin[a], -c.extents[a] * 0.5f, 1e-4) << "axis " << a;
  }
  for (auto i : m.indices) ASSERT_LT(i, m.vertices.size());
  int faces = 0, inward = 0;
  for (std::size_t t = 0; t < m.indices.size(); t += 3) {
    const auto& a = m.vertices[m.indices[t]];
    const auto& b = m.vertices[m.indices[t + 1]];
    const auto& d = m.vertices[m.indices[t + 2]];
    const Vec3 face = glm::cross(b.position - a.position, d.position - a.position);
    if (glm::length(face) < 1e-9f) continue;  // a sliver at a pole
    ++faces;
    // Convex shapes: every face looks away from the middle...
    const Vec3 mid = (a.position + b.position + d.position) / 3.0f;
    if (c.kind != MeshKind::Wheel && glm::dot(face, mid) <= 0) ++inward;
    // ...and its winding agrees with its normals.
    EXPECT_GT(glm::dot(face, a.normal + b.normal + d.normal), 0) << c.name << " triangle " << t / 3;
  }
  EXPECT_GT(faces, 10);
  EXPECT_EQ(inward, 0) << c.name;
  for (const auto& v : m.vertices) ASSERT_NEAR(glm::length(v.normal), 1, 1e-4) << c.name;
}

INSTANTIATE_TEST_SUITE_P(MeshKinds, MeshShapeTest,
                         ::testing::Values(ShapeCase{"box", MeshKind::Box, {2, 1, 4}, {2, 1, 4}},
                                           ShapeCase{"bevelled box", MeshKind::BevelBox, {2, 1, 4}, {2, 1, 4}},
                                           ShapeCase{"cylinder", MeshKind::Cylinder, {0.5f, 3, 0}, {1, 3, 1}},
                                           ShapeCase{"sphere", MeshKind::Sphere, {1.5f, 0, 0}, {3, 3, 3}},
                                           ShapeCase{"capsule", MeshKind::Capsule, {0.5f, 3, 0}, {1, 3, 1}},
                                           ShapeCase{
                                               "short capsule is a sphere", MeshKind::Capsule, {1, 1, 0}, {2, 2, 2}},
                                           ShapeCase{"wheel", MeshKind::Wheel, {0.4f, 0.3f, 0}, {0.3f, 0.8f, 0.8f}}),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (ch == ' ') ch = '_';
                           return n;
                         });

// A bevelled box keeps its extents but no vertex sits on two faces at once:
// its edges and corners are cut, by a fifth of the thinnest side up to 12 cm.
TEST(Mesh, BevelledBoxCutsEveryEdgeAndCorner) {
  for (Vec3 e : {Vec3(2, 1, 4), Vec3(0.04f, 0.3f, 0.3f)}) {
    const float bevel = platform::bevelOf(e);
    EXPECT_NEAR(bevel, std::min(0.2f * std::min({e.x, e.y, e.z}), 0.12f), 1e-6f);
    const MeshData m = platform::buildMesh(MeshKind::BevelBox, e);
    ASSERT_FALSE(m.empty());
    // 6 faces and 12 chamfers of two triangles, 8 corner triangles.
    EXPECT_EQ(m.indices.size(), (6 * 2 + 12 * 2 + 8) * 3u);
    for (const auto& v : m.vertices) {
      int onFaces = 0;
      for (int a = 0; a < 3; ++a) {
        const float d = e[a] * 0.5f - std::abs(v.position[a]);
        if (d < 1e-5f)
          ++onFaces;
        else
          EXPECT_NEAR(d, bevel, 1e-5f) << "axis " << a;
      }
      EXPECT_EQ(onFaces, 1);
    }
  }
  EXPECT_TRUE(platform::buildMesh(MeshKind::BevelBox, Vec3(1, 0, 1)).empty());
}

TEST(Mesh, SizesThatAreNoSizeGiveNothing) {
  for (Vec3 s : {Vec3(0, 1, 1), Vec3(-1, 1, 1), Vec3(NAN, 1, 1), Vec3(INFINITY, 1, 1)}) {
    EXPECT_TRUE(platform::buildMesh(MeshKind::Box, s).empty()) << s.x;
    EXPECT_TRUE(platform::buildMesh(MeshKind::Sphere, s).empty()) << s.x;
    EXPECT_TRUE(platform::buildMesh(MeshKind::Wheel, s).empty()) << s.x;
  }
  EXPECT_TRUE(platform::buildMesh(MeshKind::Terrain, Vec3(1)).empty());
}

// The detail by size on the screen: full from 20 pixels' radius up, then
// coarser; a size that is no size gets the coarsest.
TEST(MeshDetail, CoarserAsTheMeshShrinksOnTheScreen) {
  const struct {
    float pixels;
    int detail;
  } cases[] = {{1e30f, 0}, {400, 0}, {20.5f, 0}, {19.5f, 1}, {8, 1}, {7, 2}, {0, 2}, {-1, 2}, {NAN, 2}};
  for (const auto& c : cases) EXPECT_EQ(platform::meshDetail(c.pixels), c.detail) << c.pixels;
}

// Each coarser detail of a round mesh has fewer triangles, still faces out
// and fills its dimensions; at the largest size on the screen its detail is
// used at, its outline keeps within a pixel of the round shape.
TEST(MeshDetail, CoarseRoundMeshesKeepTheirOutlineWithinAPixel) {
  const float largest[platform::kMeshDetails] = {1e30f, 20, 7.5f};
  for (MeshKind kind : {MeshKind::Sphere, MeshKind::Capsule, MeshKind::Cylinder, MeshKind::Wheel}) {
    const Vec3 size = kind == MeshKind::Wheel ? Vec3(0.5f, 0.3f, 0) : Vec3(1, 3, 0);
    std::size_t before = 0;
    for (int detail = 0; detail < platform::kMeshDetails; ++detail) {
      SCOPED_TRACE(static_cast<int>(kind) * 10 + detail);
      const MeshData m = platform::buildMesh(kind, size, nullptr, detail);
      ASSERT_FALSE(m.empty());
      if (detail > 0) {
        EXPECT_LT(static_cast<double>(m.indices.size()), static_cast<double>(before) * 0.7);
      }
      before = m.indices.size();
      const float bound = glm::length(m.boundsMax - m.boundsMin) * 0.5f;
      // The round side: the nearest any face's plane comes to the axis (or
      // the centre) against the radius, on the screen.
      const float radius = size.x;
      const Vec3 axis = kind == MeshKind::Wheel ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
      float nearest = radius;
      for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        const Vec3 a = m.vertices[m.indices[t]].position, b = m.vertices[m.indices[t + 1]].position,
                   c = m.vertices[m.indices[t + 2]].position;
        const Vec3 face = glm::cross(b - a, c - a);
        if (glm::length(face) < 1e-9f) continue;
        const Vec3 n = glm::normalize(face);
        if (std::abs(glm::dot(n, axis)) > 0.99f) continue;  // an end cap
        if (glm::length(a) < radius * 0.99f && glm::length(a - axis * glm::dot(a, axis)) < radius * 0.99f)
          continue;  // inside the outline (a wheel's rim)
        if (kind == MeshKind::Sphere || std::abs(glm::dot(n, axis)) < 0.01f)
          nearest = std::min(nearest, glm::dot(n, a));
      }
      const float strayPixels = (radius - nearest) / bound * largest[detail];
      if (detail > 0) {
        EXPECT_LE(strayPixels, 1.05f);
      }
      for (int k = 0; k < 3; ++k) EXPECT_LE(m.boundsMax[k], glm::length(size) + 1e-4f);
    }
  }
}

TEST(Mesh, WheelHasDarkRubberOutsideAndABrightRim) {
  const MeshData m = platform::buildWheel(0.5f, 0.3f);
  // The tread at full radius; the rim's face, recessed from the sidewall.
  const float rimFace = 0.15f - 0.3f * 0.12f;
  float outer = 0, inner = 0;
  int outerN = 0, innerN = 0;
  for (const auto& v : m.vertices) {
    const float r = std::hypot(v.position.y, v.position.z);
    if (r > 0.49f) outer += v.color.r, ++outerN;
    if (std::abs(std::abs(v.position.x) - rimFace) < 1e-5f && r > 0.1f) inner += v.color.r, ++innerN;
  }
  ASSERT_GT(outerN, 0);
  ASSERT_GT(innerN, 0);
  EXPECT_LT(outer / outerN, 0.2f);
  EXPECT_GT(inner / innerN, 0.5f);
}

TEST(Terrain, GridSamplesSitWhereThePhysicsHeightfieldHasThem) {
  platform::HeightGrid g;
  g.columns = 5;
  g.rows = 3;
  g.cellSize = 2;
  for (int r = 0; r < g.rows; ++r)
    for (int c = 0; c < g.columns; ++c) g.heights.push_back(static_cast<float>(c));  // rises along +x
  ASSERT_TRUE(g.valid());
  const MeshData m = platform::buildTerrain(g);
  ASSERT_EQ(m.vertices.size(), 15u);
  EXPECT_EQ(m.indices.size(), 4u * 2 * 2 * 3);
  // Centred: column 0 at x = -(5 - 1) / 2 * 2, row 2 at z = +2.
  EXPECT_EQ(m.vertices[0].position, Vec3(-4, 0, -2));
  EXPECT_EQ(m.vertices[14].position, Vec3(4, 4, 2));
  // A slope of 1 in 2 leans every normal back against the rise.
  const Vec3 n = m.vertices[7].normal;
  EXPECT_NEAR(n.x, -0.5f / std::sqrt(1.25f), 1e-5);
  EXPECT_NEAR(n.z, 0, 1e-6);
  EXPECT_GT(n.y, 0);
  for (std::size_t t = 0; t < m.indices.size(); t += 3) {
    const Vec3 a = m.vertices[m.indices[t]].position, b = m.vertices[m.indices[t + 1]].position,
               c = m.vertices[m.indices[t + 2]].position;
    EXPECT_GT(glm::cross(b - a, c - a).y, 0) << "every triangle faces up";
  }
}

TEST(Terrain, BadGridsGiveNothing) {
  platform::HeightGrid g;
  g.columns = 3;
  g.rows = 3;
  g.heights.assign(8, 0);  // one short
  EXPECT_FALSE(g.valid());
  EXPECT_TRUE(platform::buildTerrain(g).empty());
  g.heights.assign(9, 0);
  g.heights[4] = NAN;
  EXPECT_TRUE(platform::buildTerrain(g).empty());
  g.heights[4] = 0;
  g.cellSize = 0;
  EXPECT_TRUE(platform::buildTerrain(g).empty());
}

TEST(Terrain, FlatGroundIsGrassAndSteepGroundIsDirt) {
  const Vec3 flat = platform::terrainColor({0, 1, 0}, 3, 4);
  const Vec3 steep = platform::terrainColor(glm::normalize(Vec3(1, 1, 0)), 3, 4);
  EXPECT_GT(flat.g, flat.r);
  EXPECT_GT(steep.r, steep.g);
}

}  // namespace

}  // namespace meshtest
