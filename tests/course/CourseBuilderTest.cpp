// The course builder: what it puts under a level's root, built only when the
// root first becomes active; the drawn ground where the physics has it; a
// vehicle on the first level's start.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "content/Content.h"
#include "course/CourseBuilder.h"
#include "platform/Input.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/HeightfieldCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "state/Keys.h"
#include "support/EngineFixture.h"
#include "vehicle/VehicleTuning.h"

namespace coursebuildertest {

namespace {

using course::Course;
using course::CourseLoader;
using course::CourseRoute;
using platform::SceneObject;
using platform::Vec3;

// Walks the object's own components and then its children, counting only colliders that report
// themselves in the world. The tests add this number to an earlier collisionObjectCount, so it has
// to cover the whole subtree and leave out colliders that exist but have not joined.
int collidersInWorld(const SceneObject& o) {
  int n = 0;
  for (const auto& c : o.components())
    if (auto* col = dynamic_cast<const platform::Collider*>(c.get()); col && col->inWorld()) ++n;
  for (const auto& child : o.children()) n += collidersInWorld(*child);
  return n;
}

// Two level roots, as the level scene holds them: level 1 inactive, level 2
// active from the start, each with a loader.
struct TwoLevels : testsupport::EngineFixture {
  SceneObject* inactive = nullptr;
  SceneObject* active = nullptr;

