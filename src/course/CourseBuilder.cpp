/*
 * Turns a course's data into scene objects under one root: the ground with its collider and ponds,
 * then the props, then gates, obstacles, bounds and the start line. The course's world coordinates
 * are used unchanged as positions local to that root. The colour pass and the ground-texture pass
 * walk the same height grid and share the falloffs for track and mud, so both agree on where the
 * road lies. Variation is looked up from the course's seed and an index or grid position. The
 * loader builds once, on first being enabled, and the root keeps a component that shares ownership
 * of the course.
 */
#include "course/CourseBuilder.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "course/PropMeshes.h"
#include "course/Random.h"
#include "platform/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/HeightfieldCollider.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "state/Keys.h"

namespace course {

using platform::Material;
using platform::MeshRenderer;
using platform::SceneObject;

namespace {

constexpr float kToDegrees = 57.29577951f;

// Clamps t, so callers may pass shares outside 0 to 1 and still get a colour between a and b.
Vec3 mix(const Vec3& a, const Vec3& b, float t) {
  return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

// Needs e0 and e1 to differ, since their difference is the divisor. With edges 0.35 and 0.6, x =
// 0.5 gives t = 0.6 and a result of 0.36 * 1.8 = 0.648.
float smoothstep(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// [0, 1) per grid sample, in blobs `size` samples across.
float blob(int c, int r, int size, std::uint64_t seed) {
  const float fx = static_cast<float>(c) / static_cast<float>(size),
              fz = static_cast<float>(r) / static_cast<float>(size);
  // The integer division picks the lattice cell and the remainder becomes the blend weight: c = 18
  // with size 12 lies in cell 1 at tx = 0.5. This relies on c and r not being negative, as
  // division rounds towards zero.
  const int ix = c / size, iz = r / size;
  const float tx = fx - static_cast<float>(ix), tz = fz - static_cast<float>(iz);
  const auto v = [&](int x, int z) { return static_cast<float>(latticeValue(x, z, seed)); };
  // Bilinear blend of the cell's four corners. Neighbouring cells share corners, so the value runs
  // on without a jump from one blob to the next.
  const float top = v(ix, iz) + (v(ix + 1, iz) - v(ix, iz)) * tx;
  const float bottom = v(ix, iz + 1) + (v(ix + 1, iz + 1) - v(ix, iz + 1)) * tx;
  return top + (bottom - top) * tz;
}

// The palettes below are filled by position, so the order of these fields is part of their
// meaning.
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
    // Shares its branch with the default, so any other scenery value still gets a complete
    // palette.
    case Scenery::Meadow:
    default:
      return {{0.38f, 0.54f, 0.23f}, {0.58f, 0.58f, 0.32f}, {0.52f, 0.41f, 0.29f}, {0.50f, 0.49f, 0.46f},
              {0.58f, 0.48f, 0.36f}, {0.30f, 0.22f, 0.15f}, {0.28f, 0.32f, 0.20f}};
  }
}

// How much of the ground `d` metres from the centreline is worn track, and
// how much at `e` metres from a mud patch's centre is mud.
float trackShare(float d, float half) {
  // The edge is soft and reaches past the road: with half = 3 the share is 1 up to 2.2 m from the
  // centreline, about 0.77 at 3 m and 0 from 4.8 m. terrainGround's reach depends on the 1.8.
  return 1 - smoothstep(half - 0.8f, half + 1.8f, d);
}
float mudShare(const Patch& patch, float e) {
  // A patch of radius 4 is full mud out to 2.4 m, half at 3.2 m and none from 4 m.
  return 1 - smoothstep(patch.radius * 0.6f, patch.radius, e);
}

// The ground's colour at every sample: grass in patches, dirt and rock on
// slopes, the worn track along the route, mud darker, wet earth round ponds.
std::vector<Vec3> terrainColors(const Course& course) {
  // The layers are blended in order, each over the result so far: grass, dirt, rock, track, then
  // patches. Moving one changes what covers what; the track, for instance, hides rock on a steep
  // road. roadDistance must hold one entry per height.
  const Terrain& t = course.terrain;
  const Palette p = paletteFor(course.params.scenery);
  const float half = course.params.width * 0.5f;
  std::vector<Vec3> out(t.heights.size());
  const std::uint64_t seed = course.params.seed;
  for (int r = 0; r < t.rows; ++r)
    for (int c = 0; c < t.columns; ++c) {
      const std::size_t k = static_cast<std::size_t>(r * t.columns + c);
      // Rise over run between the neighbours on either side, so slope is a gradient and 1 means 45
      // degrees. The clamped indices keep the lookups inside the grid at its border.
      const float dx = (t.at(std::min(c + 1, t.columns - 1), r) - t.at(std::max(c - 1, 0), r)) / (2 * t.cellSize);
      const float dz = (t.at(c, std::min(r + 1, t.rows - 1)) - t.at(c, std::max(r - 1, 0))) / (2 * t.cellSize);
      const float slope = std::sqrt(dx * dx + dz * dz);
      // The stretch and offset let mix's clamp form plain areas: a blob value under about 0.19 is
      // pure grass, one above about 0.96 pure dry grass.
      Vec3 col = mix(p.grass, p.dryGrass, blob(c, r, 12, seed) * 1.3f - 0.25f);
      col = mix(col, p.dirt, smoothstep(0.35f, 0.6f, slope));
      col = mix(col, p.rock, smoothstep(0.65f, 0.95f, slope));
      const float d = t.roadDistance[k];
      // The seed is shifted by one here and by two for the final speckle, so the three patterns do
      // not follow one another.
      const Vec3 worn = p.track * (0.9f + 0.2f * blob(c, r, 3, seed + 1));
      col = mix(col, worn, trackShare(d, half));
      const Vec3 world = t.origin + Vec3(static_cast<float>(c) * t.cellSize, 0, static_cast<float>(r) * t.cellSize);
      for (const Patch& patch : course.patches) {
        const float e = glm::length(glm::vec2(world.x - patch.center.x, world.z - patch.center.z));
        if (patch.kind == PatchKind::Mud)
          col = mix(col, p.mud, mudShare(patch, e));
        else
          col = mix(col, p.wetEdge, 1 - smoothstep(patch.radius, patch.radius * 1.5f, e));
      }
      // A last brightness change of up to 6 % either way, drawn separately for each sample, breaks
      // up even areas.
      out[k] = col * (0.94f + 0.12f * static_cast<float>(latticeValue(c, r, seed + 2)));
    }
  return out;
}

// What the ground is made of at every sample, for its texture (see
// HeightGrid::ground): metres across the road and along it from the nearest
// route sample, the track's and the mud's share. Samples farther than the
// track's edge plus a few cells from every part of the route keep their
// along at 0 (no triangle with any track on it reaches them).
std::vector<glm::vec4> terrainGround(const Course& course) {
  const Terrain& t = course.terrain;
  const float half = course.params.width * 0.5f;
  // With a road 6 m wide and 2 m cells, reach is 9 m and each route sample visits 5 cells to every
  // side of its own.
  const float reach = half + 6;  // m: past the track's edge (half + 1.8) and a cell's diagonal
  // Samples that no route sample claims keep x = reach, which reads as well off the track, rather
  // than 0, which would read as the centreline.
  std::vector<glm::vec4> out(t.heights.size(), glm::vec4(reach, 0, 0, 0));
  std::vector<float> nearest(t.heights.size(), reach * reach);
  const int cells = static_cast<int>(std::ceil(reach / t.cellSize));
  for (std::size_t i = 0; i < course.route.size(); ++i) {
    const RouteSample& s = course.route[i];
    // The horizontal normal of the tangent: travelling along +z it points to +x, so x in the
    // result is signed and tells one side of the road from the other.
    const Vec3 side(s.tangent.z, 0, -s.tangent.x);
    // The route's samples are a metre apart: each one claims the slab of
    // ground a little over half a metre either side of it.
    const float slab = i == 0 || i + 1 == course.route.size() ? reach : 0.75f;
    // The grid sample nearest to the route point; the loops below clamp the square around it to
    // the grid, so a route close to the border is fine.
    const int c0 = static_cast<int>(std::lround((s.position.x - t.origin.x) / t.cellSize));
    const int r0 = static_cast<int>(std::lround((s.position.z - t.origin.z) / t.cellSize));
    for (int r = std::max(r0 - cells, 0); r <= std::min(r0 + cells, t.rows - 1); ++r)
      for (int c = std::max(c0 - cells, 0); c <= std::min(c0 + cells, t.columns - 1); ++c) {
        const Vec3 at = t.origin + Vec3(static_cast<float>(c) * t.cellSize, 0, static_cast<float>(r) * t.cellSize);
        const Vec3 rel(at.x - s.position.x, 0, at.z - s.position.z);
        const float along = glm::dot(rel, s.tangent);
        const float d2 = glm::dot(rel, rel);
        const auto k = static_cast<std::size_t>(r * t.columns + c);
        // Among the slabs that cover a grid sample the closest route sample wins, whatever the
        // visiting order; on a tie the earlier one stays. Slabs of 0.75 m overlap at 1 m spacing,
        // which helps on the outside of a bend, where the lines across the road fan apart. The
        // first and last samples use the full reach, so the ground before the start and beyond the
        // end is claimed too.
        if (std::abs(along) > slab || d2 >= nearest[k]) continue;
        nearest[k] = d2;
        out[k].x = glm::dot(rel, side);
        // Adding the offset along the tangent makes this change smoothly between route samples
        // instead of in steps of a metre.
        out[k].y = s.station + along;
      }
  }
  for (int r = 0; r < t.rows; ++r)
    for (int c = 0; c < t.columns; ++c) {
      const auto k = static_cast<std::size_t>(r * t.columns + c);
      const Vec3 world = t.origin + Vec3(static_cast<float>(c) * t.cellSize, 0, static_cast<float>(r) * t.cellSize);
      out[k].z = trackShare(t.roadDistance[k], half);
      // Takes the strongest patch rather than the sum, so overlapping mud stays within 0 to 1.
      float mud = 0;
      for (const Patch& patch : course.patches)
        if (patch.kind == PatchKind::Mud)
          mud = std::max(mud,
                         mudShare(patch, glm::length(glm::vec2(world.x - patch.center.x, world.z - patch.center.z))));
      out[k].w = mud;
    }
  return out;
}

// The object is placed and turned but not scaled. Callers pass the box's size to the collider, and
// children can be laid out in metres from the box's centre.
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
  // Only draws: no collider is added. The scale also applies to anything parented to this object.
  SceneObject& o = parent.createChild(name);
  o.setLocalPosition(at);
  o.setLocalScale(size);
  o.add<MeshRenderer>().box(Vec3(1)).withMaterial(Material::colored(color));
  return o;
}

// The parent stands at the grid's first sample, where the collider goes, while the drawn mesh
// hangs on a child moved to the grid's middle. N samples span N - 1 cells: 101 columns of 2 m are
// 200 m wide, so the child sits at x = 100. Both take the same heights, which keeps what is seen
// and what is driven on together.
void buildTerrain(SceneObject& root, const Course& course) {
  const Terrain& t = course.terrain;
  SceneObject& terrain = root.createChild("Terrain");
  terrain.setLocalPosition(t.origin);
  terrain.add<platform::HeightfieldCollider>(t.columns, t.rows, t.cellSize, t.heights).setFriction(0.9f);
  auto grid = std::make_shared<platform::HeightGrid>();
  grid->columns = t.columns;
  grid->rows = t.rows;
  grid->cellSize = t.cellSize;
  grid->heights = t.heights;
  grid->colors = terrainColors(course);
  grid->ground = terrainGround(course);
  // The attempt goes into the high bits, so two attempts of one seed get different texture seeds;
  // attempt 0 leaves the seed as it is.
  grid->textureSeed = course.params.seed ^ (static_cast<std::uint64_t>(course.attempt) << 40);
  SceneObject& look = terrain.createChild("TerrainMesh");
  look.setLocalPosition(
      {0.5f * static_cast<float>(t.columns - 1) * t.cellSize, 0, 0.5f * static_cast<float>(t.rows - 1) * t.cellSize});
  look.add<MeshRenderer>().heightfield(grid);
  for (std::size_t i = 0; i < course.patches.size(); ++i) {
    const Patch& p = course.patches[i];
    // Mud gets no object and shows only through the colours and ground shares above. The name
    // keeps the index in the patch list, so water numbers can have gaps: mud followed by water
    // yields only Water[1].
    if (p.kind != PatchKind::Water) continue;
    SceneObject& water = root.createChild("Water[" + std::to_string(i) + "]");
    water.setLocalPosition(p.center);
    water.setLocalScale({p.radius * 1.45f, 1, p.radius * 1.45f});
    water.add<MeshRenderer>().cylinder(1, 0.04f).withMaterial(Material::colored({0.36f, 0.45f, 0.52f, 1}));
  }
}

// The shapes one course's props share (each drawn in one call): a few
// rocks, conifer and broadleaf crowns, the trunk.
struct PropShapes {
  std::vector<std::shared_ptr<const platform::MeshData>> rocks, conifers, broadleaves;
  std::shared_ptr<const platform::MeshData> trunk;
};

// Makes six rocks and two crowns of each sort, which buildProps hands out by prop index. Both
// crown sorts use the same seeds and differ by the flag alone.
PropShapes propShapes(const Course& course) {
  const Vec3 moss = course.params.scenery == Scenery::Forest   ? Vec3(0.52f, 0.66f, 0.34f)
                    : course.params.scenery == Scenery::Meadow ? Vec3(0.66f, 0.72f, 0.44f)
                                                               : Vec3(1.05f, 1.0f, 0.9f);
  PropShapes out;
  const std::uint64_t seed = course.params.seed;
  for (std::uint64_t k = 0; k < 6; ++k)
    out.rocks.push_back(std::make_shared<const platform::MeshData>(rockMesh(seed + k * 7919, moss)));
  for (std::uint64_t k = 0; k < 2; ++k) {
    out.conifers.push_back(std::make_shared<const platform::MeshData>(crownMesh(true, seed + k * 104729)));
    out.broadleaves.push_back(std::make_shared<const platform::MeshData>(crownMesh(false, seed + k * 104729)));
  }
  out.trunk = std::make_shared<const platform::MeshData>(trunkMesh());
  return out;
}

// How far (in the rock's own units, a fraction of its height) the drawn
// rock's foot must reach below its box so that, tilted on a slope, it meets
// the ground all round instead of floating over the lower side.
float rockFoot(const SceneObject& root, const SceneObject& rock, const Terrain& t, float height) {
  // Takes the rock's unit coordinates to the root's space, in which the terrain's heights are
  // given, so the result holds even if the root itself is moved. The rock must already have its
  // position, rotation and scale.
  const platform::Mat4 toCourse = root.worldToLocal() * rock.localToWorld();
  float gap = 0;
  // Tests twelve points on the rim of the box's underside and keeps the largest height above the
  // ground; points already buried count as no gap.
  for (int k = 0; k < 12; ++k) {
    const float a = 6.2831853f * static_cast<float>(k) / 12;
    const Vec3 p(toCourse * glm::vec4(0.5f * std::cos(a), -0.5f, 0.5f * std::sin(a), 1));
    gap = std::max(gap, p.y - t.heightAt(p.x, p.z));
  }
  // Adds 0.1 m to sink the foot in, then converts to rock units: a gap of 0.3 m under a rock 0.8 m
  // high gives 0.4 / 0.8 = 0.5. The cap limits the stretch on very steep ground, and height must
  // not be 0.
  return gap > 0 ? std::min((gap + 0.1f) / height, 8.0f) : 0.0f;
}

void buildProps(SceneObject& root, const Course& course) {
  SceneObject& props = root.createChild("Props");
  const bool dry = course.params.scenery == Scenery::Rocky;
  const float coniferShare = course.params.scenery == Scenery::Forest   ? 0.75f
                             : course.params.scenery == Scenery::Meadow ? 0.2f
                                                                        : 0.4f;
  const PropShapes shapes = propShapes(course);
  const std::uint64_t seed = course.params.seed;
  int rocks = 0, trees = 0, posts = 0;
  for (const Prop& p : course.props) {
    switch (p.kind) {
      case PropKind::Rock: {
        const int index = rocks++;
        SceneObject& rock = props.createChild("Rock[" + std::to_string(index) + "]");
        rock.setLocalPosition(p.base + Vec3(0, p.size.y * 0.5f, 0));
        rock.setLocalEulerAngles({p.tilt * kToDegrees, p.yaw * kToDegrees, p.tilt * 0.6f * kToDegrees});
        rock.setLocalScale(p.size);
        rock.add<platform::BoxCollider>(Vec3(1));
        // The drawn rock fills the collider's box, its foot carried on down
        // to the ground where the ground falls away beneath it.
        const float shade = 0.85f + 0.3f * static_cast<float>(latticeValue(rocks, 7, seed));
        const float foot = rockFoot(root, rock, course.terrain, p.size.y);
        // The stretch goes on a child, so the collider on the rock itself keeps its box.
        SceneObject& look = rock.createChild("Look");
        // Stretching by foot and lowering by half of it leaves the top in place: with foot = 0.5,
        // a shape from -0.5 to 0.5 becomes 1.5 high, centred at -0.25, and runs from -1 to 0.5.
        look.setLocalPosition({0, -foot * 0.5f, 0});
        look.setLocalScale({1, 1 + foot, 1});
        look.add<MeshRenderer>()
            .custom(shapes.rocks[static_cast<std::size_t>(index) % shapes.rocks.size()])
            .withMaterial(Material::colored(glm::vec4(Vec3(0.56f, 0.54f, 0.51f) * shade, 1)));
        break;
      }
      case PropKind::Tree: {
        const int index = trees++;
        SceneObject& tree = props.createChild("Tree[" + std::to_string(index) + "]");
        tree.setLocalPosition(p.base);
        tree.setLocalEulerAngles({0, p.yaw * kToDegrees, 0});
        // The tree object stays unscaled so that trunk and crown can be sized apart. A trunk of 3
        // and a crown of 2 put the crown's centre at 4.6. Only the trunk gets a collider.
        const float trunk = p.size.y, crown = p.size.x;
        SceneObject& stem = tree.createChild("Trunk");
        stem.setLocalPosition({0, trunk * 0.5f, 0});
        stem.setLocalScale({0.35f, trunk, 0.35f});
        stem.add<MeshRenderer>().custom(shapes.trunk).withMaterial(Material::colored({1, 1, 1, 1}));
        stem.add<platform::BoxCollider>(Vec3(1));
        SceneObject& top = tree.createChild("Crown");
        top.setLocalPosition({0, trunk + crown * 0.8f, 0});
        top.setLocalScale({crown, crown * 1.25f, crown});
        // The draw depends on the tree's index and the seed, so a tree keeps its sort on every
        // build; in a forest about three in four are conifers if the draws are even.
        const bool conifer = static_cast<float>(latticeValue(index, 11, seed)) < coniferShare;
        const auto& kinds = conifer ? shapes.conifers : shapes.broadleaves;
        const glm::vec4 leaves = conifer ? (dry ? glm::vec4(0.30f, 0.40f, 0.22f, 1) : glm::vec4(0.15f, 0.33f, 0.17f, 1))
                                 : dry   ? glm::vec4(0.46f, 0.50f, 0.24f, 1)
                                         : glm::vec4(0.24f, 0.44f, 0.16f, 1);
        const float tint = 0.9f + 0.2f * static_cast<float>(latticeValue(index, 13, seed));
        top.add<MeshRenderer>()
            .custom(kinds[static_cast<std::size_t>(index) % kinds.size()])
            .withMaterial(Material::colored(glm::vec4(glm::vec3(leaves) * tint, 1)));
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

// Checkpoints, bounds and the finish are triggers, while obstacle colliders are not made so. Each
// kind carries its own tag, and the bounds are given nothing to draw.
void buildGates(SceneObject& root, const Course& course) {
  const float half = course.params.width * 0.5f;
  for (std::size_t i = 0; i < course.checkpoints.size(); ++i) {
    const CourseBox& b = course.checkpoints[i].box;
    SceneObject& cube = boxObject(root, "cube[" + std::to_string(i) + "]", b);
    cube.setTag(tags::cube);
    cube.add<platform::BoxCollider>(b.size).setTrigger(true);
    const float bottom = -b.size.y * 0.5f;
    for (float side : {-1.0f, 1.0f})
      unitBox(cube, side < 0 ? "PoleLeft" : "PoleRight", {side * (half + 1.2f), 0, 0}, {0.25f, b.size.y, 0.25f},
              {0.95f, 0.75f, 0.10f, 1});
    // Ends just within the poles' outer faces (half + 1.3 against half + 1.325). In a box 4 m high
    // its centre is at 1.5 and its top at 1.85, 0.15 below the box's top.
    unitBox(cube, "Banner", {0, bottom + b.size.y - 0.5f, 0}, {2 * half + 2.6f, 0.7f, 0.12f}, {0.95f, 0.75f, 0.10f, 1});
  }
  // Obstacles: barriers, crates and logs in turn, in the level's wood; the
  // obstacles of one look and size share a shape.
  const Vec3 wood = course.params.scenery == Scenery::Forest   ? Vec3(0.46f, 0.32f, 0.20f)
                    : course.params.scenery == Scenery::Meadow ? Vec3(0.62f, 0.45f, 0.28f)
                                                               : Vec3(0.70f, 0.54f, 0.36f);
  // Searched from end to end, with sizes compared exactly, so even a tiny difference in size makes
  // a new shape. The size is part of the key because it is built into the mesh; the block is not
  // scaled.
  std::vector<std::pair<std::pair<int, Vec3>, std::shared_ptr<const platform::MeshData>>> obstacleShapes;
  for (std::size_t i = 0; i < course.obstacles.size(); ++i) {
    const CourseBox& b = course.obstacles[i];
    SceneObject& block = boxObject(root, "damage[" + std::to_string(i) + "]", b);
    block.setTag(tags::damage);
    block.add<platform::BoxCollider>(b.size);
    // The remainder, 0 to 2, is cast to ObstacleLook below, so the look follows from the
    // obstacle's place in the list.
    const int look = static_cast<int>(i % 3);
    std::shared_ptr<const platform::MeshData> shape;
    for (const auto& [key, known] : obstacleShapes)
      if (key.first == look && key.second == b.size) shape = known;
    if (!shape) {
      // A little into the ground, so a cambered road shows no gap beneath.
      shape = std::make_shared<const platform::MeshData>(
          obstacleMesh(static_cast<ObstacleLook>(look), b.size, 0.15f, wood));
      obstacleShapes.push_back({{look, b.size}, shape});
    }
    block.add<MeshRenderer>().custom(shape).withMaterial(Material::colored({1, 1, 1, 1}));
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
  // Reaches the pillars' outer faces: each is centred at half + 1.6 and is 0.7 wide, so twice half
  // + 1.95.
  const float span = 2 * half + 3.9f;
  const int squares = 8;
  for (int k = 0; k < squares; ++k) {
    // Centre of square k: with half = 3 the span is 9.9, each square is 1.2375 wide and the first
    // sits at about -4.33. The two rows are 0.6 high, the upper one flush with the top of the box.
    const float x = -span * 0.5f + span * (static_cast<float>(k) + 0.5f) / squares;
    for (int row = 0; row < 2; ++row)
      unitBox(finish, "Check[" + std::to_string(k * 2 + row) + "]", {x, bottom + f.size.y - 0.3f - 0.6f * row, 0},
              {span / squares, 0.6f, 0.3f},
              (k + row) % 2 ? glm::vec4(0.1f, 0.1f, 0.1f, 1) : glm::vec4(0.95f, 0.95f, 0.95f, 1));
  }
  // The start line, painted across the road.
  // It reaches from the lowest ground across the road to just above the highest.
  const RouteSample& s = sampleAt(course.route, course.startLineStation);
  const Vec3 side(s.tangent.z, 0, -s.tangent.x);
  float lo = 1e30f, hi = -1e30f;
  // Samples nine points from one road edge to the other, since the ground may slope or bulge
  // across the line.
  for (int k = -4; k <= 4; ++k) {
    const Vec3 p = s.position + side * (half * static_cast<float>(k) / 4);
    const float h = course.terrain.heightAt(p.x, p.z);
    lo = std::min(lo, h);
    hi = std::max(hi, h);
  }
  // With lo = 1.00 and hi = 1.10 the box is 0.15 high around 1.065, so it runs from 0.99 to 1.14:
  // slightly sunk at the lowest point and 0.04 above the highest.
  const Vec3 at(s.position.x, (lo + hi) * 0.5f + 0.015f, s.position.z);
  unitBox(root, "StartLine", at, {course.params.width, hi - lo + 0.05f, 0.6f}, {0.96f, 0.96f, 0.94f, 1})
      .setLocalEulerAngles({0, std::atan2(s.tangent.x, s.tangent.z) * kToDegrees, 0});
}

}  // namespace

float CourseRoute::startYawDegrees() const {
  return course_->startYaw * kToDegrees;
}

// Returns a copy in the course's checkpoint order; the finish is not among them.
std::vector<float> CourseRoute::checkpointStations() const {
  std::vector<float> out;
  for (const Gate& g : course_->checkpoints) out.push_back(g.station);
  return out;
}

// The pointer must not be null. It is moved into the component last, because the builders before
// it still read the course through it.
void buildCourse(SceneObject& root, std::shared_ptr<const Course> course) {
  buildTerrain(root, *course);
  buildProps(root, *course);
  buildGates(root, *course);
  root.add<CourseRoute>(std::move(course));
}

// Copies the whole course, so the caller's object need not outlive the scene.
void buildCourse(SceneObject& root, const Course& course) {
  buildCourse(root, std::make_shared<const Course>(course));
}

// The flag keeps a second enabling from adding the course again. A course placed in prepared
// beforehand is used as it is and level is then not read; otherwise level must be set before this
// runs. The loader gives up its own reference when it hands the course over.
void CourseLoader::onEnable() {
  if (built_) return;
  built_ = true;
  if (!prepared) prepared = std::make_shared<const Course>(generateCourse(courseParamsFor(level)));
  buildCourse(object(), std::move(prepared));
}

OFFROAD_HANDLERS(CourseLoader, )

}  // namespace course
