#include "platform/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace platform {

namespace {

bool positive(float v) {
  return std::isfinite(v) && v > 0;
}

// The shape builders' mesh builder, with rings for the round shapes.
class Builder : public MeshBuilder {
 public:
  // A flat ring between two radii in the plane x = `x` around the x axis,
  // facing `facing` (+1 or -1 along x); colour by segment.
  template <class ColorFn>
  void ringX(float x, float inner, float outer, float facing, int segments, ColorFn color) {
    const Vec3 n{facing, 0, 0};
    for (int i = 0; i < segments; ++i) {
      const float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
      const float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
      const Vec3 c = color(i);
      auto at = [&](float r, float a) { return Vec3(x, r * std::cos(a), r * std::sin(a)); };
      const auto p0 = vertex(at(inner, a0), n, c), p1 = vertex(at(outer, a0), n, c);
      const auto p2 = vertex(at(outer, a1), n, c), p3 = vertex(at(inner, a1), n, c);
      if (inner > 0)
        quad(p0, p1, p2, p3);
      else
        triangle(p0, p1, p2);
    }
  }
};

// A stable pseudo-random value 0 ... 1 for a grid sample.
float hash01(int x, int y) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return static_cast<float>(h & 0xffffu) / 65535.0f;
}

}  // namespace

MeshData buildBox(Vec3 e) {
  Builder b;
  if (!positive(e.x) || !positive(e.y) || !positive(e.z)) return b.finish();
  const Vec3 h = e * 0.5f;
  const Vec3 white(1);
  // Each face: its normal and two axes across it, scaled to the half extents.
  const struct {
    Vec3 n, u, v;
  } faces[] = {
      {{1, 0, 0}, {0, 0, h.z}, {0, h.y, 0}}, {{-1, 0, 0}, {0, 0, h.z}, {0, h.y, 0}},
      {{0, 1, 0}, {h.x, 0, 0}, {0, 0, h.z}}, {{0, -1, 0}, {h.x, 0, 0}, {0, 0, h.z}},
      {{0, 0, 1}, {h.x, 0, 0}, {0, h.y, 0}}, {{0, 0, -1}, {h.x, 0, 0}, {0, h.y, 0}},
  };
  for (const auto& f : faces) {
    const Vec3 c = f.n * h;
    const auto p0 = b.vertex(c - f.u - f.v, f.n, white), p1 = b.vertex(c + f.u - f.v, f.n, white);
    const auto p2 = b.vertex(c + f.u + f.v, f.n, white), p3 = b.vertex(c - f.u + f.v, f.n, white);
    b.quad(p0, p1, p2, p3);
  }
  return b.finish();
}

float bevelOf(Vec3 e) {
  return std::min(0.2f * std::min({e.x, e.y, e.z}), 0.12f);
}

MeshData buildBevelBox(Vec3 e, float bevel) {
  Builder b;
  if (!positive(e.x) || !positive(e.y) || !positive(e.z)) return b.finish();
  const Vec3 h = e * 0.5f;
  bevel = std::clamp(bevel, 0.0f, 0.49f * std::min({e.x, e.y, e.z}));
  const Vec3 in = h - Vec3(bevel);  // the half extents of each face's flat part
  const Vec3 white(1);
  auto axis = [](int a, float sign) {
    Vec3 v(0);
    v[a] = sign;
    return v;
  };
  // A point on the face across axis `a`, at the signs `s` of the corner.
  auto onFace = [&](int a, Vec3 s) {
    Vec3 p = s * in;
    p[a] = s[a] * h[a];
    return p;
  };
  for (int a = 0; a < 3; ++a) {
    const int u = (a + 1) % 3, v = (a + 2) % 3;
    for (float sa : {-1.0f, 1.0f}) {
      // The flat face.
      const Vec3 n = axis(a, sa);
      Vec3 c[4];
      const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
      std::uint32_t f[4];
      for (int k = 0; k < 4; ++k) {
        Vec3 s(0);
        s[a] = sa;
        s[u] = su[k];
        s[v] = sv[k];
        c[k] = onFace(a, s);
        f[k] = b.vertex(c[k], n, white);
      }
      b.quad(f[0], f[1], f[2], f[3]);
      // The chamfer along the face's edge towards +u / -u, joining the face
      // across `u` (each edge once: from the face across the lower axis).
      for (float su2 : {-1.0f, 1.0f}) {
        const int other = u;
        Vec3 s0(0), s1(0);
        s0[a] = s1[a] = sa;
        s0[other] = s1[other] = su2;
        s0[v] = -1;
        s1[v] = 1;
        const Vec3 en = glm::normalize(axis(a, sa) + axis(other, su2));
        const auto p0 = b.vertex(onFace(a, s0), en, white), p1 = b.vertex(onFace(a, s1), en, white);
        const auto p2 = b.vertex(onFace(other, s1), en, white), p3 = b.vertex(onFace(other, s0), en, white);
        b.quad(p0, p1, p2, p3);
      }
    }
  }
  // The corners.
  for (float sx : {-1.0f, 1.0f})
    for (float sy : {-1.0f, 1.0f})
      for (float sz : {-1.0f, 1.0f}) {
        const Vec3 s(sx, sy, sz);
        const Vec3 n = glm::normalize(s);
        b.triangle(b.vertex(onFace(0, s), n, white), b.vertex(onFace(1, s), n, white),
                   b.vertex(onFace(2, s), n, white));
      }
  return b.finish();
}

