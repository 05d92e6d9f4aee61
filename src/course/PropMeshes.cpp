/*
 * Builds the triangle meshes of the course's rocks, tree trunks, tree crowns and obstacles, shaded
 * with flat facets. Each public function fills a Shape of its own and returns the result of
 * finish(), which has to come after the last facet. All geometry goes through Shape::facet, which
 * orients a normal by a point inside the body: boxes and logs are cut into facets directly, while
 * rocks and round crowns are laid out as rows of points that skinRows joins. Rocks, trunks and
 * crowns have fixed proportions, whereas obstacles are built to the size given.
 */
#include "course/PropMeshes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "course/Random.h"

namespace course {

using platform::MeshData;
using platform::MeshVertex;

namespace {

// The props' mesh builder, with flat facets, boxes and logs.
class Shape : public platform::MeshBuilder {
 public:
  // A flat facet of its own: one normal, the one facing away from `inside`.
  void facet(Vec3 a, Vec3 b, Vec3 c, Vec3 inside, Vec3 color) {
    Vec3 n = glm::cross(b - a, c - a);
    const float length = glm::length(n);
    // Corners that coincide or lie on one line give a cross product near zero, and dividing by its
    // length would spoil the normal, so such a facet is dropped.
    if (length < 1e-9f) return;
    n /= length;
    // The facet's centre minus `inside` points outwards, so a negative dot means the normal points
    // in and is turned round. Only the normal changes; the corners keep the order they were passed
    // in.
    if (glm::dot(n, (a + b + c) / 3.0f - inside) < 0) n = -n;
    triangle(vertex(a, n, color), vertex(b, n, color), vertex(c, n, color));
  }
  // An axis-aligned box from `lo` to `hi`, one colour.
  void box(Vec3 lo, Vec3 hi, Vec3 color) {
    // The centre serves as the inside point of all six faces, so each row of `faces` only has to
    // run round its face, in either direction. The two facets of a face share the diagonal from
    // its first to its third corner.
    const Vec3 c = (lo + hi) * 0.5f;
    const Vec3 corner[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                            {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    const int faces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7}, {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
    for (const auto& f : faces) {
      facet(corner[f[0]], corner[f[1]], corner[f[2]], c, color);
      facet(corner[f[0]], corner[f[2]], corner[f[3]], c, color);
    }
  }
  // A prism of `sides` along x from x0 to x1 at (y, z), radius r; its sides
  // in `bark`, its two ends in `cut` with a ring of `ring` round them.
  void log(float x0, float x1, float y, float z, float r, int sides, Vec3 bark, Vec3 cut, Vec3 ring) {
    const Vec3 axisMid((x0 + x1) * 0.5f, y, z);
    // Takes i + 1 up to `sides` without wrapping, since the angle has then gone a full turn and
    // meets the first corner again.
    auto at = [&](float x, int i, float radius) {
      const float a = 2 * platform::kPi * static_cast<float>(i) / static_cast<float>(sides) + 0.3f;
      return Vec3(x, y + radius * std::cos(a), z + radius * std::sin(a));
    };
    for (int i = 0; i < sides; ++i) {
      const Vec3 shade = bark * (0.85f + 0.3f * static_cast<float>(i % 3) / 2.0f);
      facet(at(x0, i, r), at(x1, i, r), at(x1, i + 1, r), axisMid, shade);
      facet(at(x0, i, r), at(x1, i + 1, r), at(x0, i + 1, r), axisMid, shade);
      // Each end is built slice by slice: two facets for the rim between 0.7 r and r, then one
      // from there to the axis. The middle of the log is the inside point, so the normals face
      // outwards at both ends.
      for (float x : {x0, x1}) {
        const Vec3 inside(axisMid.x, y, z);
        facet(at(x, i, r), at(x, i + 1, r), at(x, i + 1, r * 0.7f), inside, ring);
        facet(at(x, i, r), at(x, i + 1, r * 0.7f), at(x, i, r * 0.7f), inside, ring);
        facet(Vec3(x, y, z), at(x, i, r * 0.7f), at(x, i + 1, r * 0.7f), inside, cut);
      }
    }
  }
};

// The two integers are the key of a draw. Callers add offsets such as 20, 30 or 50 to the slice
// number so that one point's angle, radius and height are drawn with different keys.
float unitOf(std::uint64_t seed, int a, int b) {
  return static_cast<float>(latticeValue(a, b, seed));
}

// A lumpy ring-and-pole body: `rings` rows of `slices` points from the top
// pole to the bottom, each point pushed in or out a little by the seed.
// rows[0] is the top pole, rows.back() the bottom (or the foot's ring).
using Rows = std::vector<std::vector<Vec3>>;

// Joins each row to the next. A row is either a single pole or a ring, and no row may be empty
// beside a filled one, because the index is taken modulo its size. Two rings of 7 give 14 facets;
// a pole and a ring of 7 give 7, as the triangle with both its upper or both its lower corners on
// the pole is left out. `color` receives the upper row's index, the slice and the facet's centre.
void skinRows(Shape& s, const Rows& rows, Vec3 inside, auto color) {
  for (std::size_t r = 0; r + 1 < rows.size(); ++r) {
    const auto& a = rows[r];
    const auto& b = rows[r + 1];
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t j = (i + 1) % n;
      const Vec3 a0 = a[i % a.size()], a1 = a[j % a.size()], b0 = b[i % b.size()], b1 = b[j % b.size()];
      if (a.size() > 1) s.facet(a0, b0, a1, inside, color(r, i, (a0 + b0 + a1) / 3.0f));
      if (b.size() > 1) s.facet(a1, b0, b1, inside, color(r, i, (a1 + b0 + b1) / 3.0f));
    }
  }
}

}  // namespace

MeshData rockMesh(std::uint64_t seed, Vec3 moss) {
  Shape s;
  const int slices = 7;
  // Rows from the top down: a flattened top, a wide middle, a wider foot.
  const float heights[] = {0.5f, 0.38f, 0.05f, -0.32f, -0.5f};
  // Indexed by row like `heights`; the first entry is not read, because row 0 is a single point.
  const float widths[] = {0.0f, 0.3f, 0.47f, 0.5f, 0.48f};
  Rows rows;
  float lo = 1e30f, hi = -1e30f;
  for (int r = 0; r < 5; ++r) {
    std::vector<Vec3> row;
    if (r == 0) {
      row.push_back({0.08f * (unitOf(seed, 0, 0) - 0.5f), heights[0], 0.08f * (unitOf(seed, 0, 1) - 0.5f)});
    } else {
      for (int i = 0; i < slices; ++i) {
        // The jitter is at most 0.4 of a slice for draws from 0 to 1, so neighbouring points
        // cannot swap places and fold the ring over itself.
        const float a = 2 * platform::kPi * (static_cast<float>(i) + 0.4f * unitOf(seed, r, i + 50)) / slices;
        const float w = widths[r] * (0.72f + 0.38f * unitOf(seed, r, i));
        // The foot's row gets no jitter: it stays flat at -0.5, level with the centre point that
        // closes the base.
        const float y = heights[r] + (r < 4 ? 0.12f * (unitOf(seed, r, i + 20) - 0.5f) : 0.0f);
        row.push_back({w * std::cos(a), y, w * std::sin(a)});
      }
    }
    for (const Vec3& p : row) lo = std::min(lo, p.x), hi = std::max(hi, p.x);
    rows.push_back(std::move(row));
  }
  // Fill x and z to the box, as the collider has it.
  float loZ = 1e30f, hiZ = -1e30f;
  for (const auto& row : rows)
    for (const Vec3& p : row) loZ = std::min(loZ, p.z), hiZ = std::max(hiZ, p.z);
  // Stretching comes before skinning, so that normals and colours are worked out from the final
  // positions. With x from -0.5 to 0.4 the middle is -0.05 and the span 0.9, so the ends land on
  // -0.5 and 0.5.
  for (auto& row : rows)
    for (Vec3& p : row) {
      p.x = (p.x - (lo + hi) * 0.5f) / (hi - lo);
      p.z = (p.z - (loZ + hiZ) * 0.5f) / (hiZ - loZ);
    }
  const Vec3 grey(1.0f);
  auto color = [&](std::size_t, std::size_t i, Vec3 at) {
    const float shade = 0.82f + 0.3f * unitOf(seed, static_cast<int>(i), static_cast<int>(at.y * 100) + 90);
    // Moss starts at y = -0.1 and is strongest from 0.4 up; squaring keeps it faint on the flanks.
    // At y = 0.15 `top` is 0.5 and the moss weighs 0.55 * 0.25, about 0.14. Below -0.2 `low`
    // darkens the stone, by a quarter at the foot.
    const float top = std::clamp((at.y + 0.1f) / 0.5f, 0.0f, 1.0f);
    const float low = std::clamp((-0.2f - at.y) / 0.3f, 0.0f, 1.0f);
    Vec3 c = grey * shade * (1.0f - 0.25f * low);
    return glm::mix(c, moss * shade, 0.55f * top * top);
  };
  skinRows(s, rows, Vec3(0, 0, 0), color);
  // The base, closing the foot's ring from below.
  std::vector<Vec3> bottom{Vec3(0, -0.5f, 0)};
  Rows close{rows.back(), bottom};
  skinRows(s, close, Vec3(0, 0, 0), [&](std::size_t, std::size_t, Vec3) { return grey * 0.5f; });
  return s.finish();
}

MeshData trunkMesh() {
  Shape s;
  const int sides = 6;
  const Vec3 bark(0.42f, 0.30f, 0.20f);
  for (int i = 0; i < sides; ++i) {
    const float a0 = 2 * platform::kPi * static_cast<float>(i) / sides,
                a1 = 2 * platform::kPi * static_cast<float>(i + 1) / sides;
    auto at = [](float a, float r, float y) { return Vec3(r * std::cos(a), y, r * std::sin(a)); };
    // Light and dark sides alternate all the way round only while `sides` is even.
    const Vec3 shade = bark * (0.8f + 0.2f * static_cast<float>(i % 2));
    // The trunk tapers from radius 0.5 to 0.28 and reaches 0.12 below -0.5. The top is capped but
    // the lower end stays open.
    const Vec3 b0 = at(a0, 0.5f, -0.62f), b1 = at(a1, 0.5f, -0.62f), t0 = at(a0, 0.28f, 0.5f), t1 = at(a1, 0.28f, 0.5f);
    s.facet(b0, b1, t1, Vec3(0), shade);
    s.facet(b0, t1, t0, Vec3(0), shade);
    s.facet(t0, t1, Vec3(0, 0.5f, 0), Vec3(0), bark * 0.7f);
  }
  return s.finish();
}

MeshData crownMesh(bool conifer, std::uint64_t seed) {
  Shape s;
  if (conifer) {
    // Three cones, each rim drooping a little, unevenly.
    const struct {
      float base, apex, radius;
    } tiers[] = {{-0.85f, 0.3f, 1.0f}, {-0.3f, 0.75f, 0.78f}, {0.2f, 1.15f, 0.52f}};
    const int sides = 8;
    int t = 0;
    for (const auto& tier : tiers) {
      const Vec3 apex(0.05f * (unitOf(seed, t, 99) - 0.5f), tier.apex, 0.05f * (unitOf(seed, t, 98) - 0.5f));
      std::vector<Vec3> rim;
      for (int i = 0; i < sides; ++i) {
        // Each tier is turned half a slice against the one below, so their rim points do not line
        // up.
        const float a = 2 * platform::kPi * (static_cast<float>(i) + 0.5f * static_cast<float>(t)) / sides;
        const float r = tier.radius * (0.86f + 0.14f * unitOf(seed, t, i));
        rim.push_back({r * std::cos(a), tier.base + 0.1f * (unitOf(seed, t, i + 30) - 0.5f), r * std::sin(a)});
      }
      const Vec3 inside(0, tier.base + (tier.apex - tier.base) * 0.3f, 0);
      const Vec3 under(0, tier.base + 0.2f, 0);
      for (int i = 0; i < sides; ++i) {
        const Vec3 a = rim[static_cast<std::size_t>(i)], b = rim[static_cast<std::size_t>((i + 1) % sides)];
        const float light = 0.85f + 0.12f * static_cast<float>(t) + 0.12f * unitOf(seed, t, i + 60);
        s.facet(apex, a, b, inside, Vec3(light));
        // The underside is a shallow cone whose tip is 0.12 above the tier's base. `under` lies
        // higher still, which makes these normals face down.
        s.facet(Vec3(0, tier.base + 0.12f, 0), b, a, under, Vec3(0.5f));
      }
      ++t;
    }
    return s.finish();
  }
  // Three tiers, wide and flat below, smaller above, each a lumpy bulb.
  const struct { float y, radius, height; } tiers[] = {{-0.4f, 1.0f, 0.55f}, {0.2f, 0.82f, 0.5f}, {0.72f, 0.52f, 0.4f}};
  const int slices = 6;
  int t = 0;
  for (const auto& tier : tiers) {
    // One shift moves the whole bulb, its poles and its inside point together, so the normals
    // still face outwards.
    const Vec3 shift(0.12f * (unitOf(seed, t, 77) - 0.5f), 0, 0.12f * (unitOf(seed, t, 78) - 0.5f));
    Rows rows;
    rows.push_back({shift + Vec3(0, tier.y + tier.height, 0)});
    for (int ring = 0; ring < 2; ++ring) {
      std::vector<Vec3> row;
      for (int i = 0; i < slices; ++i) {
        // Successive rings are half a slice apart, so skinRows joins them with a zigzag of
        // triangles.
        const float a = 2 * platform::kPi * (static_cast<float>(i) + 0.5f * static_cast<float>(ring + t)) / slices;
        const float r = tier.radius * (ring == 0 ? 0.92f : 0.8f) * (0.85f + 0.2f * unitOf(seed, t * 3 + ring, i));
        const float y = tier.y + (ring == 0 ? tier.height * 0.25f : -tier.height * 0.45f);
        row.push_back(shift + Vec3(r * std::cos(a), y, r * std::sin(a)));
      }
      rows.push_back(std::move(row));
    }
    rows.push_back({shift + Vec3(0, tier.y - tier.height * 0.6f, 0)});
    const Vec3 inside = shift + Vec3(0, tier.y, 0);
    skinRows(s, rows, inside, [&](std::size_t r, std::size_t i, Vec3) {
      // Row 0 is the cap, 1 the side and 2 the underside, so the bulb is bright above and dark
      // below.
      const float light = r == 0 ? 1.15f : r == 1 ? 0.95f : 0.62f;
      return Vec3(light * (0.9f + 0.15f * unitOf(seed, t * 7 + static_cast<int>(r), static_cast<int>(i) + 40)) +
                  0.05f * static_cast<float>(t));
    });
    ++t;
  }
  return s.finish();
}

MeshData obstacleMesh(ObstacleLook look, Vec3 size, float foot, Vec3 wood) {
  Shape s;
  // Written as a negation so that a NaN size is turned away too, along with zero and negative
  // ones; the result is then a mesh with no facets added.
  if (!(size.x > 0 && size.y > 0 && size.z > 0)) return s.finish();
  const Vec3 h = size * 0.5f;
  // `foot` lengthens the body downwards only: the top stays at h.y, and a negative foot counts as
  // zero.
  const float bottom = -h.y - std::max(foot, 0.0f);
  const Vec3 red(0.85f, 0.16f, 0.10f), white(0.95f, 0.94f, 0.90f);
  switch (look) {
    case ObstacleLook::Barrier: {
      const Vec3 concrete(0.62f, 0.62f, 0.60f);
      const float split = -h.y + size.y * 0.5f;
      s.box({-h.x, bottom, -h.z * 0.9f}, {h.x, split, h.z * 0.9f}, concrete);
      s.box({-h.x * 0.96f, split - 0.02f, -h.z * 0.75f}, {h.x * 0.96f, split + 0.04f, h.z * 0.75f}, concrete * 0.8f);
      // The board: stripes a third of a metre wide, red and white in turn.
      const int stripes = std::max(3, static_cast<int>(std::lround(size.x / 0.33f)) | 1);
      // `| 1` makes the count odd, so both ends of the board are red. A width of 4 gives 12,
      // raised to 13 stripes of about 0.31 each.
      for (int k = 0; k < stripes; ++k) {
        const float x0 = -h.x + size.x * static_cast<float>(k) / static_cast<float>(stripes);
        const float x1 = -h.x + size.x * static_cast<float>(k + 1) / static_cast<float>(stripes);
        s.box({x0, split + 0.04f, -h.z * 0.3f}, {x1, h.y, h.z * 0.3f}, k % 2 ? white : red);
      }
      break;
    }
    case ObstacleLook::Crates: {
      const float gap = std::min(0.06f, size.x * 0.05f);
      for (float side : {-1.0f, 1.0f}) {
        const float x0 = side < 0 ? -h.x : gap * 0.5f, x1 = side < 0 ? -gap * 0.5f : h.x;
        const Vec3 lo(x0, bottom, -h.z), hi(x1, h.y, h.z);
        // At a width of 2 the gap is 0.06, each crate 0.97 wide and the bar 0.08; on a crate
        // narrower than about 0.67 the bar shrinks to 12% of its width.
        const float bar = std::min(0.08f, 0.12f * (x1 - x0));
        // The body is set in by half a bar at the sides and top so that the frame stands out from
        // it.
        s.box(lo + Vec3(bar * 0.5f, 0, bar * 0.5f), hi - Vec3(bar * 0.5f, bar * 0.5f, bar * 0.5f), wood);
        const Vec3 frame = wood * 0.62f;
        // The twelve edges of the frame.
        for (float y : {lo.y, hi.y - bar})
          for (float z : {lo.z, hi.z - bar}) s.box({lo.x, y, z}, {hi.x, y + bar, z + bar}, frame);
        for (float x : {lo.x, hi.x - bar})
          for (float z : {lo.z, hi.z - bar}) s.box({x, lo.y, z}, {x + bar, hi.y, z + bar}, frame);
        // These bars stop one bar short at both ends, where the bars along x already fill the
        // corners.
        for (float x : {lo.x, hi.x - bar})
          for (float y : {lo.y, hi.y - bar}) s.box({x, y, lo.z + bar}, {x + bar, y + bar, hi.z - bar}, frame);
        // A red band round its middle.
        const float mid = -h.y + size.y * 0.55f;
        // The height is measured from -h.y, so a deeper foot does not move the band. It stands
        // 0.01 proud of the crate at front and back.
        s.box({lo.x + bar, mid, lo.z - 0.01f}, {hi.x - bar, mid + 0.12f, hi.z + 0.01f}, red);
      }
      break;
    }
    case ObstacleLook::Logs: {
      // Two logs below, one in the hollow above them, lying across the road.
      const float r = std::min(size.y / (2 + std::sqrt(3.0f)), size.z / 4);
      // The log centres form a triangle with sides of 2r, so the pile is r * (2 + sqrt 3) high and
      // 4r deep, and the tighter limit sets r. With height and depth 1, r = min(0.268, 0.25) =
      // 0.25, y0 = -0.25 and y1 is about 0.18.
      const float y0 = -h.y + r, y1 = y0 + 2 * r * std::sqrt(3.0f) * 0.5f;
      const Vec3 cut(0.86f, 0.72f, 0.52f);
      for (float z : {-r, r}) s.log(-h.x, h.x, y0, z, r, 8, wood, cut, red);
      s.log(-h.x * 0.97f, h.x * 0.97f, y1, 0, r, 8, wood, cut, red);
      // Chocks under the lower logs, down into the ground.
      for (float x : {-h.x * 0.7f, h.x * 0.7f})
        s.box({x - 0.08f, bottom, -2 * r}, {x + 0.08f, -h.y + r * 0.4f, 2 * r}, wood * 0.6f);
      break;
    }
  }
  return s.finish();
}

}  // namespace course
