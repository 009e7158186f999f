// The split of convex quads found from their shape must be the one the
// polygon tessellator delivers, triangle for triangle and corner for corner,
// on every kind of quad: flat in each axis plane with either winding, on
// integer coordinates (ties in the sweep order and in the computed normal),
// bent out of their plane, and turned at random.
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "model/quad_split.h"
#include "quib/mesh.h"

namespace {

struct Delivered {
  std::vector<int> corners;
  bool error = false;
};
Delivered *delivered = nullptr;

void GLAPIENTRY on_begin(GLenum) {}
void GLAPIENTRY on_end() {}
void GLAPIENTRY on_edge_flag(GLboolean) {}
void GLAPIENTRY on_vertex(void *data) { delivered->corners.push_back((int)(long)data); }
void GLAPIENTRY on_error(GLenum) { delivered->error = true; }

// The corners the tessellator delivers for the quad, set up as the
// program's triangulation sets it up (separate triangles, no combining).
Delivered tessellate(const double q[4][3]) {
  static GLUtesselator *tess = [] {
    GLUtesselator *t = gluNewTess();
    gluTessCallback(t, GLU_TESS_BEGIN, (_GLUfuncptr)on_begin);
    gluTessCallback(t, GLU_TESS_VERTEX, (_GLUfuncptr)on_vertex);
    gluTessCallback(t, GLU_TESS_END, (_GLUfuncptr)on_end);
    gluTessCallback(t, GLU_TESS_ERROR, (_GLUfuncptr)on_error);
    gluTessCallback(t, GLU_TESS_EDGE_FLAG, (_GLUfuncptr)on_edge_flag);
    return t;
  }();
  Delivered d;
  delivered = &d;
  double coords[4][3];
  gluTessBeginPolygon(tess, nullptr);
  gluTessBeginContour(tess);
  for (int k = 0; k < 4; k++) {
    for (int i = 0; i < 3; i++) coords[k][i] = q[k][i];
    gluTessVertex(tess, coords[k], (void *)(long)k);
  }
  gluTessEndContour(tess);
  gluTessEndPolygon(tess);
  delivered = nullptr;
  return d;
}

TEST(QuadSplit, EveryKindOfQuadSplitsAsTheTessellatorSplitsIt) {
  std::mt19937 rng(46);
  std::uniform_real_distribution<double> unit(-1, 1);
  std::uniform_int_distribution<int> small(-3, 2);
  enum Kind { FLAT, INTEGER, BENT, TURNED, KINDS };
  const int per_kind = 20000;
  for (int kind = 0; kind < KINDS; kind++) {
    int split = 0;
    for (int n = 0; n < per_kind; n++) {
      double q[4][3];
      const int axis = n % 3;
      for (int k = 0; k < 4; k++)
        for (int i = 0; i < 3; i++) {
          switch (kind) {
            case FLAT: q[k][i] = i == axis ? 0.5 : unit(rng); break;
            case INTEGER: q[k][i] = small(rng); break;
            case BENT: q[k][i] = i == axis ? 0.01 * unit(rng) : unit(rng); break;
            default: q[k][i] = unit(rng); break;
          }
        }
      if (kind == TURNED) {
        // A convex quad in a plane turned at random.
        const double a = unit(rng) * M_PI, b = unit(rng) * M_PI;
        const double u[3] = {std::cos(a), std::sin(a) * std::cos(b), std::sin(a) * std::sin(b)};
        const double w[3] = {-std::sin(a), std::cos(a) * std::cos(b), std::cos(a) * std::sin(b)};
        const double r = 1 + unit(rng) * 0.5;
        for (int k = 0; k < 4; k++) {
          const double angle = k * M_PI / 2 + 0.6 * unit(rng);
          for (int i = 0; i < 3; i++) q[k][i] = r * (std::cos(angle) * u[i] + std::sin(angle) * w[i]);
        }
      }
      int order[6];
      if (!quad_split_corners(q, order)) continue;
      split++;
      const Delivered d = tessellate(q);
      ASSERT_FALSE(d.error) << "kind " << kind << " quad " << n;
      ASSERT_EQ(d.corners, std::vector<int>(order, order + 6)) << "kind " << kind << " quad " << n;
    }
    // Each kind holds convex quads, which must take the shape-only split.
    EXPECT_GT(split, 0) << "kind " << kind;
  }
}

TEST(QuadSplit, ConvexSquaresInEachWindingAreSplitAndTheRestAreLeftToTheTessellator) {
  const struct {
    const char *name;
    double q[4][3];
    bool split;
  } cases[] = {
      {"square, counter-clockwise", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true},
      {"square, clockwise", {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, true},
      {"square across x", {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}, true},
      {"concave dart", {{0, 0, 0}, {2, 1, 0}, {0, 2, 0}, {0.5, 1, 0}}, false},
      {"bow tie", {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}}, false},
      {"three in a line", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}}, false},
      {"all at one point", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, false},
  };
  for (const auto &c : cases) {
    int order[6];
    EXPECT_EQ(quad_split_corners(c.q, order), c.split) << c.name;
    if (c.split) EXPECT_EQ(std::vector<int>(order, order + 6), tessellate(c.q).corners) << c.name;
  }
}

// Edges of random triangle meshes (sides shared by two, three or more
// triangles, sides met in both directions) against a plain search.
TEST(QuadSplit, MeshEdgesOfRandomTrianglesMatchAPlainSearch) {
  std::mt19937 rng(7);
  for (int round = 0; round < 20; round++) {
    const int vertices = 4 + round * 3;
    std::uniform_int_distribution<int> pick(0, vertices - 1);
    QBMesh_t *m = qb_new_mesh();
    std::vector<QBMeshTriangle_t> tris(40 + (size_t)round * 10);
    for (QBMeshTriangle_t &t : tris) {
      t = QBMeshTriangle_t{};
      do {
        t.v[0] = pick(rng), t.v[1] = pick(rng), t.v[2] = pick(rng);
      } while (t.v[0] == t.v[1] || t.v[1] == t.v[2] || t.v[0] == t.v[2]);
    }
    qb_mesh_add_triangles(m, tris.data(), (int)tris.size());
    std::vector<QBMeshEdge_t> want;  // first met first
    for (int t = 0; t < m->num_triangles; t++)
      for (int k = 0; k < 3; k++) {
        const int a = m->triangles[t].v[k], b = m->triangles[t].v[(k + 1) % 3];
        bool found = false;
        for (QBMeshEdge_t &e : want)
          if ((e.v[0] == a && e.v[1] == b) || (e.v[0] == b && e.v[1] == a)) e.t[1] = t, found = true;
        if (!found) want.push_back(QBMeshEdge_t{{a, b}, {t, t}});
      }
    ASSERT_EQ(qb_mesh_find_edges(m), (int)want.size()) << "round " << round;
    for (size_t i = 0; i < want.size(); i++) {
      const QBMeshEdge_t &got = m->edges[want.size() - 1 - i];  // newest first
      EXPECT_TRUE(got.v[0] == want[i].v[0] && got.v[1] == want[i].v[1] && got.t[0] == want[i].t[0] &&
                  got.t[1] == want[i].t[1])
          << "round " << round << " edge " << i;
    }
    qb_mesh_free(m);
  }
}

}  // namespace