  // Level1 is switched off inside the callback, so it is already inactive when loadNow returns.
  // Both loaders get their level number here as well, before anything could be built from it.
  void SetUp() override {
    loadNow("levels", [this](platform::Scene& s) {
      inactive = &s.create("Level1");
      inactive->add<CourseLoader>().level = 1;
      inactive->setActive(false);
      active = &s.create("Level2");
      active->add<CourseLoader>().level = 2;
    });
  }
};

TEST_F(TwoLevels, AnInactiveRootHoldsNothingUntilItIsActivatedAndThenIsBuiltOnce) {
  frame();
  // Three separate signs that nothing was built early: no children, no route component on the
  // root, and the loader's own flag.
  EXPECT_EQ(inactive->childCount(), 0u);
  EXPECT_EQ(inactive->get<CourseRoute>(), nullptr);
  EXPECT_FALSE(inactive->get<CourseLoader>()->built());
  auto& world = platform::PhysicsWorld::of(engine);
  world.sync();
  // This is the baseline for the rest of the test. Every later expectation on the world's count is
  // this number, or this number plus what the first root contributes.
  const int before = world.collisionObjectCount();
  EXPECT_EQ(before, collidersInWorld(*active)) << "only the active level is in the world";
  const std::size_t meshesBefore = engine.liveCount<platform::MeshRenderer>();

  inactive->setActive(true);
  world.sync();
  // The margin of 100 demands a whole course of renderers, so a build that stopped after a few
  // objects would not pass.
  EXPECT_GT(engine.liveCount<platform::MeshRenderer>(), meshesBefore + 100) << "its meshes are drawn";
  ASSERT_NE(inactive->get<CourseRoute>(), nullptr);
  const std::size_t children = inactive->childCount();
  ASSERT_NE(inactive->find("Terrain"), nullptr);
  EXPECT_TRUE(inactive->find("Terrain")->get<platform::HeightfieldCollider>()->inWorld());
  EXPECT_TRUE(inactive->find("Finish")->get<platform::BoxCollider>()->inWorld());
  EXPECT_GT(world.collisionObjectCount(), before);
  // An exact sum, where the line above only asks for growth: whatever joined the world on
  // activation must be found under this root and nowhere else.
  EXPECT_EQ(world.collisionObjectCount(), before + collidersInWorld(*inactive));

  // Off and on again: out of the world and back, not built a second time.
  inactive->setActive(false);
  world.sync();
  EXPECT_EQ(world.collisionObjectCount(), before);
  inactive->setActive(true);
  // A full frame runs here, not just a physics sync, so that a loader which builds again on its
  // second activation has the chance to do so before the counts are compared.
  frame();
  // The child count is what catches a second build. The collider sum on the next line would still
  // balance with doubled objects, because collidersInWorld would count the duplicates too.
  EXPECT_EQ(inactive->childCount(), children);
  EXPECT_EQ(world.collisionObjectCount(), before + collidersInWorld(*inactive));
  EXPECT_TRUE(errors().empty());
}

TEST_F(TwoLevels, ARootActiveWhenTheSceneStartsIsBuiltWithEverythingInItLive) {
  // Built during the scene's own start: its terrain, gates and meshes joined
  // like any other object's.
  ASSERT_TRUE(active->get<CourseLoader>()->built());
  frame();
  platform::PhysicsWorld::of(engine).sync();
  const SceneObject* terrain = active->find("Terrain");
  ASSERT_NE(terrain, nullptr);
  EXPECT_TRUE(terrain->get<platform::HeightfieldCollider>()->inWorld());
  EXPECT_TRUE(terrain->find("TerrainMesh")->get<platform::MeshRenderer>()->isActiveAndEnabled());
  EXPECT_TRUE(active->find("cube[0]")->get<platform::BoxCollider>()->inWorld());
  const CourseRoute& route = *active->get<CourseRoute>();
  const Vec3 start = route.startPosition();
  // The ray starts 5 above the start position and is 20 long, so it reaches 15 below it. The first
  // thing it meets has to be the terrain, at the start's own height, so nothing solid may hang
  // over the start.
  const auto hit = platform::raycast(engine, start + Vec3(0, 5, 0), Vec3(0, -1, 0), 20);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->object, terrain);
  EXPECT_NEAR(hit->point.y, start.y, 1e-3f);
}

// A level's course built at once under the root "Course" of a scene of its own.
struct BuiltCourse {
  // The course is generated in the initializer list, so it is complete before the body loads the
  // scene that builds from it. The root belongs to the rig's scene, so the pointer must not be
  // used after this struct is gone.
  explicit BuiltCourse(int level) : course(course::generateCourse(course::courseParamsFor(level))) {
    rig.loadNow("one", [this](platform::Scene& s) {
      root = &s.create("Course");
      course::buildCourse(*root, course);
    });
  }
  testsupport::EngineRig rig;
  const Course course;
  SceneObject* root = nullptr;
};

TEST(CourseBuilder, TheRootHoldsTheTaggedObjectsNamedAfterTheirTags) {
  const BuiltCourse built(30);
  const Course& c = built.course;
  SceneObject* root = built.root;
  // One row for each kind of numbered object: name prefix, expected tag, how many the course asks
  // for, and whether its box is a trigger. Only the damage obstacles are solid; the other two
  // kinds just report being touched.
  const struct {
    const char* prefix;
    const char* tag;
    std::size_t count;
    bool trigger;
  } kinds[] = {{"cube", tags::cube, c.checkpoints.size(), true},
               {"damage", tags::damage, c.obstacles.size(), false},
               {"WorldBounds", tags::WorldBounds, c.bounds.size(), true}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.prefix);
    // A level with none of a kind would skip the loop below and pass without testing anything, so
    // the chosen level must have some of each.
    ASSERT_GT(k.count, 0u);
    for (std::size_t i = 0; i < k.count; ++i) {
      const SceneObject* o = root->find(std::string(k.prefix) + "[" + std::to_string(i) + "]");
      ASSERT_NE(o, nullptr) << i;
      EXPECT_EQ(o->tag(), k.tag);
      ASSERT_NE(o->get<platform::BoxCollider>(), nullptr);
      EXPECT_EQ(o->get<platform::BoxCollider>()->isTrigger(), k.trigger);
    }
    // Indices run from 0 to count - 1. With 5 checkpoints, cube[0] to cube[4] exist and cube[5]
    // must not, which rules out extra objects.
    EXPECT_EQ(root->find(std::string(k.prefix) + "[" + std::to_string(k.count) + "]"), nullptr);
  }
  // Bounds are invisible; the finish is a trigger under a visible arch.
  EXPECT_EQ(root->find("WorldBounds[0]")->get<platform::MeshRenderer>(), nullptr);
  const SceneObject* finish = root->find("Finish");
  ASSERT_NE(finish, nullptr);
  EXPECT_EQ(finish->tag(), tags::Finish);
  EXPECT_TRUE(finish->get<platform::BoxCollider>()->isTrigger());
  EXPECT_NE(finish->find("PillarLeft"), nullptr);
  EXPECT_NE(root->find("StartLine"), nullptr);
  // The route for the driver and the level.
  const CourseRoute& route = *root->get<CourseRoute>();
  EXPECT_EQ(route.samples().size(), c.route.size());
  EXPECT_EQ(route.checkpointStations().size(), c.checkpoints.size());
  EXPECT_FLOAT_EQ(route.finishStation(), c.finish.station);
  // The course keeps its yaw in radians and the route reports degrees; the factor is 180 / pi.
  EXPECT_NEAR(route.startYawDegrees(), c.startYaw * 57.2957795f, 1e-3f);
}