MeshData buildCylinder(float radius, float height, int segments) {
  Builder b;
  if (!positive(radius) || !positive(height) || segments < 3) return b.finish();
  const Vec3 white(1);
  const float y0 = -height * 0.5f, y1 = height * 0.5f;
  for (int i = 0; i < segments; ++i) {
    const float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
    const float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
    const Vec3 n0(std::cos(a0), 0, std::sin(a0)), n1(std::cos(a1), 0, std::sin(a1));
    const auto s0 = b.vertex(n0 * radius + Vec3(0, y0, 0), n0, white);
    const auto s1 = b.vertex(n1 * radius + Vec3(0, y0, 0), n1, white);
    const auto s2 = b.vertex(n1 * radius + Vec3(0, y1, 0), n1, white);
    const auto s3 = b.vertex(n0 * radius + Vec3(0, y1, 0), n0, white);
    b.quad(s0, s1, s2, s3);
    for (float y : {y0, y1}) {
      const Vec3 n(0, y > 0 ? 1.0f : -1.0f, 0);
      const auto c = b.vertex({0, y, 0}, n, white);
      b.triangle(c, b.vertex(n0 * radius + Vec3(0, y, 0), n, white), b.vertex(n1 * radius + Vec3(0, y, 0), n, white));
    }
  }
  return b.finish();
}

namespace {

// A UV sphere whose upper half is lifted by `lift` and lower half lowered by
// it: a sphere for lift 0, a capsule otherwise.
MeshData buildRoundBody(float radius, float lift, int slices, int stacks) {
  Builder b;
  if (!positive(radius) || !(lift >= 0) || slices < 3 || stacks < 2) return b.finish();
  if (stacks % 2) ++stacks;  // an equator row, so both halves meet there
  const Vec3 white(1);
  std::vector<std::uint32_t> rows;
  for (int half = 0; half < 2; ++half) {
    // Each half has its own equator row, so the capsule's side is a straight band.
    const int from = half == 0 ? 0 : stacks / 2, to = half == 0 ? stacks / 2 : stacks;
    const float offset = half == 0 ? lift : -lift;
    const auto first = static_cast<std::uint32_t>(rows.size());
    for (int s = from; s <= to; ++s) {
      const float polar = kPi * static_cast<float>(s) / static_cast<float>(stacks);  // 0 at the top
      for (int i = 0; i <= slices; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(slices);
        const Vec3 n(std::sin(polar) * std::cos(a), std::cos(polar), std::sin(polar) * std::sin(a));
        rows.push_back(b.vertex(n * radius + Vec3(0, offset, 0), n, white));
      }
    }
    const int count = to - from;
    for (int s = 0; s < count; ++s)
      for (int i = 0; i < slices; ++i) {
        const auto row0 = first + static_cast<std::uint32_t>(s * (slices + 1));
        const auto row1 = row0 + static_cast<std::uint32_t>(slices + 1);
        const auto k = static_cast<std::uint32_t>(i);
        b.quad(rows[row0 + k], rows[row0 + k + 1], rows[row1 + k + 1], rows[row1 + k]);
      }
    if (half == 0 && lift > 0) {
      // The side band between the two equators.
      const auto eqTop = first + static_cast<std::uint32_t>(count * (slices + 1));
      const auto eqBottom = static_cast<std::uint32_t>(rows.size());
      for (int i = 0; i <= slices; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(slices);
        const Vec3 n(std::cos(a), 0, std::sin(a));
        rows.push_back(b.vertex(n * radius + Vec3(0, -lift, 0), n, white));
      }
      for (int i = 0; i < slices; ++i) {
        const auto k = static_cast<std::uint32_t>(i);
        b.quad(rows[eqTop + k], rows[eqTop + k + 1], rows[eqBottom + k + 1], rows[eqBottom + k]);
      }
    }
  }
  return b.finish();
}

}  // namespace

