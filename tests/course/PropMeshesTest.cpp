// The shapes of a course's props and obstacles: inside the boxes their
// colliders have, filling them, facing out, and cheap enough to draw by the
// hundred.

#include <gtest/gtest.h>

#include <string>

#include "course/PropMeshes.h"

namespace propmeshestest {

namespace {

using course::ObstacleLook;
using platform::MeshData;
using platform::Vec3;

// Every triangle's winding agrees with its normals, and faces away from
// `inside` (the shapes are lumps round it).
void expectFacingOut(const MeshData& m, Vec3 inside, const std::string& what) {
  ASSERT_FALSE(m.empty()) << what;
  ASSERT_EQ(m.indices.size() % 3, 0u);
  int inward = 0;
  for (std::size_t t = 0; t < m.indices.size(); t += 3) {
    const auto& a = m.vertices[m.indices[t]];
    const auto& b = m.vertices[m.indices[t + 1]];
    const auto& c = m.vertices[m.indices[t + 2]];
    const Vec3 face = glm::cross(b.position - a.position, c.position - a.position);
    EXPECT_GT(glm::dot(face, a.normal + b.normal + c.normal), 0) << what << " triangle " << t / 3;
    inward += glm::dot(face, (a.position + b.position + c.position) / 3.0f - inside) < 0;
  }
  EXPECT_EQ(inward, 0) << what;
  for (const auto& v : m.vertices) ASSERT_NEAR(glm::length(v.normal), 1, 1e-4) << what;
}

TEST(PropMeshes, ARockFillsItsColliderBoxAndEachSeedShapesItAnew) {
  const MeshData a = course::rockMesh(1, Vec3(0.5f, 0.7f, 0.3f)), b = course::rockMesh(2, Vec3(0.5f, 0.7f, 0.3f));
  expectFacingOut(a, Vec3(0), "rock");
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(a.boundsMin[axis], -0.5f, 0.02f) << axis;
    EXPECT_NEAR(a.boundsMax[axis], 0.5f, 0.02f) << axis;
  }
  // Another seed, another outline.
  ASSERT_EQ(a.vertices.size(), b.vertices.size());
  float moved = 0;
  for (std::size_t i = 0; i < a.vertices.size(); ++i)
    moved = std::max(moved, glm::length(a.vertices[i].position - b.vertices[i].position));
  EXPECT_GT(moved, 0.05f);
  // Its foot is its widest part: the ground meets it there.
  float footWidth = 0, topWidth = 0;
  for (const auto& v : a.vertices) {
    const float r = glm::length(glm::vec2(v.position.x, v.position.z));
    if (v.position.y < -0.3f) footWidth = std::max(footWidth, r);
    if (v.position.y > 0.3f) topWidth = std::max(topWidth, r);
  }
  EXPECT_GT(footWidth, topWidth + 0.1f);
  EXPECT_LE(a.indices.size() / 3, 100u);
}

TEST(PropMeshes, ATreeIsATrunkUnderLayeredCrownsWithinItsOldBoundsAndAHundredTriangles) {
  const MeshData trunk = course::trunkMesh();
  expectFacingOut(trunk, Vec3(0, -0.1f, 0), "trunk");
  EXPECT_NEAR(trunk.boundsMax.y, 0.5f, 1e-4f);
  EXPECT_LT(trunk.boundsMin.y, -0.55f) << "into the ground";
  EXPECT_LE(trunk.boundsMax.x, 0.5f + 1e-4f);
  for (bool conifer : {true, false}) {
    SCOPED_TRACE(conifer ? "conifer" : "broadleaf");
    const MeshData crown = course::crownMesh(conifer, 7);
    ASSERT_FALSE(crown.empty());
    for (int axis : {0, 2}) {
      EXPECT_LE(crown.boundsMax[axis], 1.0f + 1e-4f);
      EXPECT_GE(crown.boundsMin[axis], -1.0f - 1e-4f);
      EXPECT_GT(crown.boundsMax[axis], 0.75f) << "as wide as the crown it replaces";
    }
    EXPECT_GT(crown.boundsMin.y, -1.0f);
    EXPECT_LT(crown.boundsMax.y, 1.25f);
    // Layers: the triangles' heights gather in three bands with gaps of
    // fewer triangles between (counted in tenths of the crown's height).
    std::vector<int> band(12, 0);
    for (const auto& v : crown.vertices) {
      const int k = std::clamp(
          static_cast<int>((v.position.y - crown.boundsMin.y) / (crown.boundsMax.y - crown.boundsMin.y) * 11.99f), 0,
          11);
      ++band[static_cast<std::size_t>(k)];
    }
    int layers = 0;
    for (std::size_t k = 1; k + 1 < band.size(); ++k)
      layers += band[k] > band[k - 1] && band[k] >= band[k + 1] && band[k] > 4;
    EXPECT_GE(layers, 3) << "bands of vertices, one per layer";
    // The tops of the layers are lighter than their undersides.
    float top = 0, under = 0;
    int tops = 0, unders = 0;
    for (const auto& v : crown.vertices) {
      if (v.normal.y > 0.3f) top += v.color.g, ++tops;
      if (v.normal.y < -0.3f) under += v.color.g, ++unders;
    }
    ASSERT_GT(tops, 0);
    ASSERT_GT(unders, 0);
    EXPECT_GT(top / tops, under / unders + 0.2f);
    EXPECT_LE((trunk.indices.size() + crown.indices.size()) / 3, 100u);
  }
}

TEST(PropMeshes, EachObstacleFillsItsBoxAndReachesIntoTheGround) {
  const Vec3 size(2.1f, 0.9f, 1.2f), wood(0.6f, 0.45f, 0.3f);
  const float foot = 0.15f;
  const struct {
    ObstacleLook look;
    const char* name;
    float fill;  // of the box's height and depth its shape reaches, at least
  } looks[] = {{ObstacleLook::Barrier, "barrier", 0.85f},
               {ObstacleLook::Crates, "crates", 0.98f},
               {ObstacleLook::Logs, "logs", 0.8f}};
  for (const auto& l : looks) {
    SCOPED_TRACE(l.name);
    const MeshData m = course::obstacleMesh(l.look, size, foot, wood);
    ASSERT_FALSE(m.empty());
    for (const auto& v : m.vertices) {
      ASSERT_LE(std::abs(v.position.x), size.x * 0.5f + 0.02f);
      ASSERT_LE(v.position.y, size.y * 0.5f + 1e-4f);
      ASSERT_GE(v.position.y, -size.y * 0.5f - foot - 1e-4f);
      ASSERT_LE(std::abs(v.position.z), size.z * 0.5f + 0.02f);
    }
    EXPECT_NEAR(m.boundsMin.y, -size.y * 0.5f - foot, 1e-3f) << "down into the ground";
    EXPECT_GT(m.boundsMax.y, size.y * 0.5f - (1 - l.fill) * size.y);
    EXPECT_GT(m.boundsMax.z - m.boundsMin.z, l.fill * size.z);
    EXPECT_GT(m.boundsMax.x - m.boundsMin.x, 0.95f * size.x);
    // The hazard's red shows on each.
    int red = 0;
    for (const auto& v : m.vertices) red += v.color.r > 0.7f && v.color.g < 0.3f;
    EXPECT_GT(red, 0);
  }
  EXPECT_TRUE(course::obstacleMesh(ObstacleLook::Crates, Vec3(0, 1, 1), 0, wood).empty());
}

}  // namespace

}  // namespace propmeshestest