// The drawn terrain's height at (x, z): the level-0 triangle of the chunked
// mesh under the point, interpolated.
std::optional<float> meshHeight(const platform::TerrainMesh& t, const Vec3& offset, float x, float z) {
  const auto& v = t.mesh.vertices;
  for (const auto& chunk : t.chunks)
    for (std::uint32_t k = chunk.firstIndex[0]; k < chunk.firstIndex[0] + chunk.indexCount[0]; k += 3) {
      // Each run of three indices is one triangle. The offset is the mesh object's position, which
      // moves the vertices to where the physics ray is cast.
      const Vec3 a = v[t.mesh.indices[k]].position + offset, b = v[t.mesh.indices[k + 1]].position + offset,
                 c = v[t.mesh.indices[k + 2]].position + offset;
      // Rejects triangles whose bounding rectangle, seen from above, misses the point, which
      // spares the weight calculation for nearly the whole mesh.
      if (std::min({a.x, b.x, c.x}) > x || std::max({a.x, b.x, c.x}) < x || std::min({a.z, b.z, c.z}) > z ||
          std::max({a.z, b.z, c.z}) < z)
        continue;
      // Twice the signed area of the triangle seen from above. It divides the weights below, so a
      // triangle with no area in that view has to be skipped first.
      const float det = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
      if (std::abs(det) < 1e-6f) continue;  // a skirt, seen edge on from above
      // Barycentric weights of the point. At corner a the numerator equals det, giving l1 = 1 and
      // l2 = l3 = 0; at the triangle's centre each is 1/3 and the height is the mean of the three
      // corners.
      const float l1 = ((b.z - c.z) * (x - c.x) + (c.x - b.x) * (z - c.z)) / det;
      const float l2 = ((c.z - a.z) * (x - c.x) + (a.x - c.x) * (z - c.z)) / det;
      const float l3 = 1 - l1 - l2;
      // The small negative allowance keeps a point on an edge shared by two triangles from being
      // rejected by both through rounding.
      if (l1 < -1e-5f || l2 < -1e-5f || l3 < -1e-5f) continue;
      return l1 * a.y + l2 * b.y + l3 * c.y;
    }
  // No triangle covers the point. The caller asserts on this, so a hole in the drawn ground fails
  // the test and is not passed over.
  return std::nullopt;
}

