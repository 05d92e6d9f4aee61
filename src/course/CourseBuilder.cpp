/*
 * Turns a finished Course into objects under one root: terrain with its colours and ponds, then
 * props, then gates, obstacles, bounds, finish and start line. CourseLoader starts this once when
 * enabled, with a course prepared beforehand or one generated from its level. The build steps only
 * read the course, and it is then handed to a CourseRoute on the root, which answers route queries
 * from it. Course angles are radians and become degrees where they reach a scene object.
 */
#include "course/CourseBuilder.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "course/Random.h"
#include "platform/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/HeightfieldCollider.h"
#include "platform/render/MeshRenderer.h"
#include "state/Keys.h"

namespace course {

using platform::Material;
using platform::MeshRenderer;
using platform::SceneObject;

namespace {

constexpr float kToDegrees = 57.29577951f;

// The weight is clamped, so callers may pass expressions that overshoot 0 to 1 and still get one
// of the two end colours.
Vec3 mix(const Vec3& a, const Vec3& b, float t) {
  return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

// Needs e0 below e1, since equal edges would divide by zero. Falling ramps are written as 1 -
// smoothstep(...).
float smoothstep(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// [0, 1) per grid sample, in blobs `size` samples across.
float blob(int c, int r, int size, std::uint64_t seed) {
  // Bilinear blend of the four lattice values around the sample. For c = 30 and size = 12, fx is
  // 2.5, so ix is 2 and tx is 0.5, halfway between lattice columns 2 and 3. Needs c and r of zero
  // or more, because integer division rounds negatives towards zero.
  const float fx = static_cast<float>(c) / static_cast<float>(size),
              fz = static_cast<float>(r) / static_cast<float>(size);
  const int ix = c / size, iz = r / size;
  const float tx = fx - static_cast<float>(ix), tz = fz - static_cast<float>(iz);
  const auto v = [&](int x, int z) { return static_cast<float>(latticeValue(x, z, seed)); };
  const float top = v(ix, iz) + (v(ix + 1, iz) - v(ix, iz)) * tx;
  const float bottom = v(ix, iz + 1) + (v(ix + 1, iz + 1) - v(ix, iz + 1)) * tx;
  return top + (bottom - top) * tz;
}

struct Palette {
  Vec3 grass, dryGrass, dirt, rock, track, mud, wetEdge;
};

Palette paletteFor(Scenery s) {
  switch (s) {
    case Scenery::Forest:
      return {{0.24f, 0.42f, 0.18f}, {0.36f, 0.46f, 0.22f}, {0.42f, 0.33f, 0.23f}, {0.42f, 0.40f, 0.37f},
              {0.50f, 0.41f, 0.31f}, {0.26f, 0.19f, 0.13f}, {0.22f, 0.24f, 0.16f}};
    case Scenery::Rocky:
      return {{0.47f, 0.48f, 0.29f}, {0.58f, 0.54f, 0.35f}, {0.60f, 0.46f, 0.33f}, {0.55f, 0.52f, 0.49f},
              {0.76f, 0.68f, 0.56f}, {0.36f, 0.27f, 0.19f}, {0.36f, 0.36f, 0.27f}};
    case Scenery::Meadow:
    default:
      return {{0.38f, 0.54f, 0.23f}, {0.58f, 0.58f, 0.32f}, {0.52f, 0.41f, 0.29f}, {0.50f, 0.49f, 0.46f},
              {0.58f, 0.48f, 0.36f}, {0.30f, 0.22f, 0.15f}, {0.28f, 0.32f, 0.20f}};
  }
}

// The ground's colour at every sample: grass in patches, dirt and rock on
// slopes, the worn track along the route, mud darker, wet earth round ponds.
std::vector<Vec3> terrainColors(const Course& course) {
  const Terrain& t = course.terrain;
  const Palette p = paletteFor(course.params.scenery);
  const float half = course.params.width * 0.5f;
  std::vector<Vec3> out(t.heights.size());
  const std::uint64_t seed = course.params.seed;
  for (int r = 0; r < t.rows; ++r)
    for (int c = 0; c < t.columns; ++c) {
      const std::size_t k = static_cast<std::size_t>(r * t.columns + c);
      // Height difference between the two neighbours, as rise over run. The min and max keep the
      // neighbour index inside the grid at its borders.
      const float dx = (t.at(std::min(c + 1, t.columns - 1), r) - t.at(std::max(c - 1, 0), r)) / (2 * t.cellSize);
      const float dz = (t.at(c, std::min(r + 1, t.rows - 1)) - t.at(c, std::max(r - 1, 0))) / (2 * t.cellSize);
      const float slope = std::sqrt(dx * dx + dz * dz);
      // Layers go on from here in order, each covering the earlier ones by its weight, so
      // reordering them changes what wins. This weight runs from -0.25 to about 1.05, leaving some
      // areas pure grass and a few fully dry.
      Vec3 col = mix(p.grass, p.dryGrass, blob(c, r, 12, seed) * 1.3f - 0.25f);
      col = mix(col, p.dirt, smoothstep(0.35f, 0.6f, slope));
      // Rock begins at a slope of 0.65, after dirt has reached full strength at 0.6, so grass
      // never blends straight into rock.
      col = mix(col, p.rock, smoothstep(0.65f, 0.95f, slope));
      const float d = t.roadDistance[k];
      const Vec3 worn = p.track * (0.9f + 0.2f * blob(c, r, 3, seed + 1));
      // With a 6 m road, half is 3: full track colour up to 2.2 m from the centreline, none from
      // 4.8 m.
      col = mix(col, worn, 1 - smoothstep(half - 0.8f, half + 1.8f, d));
      // The wheels' lines, a little darker, and the trampled verge.
      col *= 1 - 0.08f * (1 - smoothstep(0.3f, 1.4f, std::abs(d - half * 0.45f)));
      const Vec3 world = t.origin + Vec3(static_cast<float>(c) * t.cellSize, 0, static_cast<float>(r) * t.cellSize);
      for (const Patch& patch : course.patches) {
        const float e = glm::length(glm::vec2(world.x - patch.center.x, world.z - patch.center.z));
        // Mud is full strength within 60% of the radius and gone at the rim. For a radius of 4
        // that is 2.4 m and 4 m, while wet earth stays full out to 4 m and fades by 6 m.
        if (patch.kind == PatchKind::Mud)
          col = mix(col, p.mud, 1 - smoothstep(patch.radius * 0.6f, patch.radius, e));
        else
          col = mix(col, p.wetEdge, 1 - smoothstep(patch.radius, patch.radius * 1.5f, e));
      }
      out[k] = col * (0.94f + 0.12f * static_cast<float>(latticeValue(c, r, seed + 2)));
    }
  return out;
}

// The object keeps a scale of 1, so colliders take the box's real size and children such as poles
// are placed in metres, with x across the box.
SceneObject& boxObject(SceneObject& parent, const std::string& name, const CourseBox& b) {
  SceneObject& o = parent.createChild(name);
  o.setLocalPosition(b.center);
  o.setLocalEulerAngles({0, b.yaw * kToDegrees, 0});
  return o;
}

// A drawn box of unit size scaled to `size`: every such box shares one mesh,
// drawn in one call.
SceneObject& unitBox(SceneObject& parent, const std::string& name, const Vec3& at, const Vec3& size,
                     const glm::vec4& color) {
  // The size lives in the object's scale, so a collider added to the result must be a unit box, as
  // the tree trunk's is.
  SceneObject& o = parent.createChild(name);
  o.setLocalPosition(at);
  o.setLocalScale(size);
  o.add<MeshRenderer>().box(Vec3(1)).withMaterial(Material::colored(color));
  return o;
}

void buildTerrain(SceneObject& root, const Course& course) {
  const Terrain& t = course.terrain;
  SceneObject& terrain = root.createChild("Terrain");
  terrain.setLocalPosition(t.origin);
  // Collider and drawn grid take the same heights and cell size, so the visible ground matches the
  // solid one.
  terrain.add<platform::HeightfieldCollider>(t.columns, t.rows, t.cellSize, t.heights).setFriction(0.9f);
  auto grid = std::make_shared<platform::HeightGrid>();
  grid->columns = t.columns;
  grid->rows = t.rows;
  grid->cellSize = t.cellSize;
  grid->heights = t.heights;
  grid->colors = terrainColors(course);
  SceneObject& look = terrain.createChild("TerrainMesh");
  // The collider is laid out from the origin corner but the mesh is centred on its object, hence
  // the shift by half the extent: 101 columns of 2 m move it 100 m.
  look.setLocalPosition(
      {0.5f * static_cast<float>(t.columns - 1) * t.cellSize, 0, 0.5f * static_cast<float>(t.rows - 1) * t.cellSize});
  look.add<MeshRenderer>().heightfield(grid);
  // Mud exists only as terrain colour, so it gets no object. The name uses the patch index, so
  // pond numbers can have gaps.
  for (std::size_t i = 0; i < course.patches.size(); ++i) {
    const Patch& p = course.patches[i];
    if (p.kind != PatchKind::Water) continue;
    SceneObject& water = root.createChild("Water[" + std::to_string(i) + "]");
    water.setLocalPosition(p.center);
    water.setLocalScale({p.radius * 1.45f, 1, p.radius * 1.45f});
    water.add<MeshRenderer>().cylinder(1, 0.04f).withMaterial(Material::colored({0.36f, 0.45f, 0.52f, 1}));
  }
}

void buildProps(SceneObject& root, const Course& course) {
  SceneObject& props = root.createChild("Props");
  const bool dry = course.params.scenery == Scenery::Rocky;
  int rocks = 0, trees = 0, posts = 0;
  for (const Prop& p : course.props) {
    switch (p.kind) {
      case PropKind::Rock: {
        SceneObject& rock = props.createChild("Rock[" + std::to_string(rocks++) + "]");
        // The box is centred on its object, so half the height lifts it from its base point on the
        // ground.
        rock.setLocalPosition(p.base + Vec3(0, p.size.y * 0.5f, 0));
        // One tilt value leans the rock about two axes: 0.2 rad gives about 11.5 degrees about x
        // and 6.9 about z.
        rock.setLocalEulerAngles({p.tilt * kToDegrees, p.yaw * kToDegrees, p.tilt * 0.6f * kToDegrees});
        rock.setLocalScale(p.size);
        const float shade = 0.85f + 0.3f * static_cast<float>(latticeValue(rocks, 7, course.params.seed));
        rock.add<MeshRenderer>().box(Vec3(1)).withMaterial(
            Material::colored(glm::vec4(Vec3(0.50f, 0.48f, 0.45f) * shade, 1)));
        rock.add<platform::BoxCollider>(Vec3(1));
        break;
      }
      case PropKind::Tree: {
        SceneObject& tree = props.createChild("Tree[" + std::to_string(trees++) + "]");
        tree.setLocalPosition(p.base);
        tree.setLocalEulerAngles({0, p.yaw * kToDegrees, 0});
        const float trunk = p.size.y, crown = p.size.x;
        // Only the trunk gets a collider; the crown is purely visual.
        unitBox(tree, "Trunk", {0, trunk * 0.5f, 0}, {0.35f, trunk, 0.35f}, {0.36f, 0.26f, 0.17f, 1})
            .add<platform::BoxCollider>(Vec3(1));
        SceneObject& top = tree.createChild("Crown");
        // The crown overlaps the trunk so no gap shows. With a 3 m trunk and crown radius 2, its
        // centre is at 4.6 m and it reaches 2.5 m down, to 2.1 m.
        top.setLocalPosition({0, trunk + crown * 0.8f, 0});
        top.setLocalScale({crown, crown * 1.25f, crown});
        const glm::vec4 leaves = dry ? glm::vec4(0.42f, 0.46f, 0.22f, 1) : glm::vec4(0.20f, 0.38f, 0.15f, 1);
        top.add<MeshRenderer>().sphere(1).withMaterial(Material::colored(leaves));
        break;
      }
      case PropKind::Post: {
        SceneObject& post = unitBox(props, "Post[" + std::to_string(posts++) + "]",
                                    p.base + Vec3(0, p.size.y * 0.5f, 0), p.size, {0.93f, 0.93f, 0.90f, 1});
        post.setLocalEulerAngles({0, p.yaw * kToDegrees, 0});
        break;
      }
    }
  }
}

void buildGates(SceneObject& root, const Course& course) {
  const float half = course.params.width * 0.5f;
  for (std::size_t i = 0; i < course.checkpoints.size(); ++i) {
    const CourseBox& b = course.checkpoints[i].box;
    SceneObject& cube = boxObject(root, "cube[" + std::to_string(i) + "]", b);
    cube.setTag(tags::cube);
    cube.add<platform::BoxCollider>(b.size).setTrigger(true);
    // Heights are relative to the box's centre. For a 5 m box, bottom is -2.5 and the banner's
    // centre is at 2.0, half a metre below the top.
    const float bottom = -b.size.y * 0.5f;
    for (float side : {-1.0f, 1.0f})
      unitBox(cube, side < 0 ? "PoleLeft" : "PoleRight", {side * (half + 1.2f), 0, 0}, {0.25f, b.size.y, 0.25f},
              {0.95f, 0.75f, 0.10f, 1});
    unitBox(cube, "Banner", {0, bottom + b.size.y - 0.5f, 0}, {2 * half + 2.6f, 0.7f, 0.12f}, {0.95f, 0.75f, 0.10f, 1});
  }
  for (std::size_t i = 0; i < course.obstacles.size(); ++i) {
    const CourseBox& b = course.obstacles[i];
    SceneObject& block = boxObject(root, "damage[" + std::to_string(i) + "]", b);
    block.setTag(tags::damage);
    // Solid, unlike the checkpoints, bounds and finish, whose colliders are triggers.
    block.add<platform::BoxCollider>(b.size);
    block.add<MeshRenderer>().box(b.size).withMaterial(Material::colored({0.72f, 0.20f, 0.12f, 1}));
  }
  for (std::size_t i = 0; i < course.bounds.size(); ++i) {
    const CourseBox& b = course.bounds[i];
    SceneObject& wall = boxObject(root, "WorldBounds[" + std::to_string(i) + "]", b);
    wall.setTag(tags::WorldBounds);
    wall.add<platform::BoxCollider>(b.size).setTrigger(true);
  }
  // The finish: a trigger across the road and more, under a chequered arch.
  const CourseBox& f = course.finish.box;
  SceneObject& finish = boxObject(root, "Finish", f);
  finish.setTag(tags::Finish);
  finish.add<platform::BoxCollider>(f.size).setTrigger(true);
  const float bottom = -f.size.y * 0.5f;
  for (float side : {-1.0f, 1.0f})
    unitBox(finish, side < 0 ? "PillarLeft" : "PillarRight", {side * (half + 1.6f), 0, 0}, {0.7f, f.size.y, 0.7f},
            {0.85f, 0.85f, 0.85f, 1});
  // Matches the pillars' outer faces: with half = 3 they stand at 4.6 and are 0.7 wide, reaching
  // 4.95 each side, and span is 9.9.
  const float span = 2 * half + 3.9f;
  const int squares = 8;
  for (int k = 0; k < squares; ++k) {
    // Centre of square k, counted from the left end. The two rows sit 0.3 and 0.9 below the top,
    // so squares 0.6 tall meet edge to edge.
    const float x = -span * 0.5f + span * (static_cast<float>(k) + 0.5f) / squares;
    for (int row = 0; row < 2; ++row)
      unitBox(finish, "Check[" + std::to_string(k * 2 + row) + "]", {x, bottom + f.size.y - 0.3f - 0.6f * row, 0},
              {span / squares, 0.6f, 0.3f},
              (k + row) % 2 ? glm::vec4(0.1f, 0.1f, 0.1f, 1) : glm::vec4(0.95f, 0.95f, 0.95f, 1));
  }
  // The start line, painted across the road.
  // It reaches from the lowest ground across the road to just above the highest.
  const RouteSample& s = sampleAt(course.route, course.startLineStation);
  // The horizontal tangent turned a quarter turn, so it stays unit length: (0, 0, 1) gives (1, 0,
  // 0).
  const Vec3 side(s.tangent.z, 0, -s.tangent.x);
  float lo = 1e30f, hi = -1e30f;
  // Nine samples from one road edge to the other, so a banked or uneven road is covered.
  for (int k = -4; k <= 4; ++k) {
    const Vec3 p = s.position + side * (half * static_cast<float>(k) / 4);
    const float h = course.terrain.heightAt(p.x, p.z);
    lo = std::min(lo, h);
    hi = std::max(hi, h);
  }
  // The box is 0.05 taller than the height range and raised 0.015, so its top is 0.04 above the
  // highest sample and its bottom 0.01 below the lowest.
  const Vec3 at(s.position.x, (lo + hi) * 0.5f + 0.015f, s.position.z);
  unitBox(root, "StartLine", at, {course.params.width, hi - lo + 0.05f, 0.6f}, {0.96f, 0.96f, 0.94f, 1})
      .setLocalEulerAngles({0, std::atan2(s.tangent.x, s.tangent.z) * kToDegrees, 0});
}

}  // namespace

float CourseRoute::startYawDegrees() const {
  return course_->startYaw * kToDegrees;
}

// Same order as the course's checkpoints, so entry i belongs to the object named cube[i].
std::vector<float> CourseRoute::checkpointStations() const {
  std::vector<float> out;
  for (const Gate& g : course_->checkpoints) out.push_back(g.station);
  return out;
}

// Needs a non-null course. The pointer is moved away only in the last step, after the builders
// have used it.
void buildCourse(SceneObject& root, std::shared_ptr<const Course> course) {
  buildTerrain(root, *course);
  buildProps(root, *course);
  buildGates(root, *course);
  root.add<CourseRoute>(std::move(course));
}

// Copies the course, so the caller's object need not outlive the scene.
void buildCourse(SceneObject& root, const Course& course) {
  buildCourse(root, std::make_shared<const Course>(course));
}

// Being enabled again does nothing, so the course is not built twice. A course already in prepared
// takes precedence over level, and the move leaves prepared empty, with CourseRoute holding the
// course from then on.
void CourseLoader::onEnable() {
  if (built_) return;
  built_ = true;
  if (!prepared) prepared = std::make_shared<const Course>(generateCourse(courseParamsFor(level)));
  buildCourse(object(), std::move(prepared));
}

OFFROAD_HANDLERS(CourseLoader, )

}  // namespace course
