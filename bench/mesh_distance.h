// The Hausdorff distance between two triangle meshes, as the benchmarks
// measure a simplification's quality: the larger of the two one-sided
// distances, each the farthest that the vertices and triangle centres of
// one mesh lie from the surface of the other. Nearest triangles come from a
// uniform grid of cells about two average edges wide; a query searches
// rings of cells outward until no farther ring can hold a nearer triangle.
#ifndef QUIB_BENCH_MESH_DISTANCE_H
#define QUIB_BENCH_MESH_DISTANCE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

// Bins one mesh's triangles into a grid once, then answers many nearest-distance queries against
// it. hausdorff_distance builds a TriangleGrid for each mesh and hands it to one_sided with the
// other mesh, whose sample points go through TriangleGrid::distance to point_triangle2. Distances
// stay squared until distance takes the root. Triangle corners index points with no bounds check,
// so they must be valid before a grid is built.
struct TriangleMesh {
  std::vector<std::array<double, 3>> points;
  std::vector<std::array<int, 3>> triangles;
};

namespace mesh_distance_detail {

using P = std::array<double, 3>;

inline P sub(const P &a, const P &b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline double dot(const P &a, const P &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Squared distance from p to the triangle a, b, c (closest-point regions).
inline double point_triangle2(const P &p, const P &a, const P &b, const P &c) {
  const P ab = sub(b, a), ac = sub(c, a), ap = sub(p, a);
  auto d2 = [&](const P &q) {
    const P d = sub(p, q);
    return dot(d, d);
  };
  // These dot products, and the same ones from b and c below, decide which corner, edge or face
  // region p projects into. Corners are tested before the edges that meet there.
  const double d1 = dot(ab, ap), d2v = dot(ac, ap);
  if (d1 <= 0 && d2v <= 0) return d2(a);
  const P bp = sub(p, b);
  const double d3 = dot(ab, bp), d4 = dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return d2(b);
  const double vc = d1 * d4 - d3 * d2v;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) {
    // d1 - d3 equals the squared length of ab, so v is the fraction of the way from a to b. With a
    // at the origin, b = (4,0,0), c = (0,4,0) and p = (1,-2,0), d1 = 4 and d3 = -12 give v = 4 /
    // 16 = 0.25.
    const double v = d1 / (d1 - d3);
    return d2({a[0] + v * ab[0], a[1] + v * ab[1], a[2] + v * ab[2]});
  }
  const P cp = sub(p, c);
  const double d5 = dot(ab, cp), d6 = dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return d2(c);
  const double vb = d5 * d2v - d1 * d6;
  if (vb <= 0 && d2v >= 0 && d6 <= 0) {
    const double w = d2v / (d2v - d6);
    return d2({a[0] + w * ac[0], a[1] + w * ac[1], a[2] + w * ac[2]});
  }
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
    const double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
    return d2({b[0] + w * (c[0] - b[0]), b[1] + w * (c[1] - b[1]), b[2] + w * (c[2] - b[2])});
  }
  // The nearest point is inside the face, and va, vb and vc are unscaled weights of a, b and c.
  // For the same triangle and p = (1,1,2) they are 128, 64 and 64, so v = w = 0.25, the point is
  // (1,1,0) and the result is 4.
  const double denom = 1 / (va + vb + vc), v = vb * denom, w = vc * denom;
  return d2({a[0] + ab[0] * v + ac[0] * w, a[1] + ab[1] * v + ac[1] * w, a[2] + ab[2] * v + ac[2] * w});
}

class TriangleGrid {
 public:
  explicit TriangleGrid(const TriangleMesh &m) : mesh(m) {
    lo = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
    P hi = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    double edges = 0;
    for (const auto &t : m.triangles)
      for (int k = 0; k < 3; k++) {
        const P &p = m.points[(size_t)t[(size_t)k]];
        for (int a = 0; a < 3; a++) lo[(size_t)a] = std::min(lo[(size_t)a], p[(size_t)a]), hi[(size_t)a] = std::max(hi[(size_t)a], p[(size_t)a]);
        const P d = sub(p, m.points[(size_t)t[(size_t)((k + 1) % 3)]]);
        edges += std::sqrt(dot(d, d));
      }
    // A single 3-4-5 triangle gives 2 * 12 / 3 = 8. The floor keeps the later divisions by cell
    // from dividing by zero when all corners coincide.
    cell = std::max(2 * edges / (3.0 * (double)std::max<size_t>(1, m.triangles.size())), 1e-9);
    // The extra cell takes points on the upper face of the box; an axis with no extent gets one
    // cell.
    for (int a = 0; a < 3; a++)
      size[(size_t)a] = std::max(1, std::min(4096, (int)std::ceil((hi[(size_t)a] - lo[(size_t)a]) / cell) + 1));
    // Bounds memory for sparse meshes: 100 triangles allow 464 cells, so 10 x 10 x 10 cells
    // spanning 9 cell widths become 7 x 7 x 7.
    while ((double)size[0] * size[1] * size[2] > 4.0 * (double)m.triangles.size() + 64) {
      cell *= 1.5;
      for (int a = 0; a < 3; a++) size[(size_t)a] = std::max(1, (int)std::ceil((hi[(size_t)a] - lo[(size_t)a]) / cell) + 1);
    }
    start.assign((size_t)size[0] * size[1] * size[2] + 1, 0);
    std::vector<std::pair<size_t, int>> entries;
    for (size_t t = 0; t < m.triangles.size(); t++) {
      std::array<int, 3> c0, c1;
      box_cells(t, &c0, &c1);
      for (int z = c0[2]; z <= c1[2]; z++)
        for (int y = c0[1]; y <= c1[1]; y++)
          for (int x = c0[0]; x <= c1[0]; x++) entries.push_back({index(x, y, z), (int)t});
    }
    // Counts go one slot late so that the running sum turns them into start offsets: counts 2, 0,
    // 1 become 0, 2, 2, 3. Cell i then owns items from start[i] up to start[i + 1].
    for (auto &e : entries) start[e.first + 1]++;
    for (size_t i = 1; i < start.size(); i++) start[i] += start[i - 1];
    items.resize(entries.size());
    // A separate copy serves as write cursors, because start must keep its offsets for the
    // queries.
    std::vector<size_t> fill(start.begin(), start.end() - 1);
    for (auto &e : entries) items[fill[e.first]++] = e.second;
  }