MeshData buildSphere(float radius, int slices, int stacks) {
  return buildRoundBody(radius, 0, slices, stacks);
}

MeshData buildCapsule(float radius, float height, int slices, int stacks) {
  if (!positive(radius) || !positive(height)) return {};
  return buildRoundBody(radius, std::max(0.0f, height * 0.5f - radius), slices, stacks);
}

MeshData buildWheel(float radius, float width, int segments) {
  Builder b;
  if (!positive(radius) || !positive(width) || segments < 6) return b.finish();
  const Vec3 rubber(0.10f, 0.10f, 0.11f), sidewall(0.14f, 0.14f, 0.15f);
  const Vec3 rim(0.80f, 0.80f, 0.82f), rimDark(0.45f, 0.46f, 0.48f), hub(0.30f, 0.30f, 0.32f);
  const float hw = width * 0.5f, rimR = radius * 0.62f, hubR = radius * 0.18f, inset = width * 0.12f;
  // Tread: the outer band, with faint grooves every other segment.
  for (int i = 0; i < segments; ++i) {
    const float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
    const float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
    const Vec3 n0(0, std::cos(a0), std::sin(a0)), n1(0, std::cos(a1), std::sin(a1));
    const Vec3 c = i % 2 ? rubber : rubber * 0.8f;
    const auto p0 = b.vertex(n0 * radius + Vec3(-hw, 0, 0), n0, c), p1 = b.vertex(n1 * radius + Vec3(-hw, 0, 0), n1, c);
    const auto p2 = b.vertex(n1 * radius + Vec3(hw, 0, 0), n1, c), p3 = b.vertex(n0 * radius + Vec3(hw, 0, 0), n0, c);
    b.quad(p0, p1, p2, p3);
    // The rim's inner lip, from the sidewall in to the recessed rim face.
    const Vec3 in0 = -n0, in1 = -n1;
    for (float side : {-1.0f, 1.0f}) {
      const float xo = side * hw, xi = side * (hw - inset);
      const auto q0 = b.vertex(n0 * rimR + Vec3(xo, 0, 0), in0, rimDark);
      const auto q1 = b.vertex(n1 * rimR + Vec3(xo, 0, 0), in1, rimDark);
      const auto q2 = b.vertex(n1 * rimR + Vec3(xi, 0, 0), in1, rimDark);
      const auto q3 = b.vertex(n0 * rimR + Vec3(xi, 0, 0), in0, rimDark);
      b.quad(q0, q1, q2, q3);
    }
  }
  for (float side : {-1.0f, 1.0f}) {
    b.ringX(side * hw, rimR, radius, side, segments, [&](int) { return sidewall; });
    // The rim face: five spokes in the rim colour between darker openings.
    const int period = std::max(2, segments / 5);
    b.ringX(side * (hw - inset), hubR, rimR, side, segments,
            [&](int i) { return (i % period) < period / 2 ? rim : rimDark; });
    b.ringX(side * (hw - inset * 0.6f), 0, hubR, side, segments, [&](int) { return hub; });
  }
  return b.finish();
}

Vec3 terrainColor(Vec3 normal, int column, int row) {
  const Vec3 grass(0.40f, 0.55f, 0.24f), dryGrass(0.58f, 0.58f, 0.32f), dirt(0.56f, 0.44f, 0.31f);
  const float slope = 1.0f - std::clamp(normal.y, 0.0f, 1.0f);
  const float patch = hash01(column / 4, row / 4);
  Vec3 c = glm::mix(grass, dryGrass, patch * 0.6f);
  const float t = std::clamp((slope - 0.06f) / 0.22f, 0.0f, 1.0f);
  c = glm::mix(c, dirt, t * t * (3 - 2 * t));
  return c * (0.93f + 0.14f * hash01(column, row));
}