TEST(CourseBuilder, ARayDownHitsTheTerrainWhereTheDrawnMeshIs) {
  // The first and the last level, which are the widest and the narrowest road.
  for (int level : {1, 35}) {
    SCOPED_TRACE("level " + std::to_string(level));
    BuiltCourse built(level);
    const Course& c = built.course;
    SceneObject* root = built.root;
    built.rig.frame();
    const SceneObject* look = root->find("Terrain/TerrainMesh");
    ASSERT_NE(look, nullptr);
    // Built from the same grid the renderer holds, so the triangles compared are those of the
    // drawn ground and not of the course's own terrain data.
    const platform::TerrainMesh mesh = platform::buildTerrainChunks(*look->get<platform::MeshRenderer>()->terrain);
    const Vec3 offset = look->position();
    int compared = 0;
    // Points inside cells (off the grid lines), on the road and off it.
    for (std::size_t i = 7; i < c.route.size(); i += 37)
      for (float across : {-0.37f, 0.0f, 0.41f, 1.9f, -3.3f}) {
        const course::RouteSample& s = c.route[i];
        // The offset is a fraction of the road's width, so values within 0.5 of zero lie on the
        // road. On a 14 wide road 0.41 is 5.74 from the centre, inside the edge at 7, while 1.9 is
        // 26.6 and well off it. The fixed shift then moves the point off the grid lines.
        const Vec3 p =
            s.position + Vec3(s.tangent.z, 0, -s.tangent.x) * (across * c.params.width) + Vec3(0.31f, 0, 0.77f);
        // Starts at height 300 and reaches down to -300, so the terrain is met whatever its height
        // at that point within this range.
        const auto hit = platform::raycast(built.rig.engine, Vec3(p.x, 300, p.z), Vec3(0, -1, 0), 600);
        if (!hit || hit->object != root->find("Terrain")) continue;  // a rock or a tree in the way
        const auto drawn = meshHeight(mesh, offset, p.x, p.z);
        ASSERT_TRUE(drawn.has_value());
        EXPECT_NEAR(hit->point.y, *drawn, 1e-3f) << "at " << p.x << ", " << p.z;
        ++compared;
      }
    // Keeps the skips above from emptying the test. A route of 840 m has 841 samples, of which 23
    // are visited at 5 offsets, so 115 points are tried and more than 60 must really be compared.
    EXPECT_GT(compared, 60);
  }
}

TEST(CourseBuilder, TheGroundIsColouredByWhatLiesThere) {
  const BuiltCourse built(4);
  const Course& c = built.course;
  SceneObject* root = built.root;
  const platform::HeightGrid& grid = *root->find("Terrain/TerrainMesh")->get<platform::MeshRenderer>()->terrain;
  ASSERT_EQ(grid.colors.size(), grid.heights.size());
  // The drawn vertices carry the course's colours.
  const platform::TerrainMesh mesh = platform::buildTerrainChunks(grid);
  // A spot check on one vertex; it relies on the mesh keeping the grid's order of samples at that
  // index.
  EXPECT_EQ(mesh.mesh.vertices[5].color, grid.colors[5]);
  const auto& t = c.terrain;
  // Finds the nearest grid sample by rounding, in a grid stored row by row. With cells of 2, a
  // point 5.2 from the origin in x gives lround(2.6) = column 3. There is no range check, so the
  // point must lie on the grid.
  auto colourAt = [&](const Vec3& p) {
    const int col = static_cast<int>(std::lround((p.x - t.origin.x) / t.cellSize));
    const int row = static_cast<int>(std::lround((p.z - t.origin.z) / t.cellSize));
    return grid.colors[static_cast<std::size_t>(row * t.columns + col)];
  };
  auto brightness = [](const Vec3& v) { return v.r + v.g + v.b; };
  // The worn track is browner than the grass beside it, all along the route.
  int browner = 0, samples = 0;
  for (std::size_t i = 20; i < c.route.size(); i += 50) {
    const auto& s = c.route[i];
    const Vec3 track = colourAt(s.position), verge = colourAt(s.position + Vec3(s.tangent.z, 0, -s.tangent.x) * 20.0f);
    // Red minus green stands for brownness, which makes the comparison independent of how bright
    // either spot is. The comparison's result adds 1 or 0 to the count, and the test wants a 1
    // from each sample.
    browner += track.r - track.g > verge.r - verge.g;
    ++samples;
  }
  EXPECT_EQ(browner, samples);
  // Mud is darker than the track round it.
  int muds = 0;
  for (const course::Patch& p : c.patches)
    if (p.kind == course::PatchKind::Mud) {
      ++muds;
      // Mud must have less than four fifths of the brightness of the track near the start, a gap
      // wide enough that ordinary variation in the track's colour should not satisfy it.
      EXPECT_LT(brightness(colourAt(p.center)), 0.8f * brightness(colourAt(c.route[10].position)));
    }
  EXPECT_GT(muds, 0);
}

