// Closed triangle meshes for the solid boolean's property tests (box,
// cylinder, sphere, torus, all about one unit across and centred on the
// origin) and the rigid placements they are put in: general ones, and ones
// on a coarse grid where faces touch, lie in one plane or share edges.
#ifndef QUIB_TESTS_BOOLEAN_SHAPES_H
#define QUIB_TESTS_BOOLEAN_SHAPES_H

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "quib/object.h"
#include "quib/vertex.h"

namespace boolean_shapes {

enum Kind { BOX, CYLINDER, SPHERE, TORUS, KINDS };
inline const char *kind_name(int k) {
  static const char *names[] = {"box", "cylinder", "sphere", "torus"};
  return names[k];
}

struct Mesh {
  std::vector<std::array<double, 3>> points;
  std::vector<std::array<int, 3>> triangles;  // counter-clockwise seen from outside
};

inline Mesh make_shape(int kind) {
  Mesh m;
  const double pi = 3.14159265358979323846;
  auto add = [&](double x, double y, double z) {
    m.points.push_back({x, y, z});
    return (int)m.points.size() - 1;
  };
  auto quad = [&](int a, int b, int c, int d) {  // a b c d counter-clockwise
    m.triangles.push_back({a, b, c});
    m.triangles.push_back({a, c, d});
  };
  if (kind == BOX) {
    int v[8];
    for (int i = 0; i < 8; i++) v[i] = add(i & 1 ? 0.5 : -0.5, i & 2 ? 0.5 : -0.5, i & 4 ? 0.5 : -0.5);
    quad(v[0], v[2], v[3], v[1]);  // z-
    quad(v[4], v[5], v[7], v[6]);  // z+
    quad(v[0], v[1], v[5], v[4]);  // y-
    quad(v[2], v[6], v[7], v[3]);  // y+
    quad(v[0], v[4], v[6], v[2]);  // x-
    quad(v[1], v[3], v[7], v[5]);  // x+
  } else if (kind == CYLINDER) {
    const int n = 24;
    int bottom = add(0, 0, -0.5), top = add(0, 0, 0.5), lo[n], hi[n];
    for (int i = 0; i < n; i++) {
      double a = 2 * pi * i / n;
      lo[i] = add(0.5 * std::cos(a), 0.5 * std::sin(a), -0.5);
      hi[i] = add(0.5 * std::cos(a), 0.5 * std::sin(a), 0.5);
    }
    for (int i = 0; i < n; i++) {
      int j = (i + 1) % n;
      quad(lo[i], lo[j], hi[j], hi[i]);
      m.triangles.push_back({bottom, lo[j], lo[i]});
      m.triangles.push_back({top, hi[i], hi[j]});
    }
  } else if (kind == SPHERE) {
    const int around = 16, rings = 10;
    int south = add(0, 0, -0.5), north = add(0, 0, 0.5);
    std::vector<std::vector<int>> ring(rings - 1, std::vector<int>(around));
    for (int r = 1; r < rings; r++) {
      double t = pi * r / rings - pi / 2;
      for (int i = 0; i < around; i++) {
        double a = 2 * pi * i / around;
        ring[r - 1][i] = add(0.5 * std::cos(t) * std::cos(a), 0.5 * std::cos(t) * std::sin(a),
                             0.5 * std::sin(t));
      }
    }
    for (int i = 0; i < around; i++) {
      int j = (i + 1) % around;
      m.triangles.push_back({south, ring[0][j], ring[0][i]});
      m.triangles.push_back({north, ring[rings - 2][i], ring[rings - 2][j]});
      for (int r = 0; r + 1 < rings - 1; r++) quad(ring[r][i], ring[r][j], ring[r + 1][j], ring[r + 1][i]);
    }
  } else {
    const int around = 16, tube = 8;
    const double big = 0.35, small = 0.15;
    std::vector<std::vector<int>> v(around, std::vector<int>(tube));
    for (int i = 0; i < around; i++)
      for (int k = 0; k < tube; k++) {
        double a = 2 * pi * i / around, b = 2 * pi * k / tube;
        double rr = big + small * std::cos(b);
        v[i][k] = add(rr * std::cos(a), rr * std::sin(a), small * std::sin(b));
      }
    for (int i = 0; i < around; i++)
      for (int k = 0; k < tube; k++) {
        int i2 = (i + 1) % around, k2 = (k + 1) % tube;
        quad(v[i][k], v[i2][k], v[i2][k2], v[i][k2]);
      }
  }
  return m;
}

// A rigid motion: rotation matrix and move.
struct Motion {
  double r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  double move[3] = {0, 0, 0};
  std::string describe() const {
    char text[256];
    std::snprintf(text, sizeof text, "rows (%.6g %.6g %.6g) (%.6g %.6g %.6g) (%.6g %.6g %.6g) move %.6g %.6g %.6g",
                  r[0][0], r[0][1], r[0][2], r[1][0], r[1][1], r[1][2], r[2][0], r[2][1], r[2][2],
                  move[0], move[1], move[2]);
    return text;
  }
};

// Any rotation (a uniform unit quaternion), moved by up to `reach` on each axis.
inline Motion general_motion(std::mt19937 &rng, double reach) {
  std::normal_distribution<double> normal;
  std::uniform_real_distribution<double> uniform(-reach, reach);
  double w = normal(rng), x = normal(rng), y = normal(rng), z = normal(rng);
  double n = std::sqrt(w * w + x * x + y * y + z * z);
  w /= n, x /= n, y /= n, z /= n;
  Motion m;
  double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                    {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                    {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) m.r[i][j] = r[i][j];
  for (double &c : m.move) c = uniform(rng);
  return m;
}

// One of the 24 rotations that map axes onto axes, moved by a multiple of a
// quarter on each axis (up to one whole unit): faces of the box and the caps
// of the cylinder touch, lie in one plane or share edges with the other
// shape's.
inline Motion grid_motion(std::mt19937 &rng) {
  static const int perms[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  static const int parity[6] = {1, -1, -1, 1, 1, -1};
  int k = (int)(rng() % 6);
  int s0 = rng() % 2 ? 1 : -1, s1 = rng() % 2 ? 1 : -1;
  int sign[3] = {s0, s1, parity[k] * s0 * s1};
  Motion m;
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) m.r[i][j] = perms[k][i] == j ? sign[i] : 0;
  for (double &c : m.move) c = ((int)(rng() % 9) - 4) * 0.25;
  return m;
}

// Two shapes and their motions, drawn from a seed: two placements in three
// general (both turned any way, b moved up to 0.6 on each axis), one in
// three on the grid (a where it is).
struct Placement {
  int ka, kb;
  bool grid;
  Motion a, b;
  std::string describe() const {
    return std::string(kind_name(ka)) + " and " + kind_name(kb) + (grid ? " on the grid" : "") +
           "; b " + b.describe();
  }
};

inline Placement placement_of_seed(unsigned seed) {
  std::mt19937 rng(seed);
  Placement p;
  p.ka = (int)(rng() % KINDS);
  p.kb = (int)(rng() % KINDS);
  p.grid = rng() % 3 == 0;
  if (p.grid) {
    p.b = grid_motion(rng);
  } else {
    p.a = general_motion(rng, 0.1);
    p.b = general_motion(rng, 0.6);
  }
  return p;
}

// The mesh moved rigidly, as a polygon object of float positions.
inline QBObject *build(const Mesh &mesh, const Motion &m) {
  QBObject *o = new_object(0);
  std::vector<Vertex *> v;
  for (const auto &p : mesh.points) {
    double q[3];
    for (int i = 0; i < 3; i++)
      q[i] = m.r[i][0] * p[0] + m.r[i][1] * p[1] + m.r[i][2] * p[2] + m.move[i];
    v.push_back(new_vertex_set((float)q[0], (float)q[1], (float)q[2]));
    object_add_vertex(o, v.back());
  }
  for (const auto &t : mesh.triangles) qb_object_add_triangle(o, v[t[0]], v[t[1]], v[t[2]]);
  return o;
}

// Empty when every edge of the polygons is used once each way (or, where
// two parts touch along it, as often one way as the other); else what is wrong with the first faulty edge and how many there are.
inline std::string seam_fault(QBObject *o) {
  std::map<std::pair<Vertex *, Vertex *>, int> directed;
  for (listitem *l = o->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    for (listitem *c = s->svlist; c; c = c->next) {
      Vertex *a = ((SVertex *)c->data)->vertex;
      Vertex *b = ((SVertex *)(c->next ? c->next : s->svlist)->data)->vertex;
      directed[{a, b}]++;
    }
  }
  int faulty = 0;
  std::string first;
  for (const auto &e : directed) {
    auto back = directed.find({e.first.second, e.first.first});
    int there = e.second, returning = back == directed.end() ? 0 : back->second;
    // Once each way; where two parts of a solid touch along an edge (a box
    // on the edge of another) the edge is used as often one way as the other.
    if (there == returning) continue;
    faulty++;
    if (first.empty()) {
      char text[200];
      Vertex *a = e.first.first, *b = e.first.second;
      std::snprintf(text, sizeof text, "edge (%.7g %.7g %.7g)-(%.7g %.7g %.7g) used %d times, back %d", a->x,
                    a->y, a->z, b->x, b->y, b->z, there, returning);
      first = text;
    }
  }
  // A polygon that passes through one vertex twice walks an edge there and
  // back by itself: balanced above, yet only one surface borders the edge.
  int repeating = 0;
  for (listitem *l = o->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    bool twice = false;
    for (listitem *c = s->svlist; c && !twice; c = c->next)
      for (listitem *d = c->next; d && !twice; d = d->next)
        twice = ((SVertex *)c->data)->vertex == ((SVertex *)d->data)->vertex;
    if (!twice) continue;
    if (!repeating++ && first.empty()) {
      Vertex *a = ((SVertex *)s->svlist->data)->vertex;
      char text[200];
      std::snprintf(text, sizeof text, "surface of %d corners from (%.7g %.7g %.7g) passes one vertex twice",
                    s->numvert, a->x, a->y, a->z);
      first = text;
    }
  }
  if (!faulty && !repeating) return "";
  return std::to_string(faulty) + " faulty edges, " + std::to_string(repeating) +
         " surfaces through a vertex twice; first " + first;
}

}  // namespace boolean_shapes

#endif