MeshData buildTerrain(const HeightGrid& grid) {
  Builder b;
  if (!grid.valid()) return b.finish();
  for (float h : grid.heights)
    if (!std::isfinite(h)) return b.finish();
  const int nx = grid.columns, nz = grid.rows;
  auto height = [&](int c, int r) { return grid.at(std::clamp(c, 0, nx - 1), std::clamp(r, 0, nz - 1)); };
  for (int r = 0; r < nz; ++r)
    for (int c = 0; c < nx; ++c) {
      // Central differences (one-sided at the edges) over the cell size.
      const float dx = (height(c + 1, r) - height(c - 1, r)) /
                       (grid.cellSize * static_cast<float>(std::min(c + 1, nx - 1) - std::max(c - 1, 0)));
      const float dz = (height(c, r + 1) - height(c, r - 1)) /
                       (grid.cellSize * static_cast<float>(std::min(r + 1, nz - 1) - std::max(r - 1, 0)));
      const Vec3 n = glm::normalize(Vec3(-dx, 1, -dz));
      const Vec3 color = grid.colors.size() == grid.heights.size() ? grid.colors[static_cast<std::size_t>(r * nx + c)]
                                                                   : terrainColor(n, c, r);
      b.vertex(grid.localPoint(c, r), n, color);
    }
  for (int r = 0; r + 1 < nz; ++r)
    for (int c = 0; c + 1 < nx; ++c) {
      const auto i = static_cast<std::uint32_t>(r * nx + c);
      const auto w = static_cast<std::uint32_t>(nx);
      // Split along the (c + 1, r) - (c, r + 1) diagonal, as the physics
      // heightfield splits its cells, so wheels touch the drawn surface.
      b.quad(i + 1, i + 1 + w, i + w, i);
    }
  return b.finish();
}

TerrainMesh buildTerrainChunks(const HeightGrid& grid, int chunkCells) {
  TerrainMesh out;
  out.mesh = buildTerrain(grid);
  if (out.mesh.empty() || chunkCells < 1) return out;
  out.mesh.indices.clear();
  out.chunkSize = static_cast<float>(chunkCells) * grid.cellSize;
  const int nx = grid.columns, nz = grid.rows;
  const auto w = static_cast<std::uint32_t>(nx);
  // Skirt vertices: every sample again, lowered by a few cells' worth, with
  // the surface's normal and colour so the skirt shades like the ground.
  const float drop = grid.cellSize * 3;
  const auto skirtBase = static_cast<std::uint32_t>(out.mesh.vertices.size());
  for (std::uint32_t i = 0; i < skirtBase; ++i) {
    MeshVertex v = out.mesh.vertices[i];
    v.position.y -= drop;
    out.mesh.vertices.push_back(v);
  }
  const auto& verts = out.mesh.vertices;
  auto push = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    // Turned to face up (the surface) or out of the chunk (the skirt) as the normals say.
    const Vec3 face = glm::cross(verts[b].position - verts[a].position, verts[c].position - verts[a].position);
    if (glm::dot(face, verts[a].normal + verts[b].normal + verts[c].normal) < 0) std::swap(b, c);
    out.mesh.indices.insert(out.mesh.indices.end(), {a, b, c});
  };
  for (int cz = 0; cz < nz - 1; cz += chunkCells)
    for (int cx = 0; cx < nx - 1; cx += chunkCells) {
      TerrainMesh::Chunk chunk;
      const int x1 = std::min(cx + chunkCells, nx - 1), z1 = std::min(cz + chunkCells, nz - 1);
      Vec3 lo(1e30f), hi(-1e30f);
      for (int r = cz; r <= z1; ++r)
        for (int c = cx; c <= x1; ++c) {
          const Vec3 p = verts[static_cast<std::size_t>(r * nx + c)].position;
          lo = glm::min(lo, p - Vec3(0, drop, 0));
          hi = glm::max(hi, p);
        }
      chunk.center = (lo + hi) * 0.5f;
      chunk.radius = glm::length(hi - lo) * 0.5f;
      for (int level = 0; level < TerrainMesh::kLevels; ++level) {
        const int step = 1 << level;
        // A level must divide the chunk into whole cells.
        if ((x1 - cx) % step != 0 || (z1 - cz) % step != 0) break;
        chunk.levels = level + 1;
        chunk.firstIndex[level] = static_cast<std::uint32_t>(out.mesh.indices.size());
        auto at = [&](int c, int r) { return static_cast<std::uint32_t>(r) * w + static_cast<std::uint32_t>(c); };
        for (int r = cz; r < z1; r += step)
          for (int c = cx; c < x1; c += step) {
            // The physics heightfield's diagonal (see buildTerrain).
            push(at(c + step, r), at(c + step, r + step), at(c, r + step));
            push(at(c + step, r), at(c, r + step), at(c, r));
          }
        // The skirt along each edge, from the surface down.
        auto skirt = [&](std::uint32_t a, std::uint32_t b) {
          const std::uint32_t la = a + skirtBase, lb = b + skirtBase;
          // Both windings: a skirt is seen from whichever side a crack shows it.
          out.mesh.indices.insert(out.mesh.indices.end(), {a, b, lb, a, lb, la, a, lb, b, a, la, lb});
        };
        for (int c = cx; c < x1; c += step) {
          skirt(at(c, cz), at(c + step, cz));
          skirt(at(c, z1), at(c + step, z1));
        }
        for (int r = cz; r < z1; r += step) {
          skirt(at(cx, r), at(cx, r + step));
          skirt(at(x1, r), at(x1, r + step));
        }
        chunk.indexCount[level] = static_cast<std::uint32_t>(out.mesh.indices.size()) - chunk.firstIndex[level];
      }
      out.chunks.push_back(chunk);
    }
  return out;
}