TEST(CourseBuilder, TheGroundCarriesWhereTheTrackRunsAndWhereTheMudIs) {
  const BuiltCourse built(4);
  const Course& c = built.course;
  const platform::HeightGrid& grid = *built.root->find("Terrain/TerrainMesh")->get<platform::MeshRenderer>()->terrain;
  ASSERT_EQ(grid.ground.size(), grid.heights.size());
  const auto& t = c.terrain;
  // The same nearest-sample lookup as for the colours, but into the ground data: x is the distance
  // across the road, y the distance along it, z how much it is track and w how much it is mud.
  auto groundAt = [&](const Vec3& p) {
    const int col = static_cast<int>(std::lround((p.x - t.origin.x) / t.cellSize));
    const int row = static_cast<int>(std::lround((p.z - t.origin.z) / t.cellSize));
    return grid.ground[static_cast<std::size_t>(row * t.columns + col)];
  };
  const float half = c.params.width * 0.5f;
  // Stays 20 samples clear of both ends. The bound adds to i because subtracting from the unsigned
  // size would wrap on a very short route.
  for (std::size_t i = 20; i + 20 < c.route.size(); i += 45) {
    SCOPED_TRACE("station " + std::to_string(c.route[i].station));
    const auto& s = c.route[i];
    const Vec3 side(s.tangent.z, 0, -s.tangent.x);
    // On the centreline: all track, across about 0, along about the station
    // (the nearest grid sample is up to a cell's half diagonal away).
    const glm::vec4 mid = groundAt(s.position);
    EXPECT_GT(mid.z, 0.99f);
    // The nearest sample can be half a cell diagonal away, about 0.71 of a cell, so 0.75 is just
    // enough slack.
    EXPECT_LT(std::abs(mid.x), t.cellSize * 0.75f);
    EXPECT_NEAR(mid.y, s.station, t.cellSize * 0.75f);
    // Near either edge: still track, across signed by the side.
    const glm::vec4 left = groundAt(s.position + side * (half - 1.5f));
    const glm::vec4 right = groundAt(s.position - side * (half - 1.5f));
    // The side vector points to positive x in the ground data, so the same distance on the other
    // side must come back negative. On a 14 wide road the two values are about 5.5 and -5.5.
    EXPECT_NEAR(left.x, half - 1.5f, t.cellSize * 0.75f);
    EXPECT_NEAR(right.x, -(half - 1.5f), t.cellSize * 0.75f);
    EXPECT_GT(std::min(left.z, right.z), 0.9f);
    // Well off the road, none.
    EXPECT_EQ(groundAt(s.position + side * (half + 12)).z, 0.0f);
  }
  int muds = 0;
  for (const course::Patch& p : c.patches)
    if (p.kind == course::PatchKind::Mud) {
      ++muds;
      EXPECT_GT(groundAt(p.center).w, 0.99f);
      // Two cells beyond the rim, because rounding to the nearest sample can shift the lookup by
      // up to 0.71 of a cell and must not bring it back into the patch.
      EXPECT_EQ(groundAt(p.center + Vec3(p.radius + 2 * t.cellSize, 0, 0)).w, 0.0f);
    }
  EXPECT_GT(muds, 0);
  // The second course is a temporary that lives until the comparison is done, so reading the seed
  // through its scene is valid here, but a pointer to that grid must not be kept.
  EXPECT_NE(grid.textureSeed,
            BuiltCourse(5).root->find("Terrain/TerrainMesh")->get<platform::MeshRenderer>()->terrain->textureSeed)
      << "each level its own ground";
}