  // The distance from p to the nearest triangle.
  double distance(const P &p) const {
    std::array<int, 3> c;
    for (int a = 0; a < 3; a++) c[(size_t)a] = clamp_cell(a, p[(size_t)a]);
    double best = HUGE_VAL;
    const int most = std::max(size[0], std::max(size[1], size[2]));
    // With cells 2 wide and a triangle found at distance 3, the search goes on after rings 0 and 1
    // (9 > 0, 9 > 4) and stops after ring 2 (9 <= 16).
    for (int ring = 0; ring <= most; ring++) {
      for (int z = c[2] - ring; z <= c[2] + ring; z++)
        for (int y = c[1] - ring; y <= c[1] + ring; y++)
          for (int x = c[0] - ring; x <= c[0] + ring; x++) {
            // Visits only the shell of the cube, since inner cells were searched by earlier rings.
            if (std::max(std::abs(x - c[0]), std::max(std::abs(y - c[1]), std::abs(z - c[2]))) != ring) continue;
            if (x < 0 || y < 0 || z < 0 || x >= size[0] || y >= size[1] || z >= size[2]) continue;
            const size_t i = index(x, y, z);
            for (size_t k = start[i]; k < start[i + 1]; k++) {
              const auto &t = mesh.triangles[(size_t)items[k]];
              // A triangle listed in several cells may be measured again, which leaves the minimum
              // unchanged.
              best = std::min(best, point_triangle2(p, mesh.points[(size_t)t[0]], mesh.points[(size_t)t[1]],
                                                    mesh.points[(size_t)t[2]]));
            }
          }
      // Cells of farther rings lie at least `ring` cells away (p may sit
      // anywhere in its own cell, and outside the box only nearer).
      if (best <= (ring * cell) * (ring * cell)) break;
    }
    return std::sqrt(best);
  }

 private:
  // Held by reference, so the mesh must outlive the grid and stay unchanged.
  const TriangleMesh &mesh;
  P lo;
  double cell;
  std::array<int, 3> size;
  std::vector<size_t> start;
  std::vector<int> items;

  size_t index(int x, int y, int z) const { return ((size_t)z * size[1] + y) * size[0] + x; }
  int clamp_cell(int a, double v) const {
    const double f = (v - lo[(size_t)a]) / cell;
    // Limits are compared as doubles before the cast, so a far-off query point lands in a border
    // cell without overflowing int.
    return f <= 0 ? 0 : f >= size[(size_t)a] - 1 ? size[(size_t)a] - 1 : (int)f;
  }
  // Uses the triangle's bounding box, which may list it in cells it does not touch but misses none
  // that it does.
  void box_cells(size_t t, std::array<int, 3> *c0, std::array<int, 3> *c1) const {
    for (int a = 0; a < 3; a++) {
      double l = HUGE_VAL, h = -HUGE_VAL;
      for (int k = 0; k < 3; k++) {
        const double v = mesh.points[(size_t)mesh.triangles[t][(size_t)k]][(size_t)a];
        l = std::min(l, v), h = std::max(h, v);
      }
      (*c0)[(size_t)a] = clamp_cell(a, l);
      (*c1)[(size_t)a] = clamp_cell(a, h);
    }
  }
};

// The farthest a vertex or triangle centre of `from` lies from `to`.
inline double one_sided(const TriangleMesh &from, const TriangleGrid &to) {
  double worst = 0;
  // Measures a shared vertex once; points that no triangle uses are left out.
  std::vector<char> used(from.points.size(), 0);
  for (const auto &t : from.triangles) {
    P centre = {0, 0, 0};
    for (int k = 0; k < 3; k++) {
      const P &p = from.points[(size_t)t[(size_t)k]];
      if (!used[(size_t)t[(size_t)k]]) {
        used[(size_t)t[(size_t)k]] = 1;
        worst = std::max(worst, to.distance(p));
      }
      for (int a = 0; a < 3; a++) centre[(size_t)a] += p[(size_t)a] / 3;
    }
    worst = std::max(worst, to.distance(centre));
  }
  return worst;
}

}  // namespace mesh_distance_detail

inline double hausdorff_distance(const TriangleMesh &a, const TriangleMesh &b) {
  using namespace mesh_distance_detail;
  // Without triangles there is no surface to measure to, so the result is infinite, even when both
  // meshes are empty.
  if (a.triangles.empty() || b.triangles.empty()) return HUGE_VAL;
  TriangleGrid ga(a), gb(b);
  return std::max(one_sided(a, gb), one_sided(b, ga));
}

#endif