int terrainLevel(float distance, float chunkSize, int levels) {
  // Full detail nearby; each step out doubles the distance a level holds.
  int level = 0;
  for (float reach = chunkSize * 1.5f; level + 1 < levels && distance > reach; reach *= 2) ++level;
  return level;
}

int meshDetail(float pixelRadius) {
  // A circle of n segments strays r (1 - cos(pi / n)) inside its outline:
  // 10 segments stray a pixel at a radius of 20 pixels, 6 at 7.5.
  if (pixelRadius > 20) return 0;
  return pixelRadius > 7.5f ? 1 : 2;
}

std::uint32_t MeshBuilder::vertex(Vec3 p, Vec3 n, Vec3 color) {
  mesh_.vertices.push_back({p, n, color});
  return static_cast<std::uint32_t>(mesh_.vertices.size() - 1);
}

void MeshBuilder::triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  const auto& v = mesh_.vertices;
  const Vec3 face = glm::cross(v[b].position - v[a].position, v[c].position - v[a].position);
  if (glm::dot(face, v[a].normal + v[b].normal + v[c].normal) < 0) std::swap(b, c);
  mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
}

MeshData MeshBuilder::finish() {
  mesh_.fitBounds();
  return std::exchange(mesh_, MeshData{});
}

void MeshData::fitBounds() {
  if (vertices.empty()) return;
  Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  for (const MeshVertex& v : vertices) {
    lo = glm::min(lo, v.position);
    hi = glm::max(hi, v.position);
  }
  boundsMin = lo;
  boundsMax = hi;
}

MeshData buildMesh(MeshKind kind, Vec3 size, const HeightGrid* terrain, int detail) {
  detail = std::clamp(detail, 0, kMeshDetails - 1);
  // Segments round the mesh by detail: the sphere's slices and stacks, the
  // capsule's, the cylinder's and the wheel's segments.
  static constexpr int kSlices[kMeshDetails] = {16, 10, 6}, kStacks[kMeshDetails] = {10, 6, 4};
  static constexpr int kCapsuleStacks[kMeshDetails] = {8, 6, 4};
  static constexpr int kCylinder[kMeshDetails] = {20, 12, 8}, kWheel[kMeshDetails] = {24, 15, 10};
  switch (kind) {
    case MeshKind::Box:
      return buildBox(size);
    case MeshKind::BevelBox:
      return buildBevelBox(size, bevelOf(size));
    case MeshKind::Cylinder:
      return buildCylinder(size.x, size.y, kCylinder[detail]);
    case MeshKind::Sphere:
      return buildSphere(size.x, kSlices[detail], kStacks[detail]);
    case MeshKind::Capsule:
      return buildCapsule(size.x, size.y, kSlices[detail], kCapsuleStacks[detail]);
    case MeshKind::Wheel:
      return buildWheel(size.x, size.y, kWheel[detail]);
    case MeshKind::Terrain:
      return terrain ? buildTerrain(*terrain) : MeshData{};
    case MeshKind::Custom:
      return {};  // drawn from the renderer's own shape
  }
  return {};
}

}  // namespace platform