TEST(CourseBuilder, EveryRockKeepsItsColliderBoxAndMeetsTheGroundAllRound) {
  for (int level : {1, 18, 35}) {
    SCOPED_TRACE("level " + std::to_string(level));
    const BuiltCourse built(level);
    const Course& c = built.course;
    int rocks = 0, floating = 0;
    for (const course::Prop& prop : c.props) {
      if (prop.kind != course::PropKind::Rock) continue;
      // Rocks are numbered among themselves: the counter advances only for rock props, so a tree
      // between two rocks leaves no gap in the names.
      const SceneObject* rock = built.root->find("Props/Rock[" + std::to_string(rocks++) + "]");
      ASSERT_NE(rock, nullptr);
      ASSERT_NE(rock->get<platform::BoxCollider>(), nullptr);
      // The collider is a unit cube and the object's scale carries the prop's size, so the solid
      // box is exactly prop.size. Giving the collider the size as well would apply it twice.
      EXPECT_EQ(rock->get<platform::BoxCollider>()->size(), Vec3(1));
      EXPECT_EQ(rock->localScale(), prop.size);
      EXPECT_NEAR(glm::length(rock->position() - (prop.base + Vec3(0, prop.size.y * 0.5f, 0))), 0, 1e-4f);
      const SceneObject* look = rock->find("Look");
      ASSERT_NE(look, nullptr);
      const auto* drawn = look->get<platform::MeshRenderer>();
      ASSERT_NE(drawn, nullptr);
      ASSERT_EQ(drawn->mesh, platform::MeshKind::Custom);
      // Its top is the box's top; every point of its foot is in the ground.
      EXPECT_NEAR(glm::length(look->transformPoint({0, 0.5f, 0}) - rock->transformPoint({0, 0.5f, 0})), 0, 1e-3f);
      // The shape spans -0.5 to 0.5 in height, so its foot is the set of vertices at the bottom,
      // within rounding. Each is taken to the world and compared with the ground directly under
      // it; being sunk is fine, standing more than 0.02 above it counts as floating.
      for (const platform::MeshVertex& v : drawn->shape->vertices)
        if (v.position.y < -0.5f + 1e-4f) {
          const Vec3 p = look->transformPoint(v.position);
          if (p.y > c.terrain.heightAt(p.x, p.z) + 0.02f) ++floating;
        }
    }
    EXPECT_GT(rocks, 20);
    EXPECT_EQ(floating, 0);
  }
}

TEST(CourseBuilder, ObstaclesKeepTheirBoxesAndPropsShareAFewShapes) {
  const BuiltCourse built(30);
  const Course& c = built.course;
  // The comparisons after the loop index the first three looks directly, so fewer obstacles must
  // stop the test here.
  ASSERT_GE(c.obstacles.size(), 3u);
  std::vector<const platform::MeshData*> looks;
  for (std::size_t i = 0; i < c.obstacles.size(); ++i) {
    SCOPED_TRACE(i);
    const course::CourseBox& b = c.obstacles[i];
    const SceneObject* o = built.root->find("damage[" + std::to_string(i) + "]");
    ASSERT_NE(o, nullptr);
    EXPECT_NEAR(glm::length(o->position() - b.center), 0, 1e-4f);
    // Here the collider's own size holds the box, unlike the rocks, where the object's scale does.
    EXPECT_EQ(o->get<platform::BoxCollider>()->size(), b.size);
    const auto* drawn = o->get<platform::MeshRenderer>();
    ASSERT_NE(drawn, nullptr);
    ASSERT_EQ(drawn->mesh, platform::MeshKind::Custom);
    const platform::MeshData& m = *drawn->shape;
    EXPECT_LE(m.boundsMax.y, b.size.y * 0.5f + 1e-4f);
    // Together with the line above this ties the drawn top to the solid one: for a box 1 high, the
    // mesh must end between 0.3 and 0.5 above its centre.
    EXPECT_GT(m.boundsMax.y, b.size.y * 0.3f);
    EXPECT_LE(std::max(m.boundsMax.x, -m.boundsMin.x), b.size.x * 0.5f + 0.02f);
    EXPECT_LE(std::max(m.boundsMax.z, -m.boundsMin.z), b.size.z * 0.5f + 0.02f);
    // Raw pointers kept only to compare identity; the renderers in the built scene go on holding
    // the shapes.
    looks.push_back(drawn->shape.get());
  }
  // Barriers, crates and logs in turn; the same look and size, one shape.
  EXPECT_NE(looks[0], looks[1]);
  EXPECT_NE(looks[1], looks[2]);
  EXPECT_NE(looks[0], looks[2]);
  // Looks repeat every three obstacles, so the fourth shares the first one's shape, but only when
  // their boxes also have the same size.
  if (looks.size() > 3 && c.obstacles[3].size == c.obstacles[0].size) {
    EXPECT_EQ(looks[3], looks[0]);
  }
  // Hundreds of props, drawn from a dozen shapes (one draw each).
  std::set<const void*> shapes;
  int props = 0;
  // A std::function, because the lambda calls itself by name to descend through the children.
  std::function<void(const SceneObject&)> walk = [&](const SceneObject& o) {
    if (const auto* r = o.get<platform::MeshRenderer>(); r && r->mesh == platform::MeshKind::Custom)
      shapes.insert(r->shape.get()), ++props;
    for (const auto& child : o.children()) walk(*child);
  };
  walk(*built.root->find("Props"));
  EXPECT_GT(props, 100);
  EXPECT_LE(shapes.size(), 12u);
}

TEST(CourseScene, AVehicleOnTheFirstStartSettlesAndDrivesStraightDownTheRoad) {
  testsupport::EngineRig rig(1);
  rig.frameDt = 0.02f;
  rig.engine.setFixedDeltaTime(0.02f);
  // The level must be chosen before the scene is loaded, since the course is built for the number
  // found in the settings.
  rig.settings.setInt(keys::LevelNumber, 1);
  content::registerScenes(rig.engine);
  ASSERT_TRUE(rig.engine.loadSceneNow(scenes::Course));
  SceneObject* truck = rig.engine.findObjects("Truck[0]").at(0);
  const CourseRoute& route = *rig.engine.findObjects("Course").at(0)->get<CourseRoute>();
  const Course& c = route.course();
  // The height above the ground that the first vehicle's tuning predicts for it at rest, used both
  // after settling and after the drive.
  const float offset = restingGroundOffset(vehicleTunings()[0]);

  rig.simulate(2.0);
  auto* body = truck->get<platform::RigidBody>();
  const Vec3 rest = truck->position();
  EXPECT_LT(glm::length(body->linearVelocity()), 0.2f) << "settled";
  EXPECT_NEAR(rest.y - c.terrain.heightAt(rest.x, rest.z), offset, 0.15f) << "on its wheels, on the ground";

  // Posted once as pressed and never released, so the throttle stays down for the whole drive.
  rig.engine.input().postKey(platform::Key::W, true);
  float worstOffset = 0;
  bool inBounds = false;
  // Tracks the worst case during the drive and not just at its end. The nearest route sample is
  // found by brute force, then the offset is measured along that sample's side vector, so progress
  // along the road does not count.
  rig.simulate(4.0, [&] {
    const Vec3 p = truck->position();
    const course::RouteSample* best = &c.route.front();
    for (const auto& s : c.route)
      if (glm::length(s.position - p) < glm::length(best->position - p)) best = &s;
    worstOffset =
        std::max(worstOffset, std::abs(glm::dot(p - best->position, Vec3(best->tangent.z, 0, -best->tangent.x))));
    // Latches: touching a bounds box once keeps the flag set, even if the truck is back on the
    // road at the end.
    for (const course::CourseBox& b : c.bounds) inBounds = inBounds || b.contains(p);
  });
  const Vec3 end = truck->position();
  // Distance gained along the route's first direction, so sliding sideways or rolling backwards
  // cannot pass for driving.
  EXPECT_GT(glm::dot(end - rest, route.samples().front().tangent), 20) << "drove on down the route";
  // On the first level the road is 14 wide, so the truck's centre must stay within 6 of the
  // centreline.
  EXPECT_LT(worstOffset, c.params.width * 0.5f - 1) << "on the road";
  EXPECT_FALSE(inBounds);
  EXPECT_NEAR(end.y - c.terrain.heightAt(end.x, end.z), offset, 0.3f);
  EXPECT_TRUE(rig.errors().empty());
}

}  // namespace

}  // namespace coursebuildertest
