#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <vector>

#include "geometry_fixtures.h"
#include "quib/normals.h"
#include "quib/vector.h"

namespace {

// An eight-sided prism: ring vertices b0..b7 (y = 0) and t0..t7 (y = 1),
// eight outward side quads (neighbours meet at 45 degrees) and two caps
// (at 90 degrees to the sides).
void build_prism(Geometry &g) {
  for (int ring = 0; ring < 2; ring++)
    for (int i = 0; i < 8; i++) {
      double a = i * M_PI / 4;
      g.vertex((float)std::cos(a), (float)ring, (float)std::sin(a));
    }
  for (int i = 0; i < 8; i++) {
    int j = (i + 1) % 8;
    g.surface({i, 8 + i, 8 + j, j});
  }
  g.surface({0, 1, 2, 3, 4, 5, 6, 7});         // bottom, facing -y
  g.surface({15, 14, 13, 12, 11, 10, 9, 8});   // top, facing +y
}

Point3 sum_normalised(const std::vector<Point3> &ns) {
  Point3 s{0, 0, 0};
  for (const Point3 &n : ns) s.x += n.x, s.y += n.y, s.z += n.z;
  normalize_point(&s);
  return s;
}

float dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

void expect_near(const Point3 &got, const Point3 &want, float tol, const char *what) {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
  EXPECT_NEAR(got.z, want.z, tol) << what;
}

bool finite(const Point3 &p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

TEST(CreaseAngle, SmoothsAcrossEdgesUnderTheAngleOnly) {
  // A corner takes the surfaces at its vertex that meet its own within the
  // crease angle: side neighbours meet at 45 degrees, sides and caps at 90.
  struct Case {
    float crease;
    bool smooth_sides;  // side corners join the neighbouring side
    bool smooth_caps;   // sides and caps join
  } cases[] = {{0, false, false}, {30, false, false}, {60, true, false}, {100, true, true}, {180, true, true}};
  for (const Case &c : cases) {
    Geometry g;
    build_prism(g);
    qb_object_set_crease_angle(g.o, c.crease);
    object_calc_normals_force(g.o);
    for (Surface *s : g.s) {
      for (listitem *l = s->svlist; l; l = l->next) {
        SVertex *corner = (SVertex *)l->data;
        // The surfaces at this corner's vertex that the rule admits.
        std::vector<Point3> admitted{s->normal};
        for (Surface *r : g.s) {
          if (r == s || !surface_contains_vertex(r, corner->vertex)) continue;
          bool r_is_cap = r->numvert == 8, s_is_cap = s->numvert == 8;
          bool join = (r_is_cap || s_is_cap) ? c.smooth_caps : c.smooth_sides;
          if (join) admitted.push_back(r->normal);
        }
        expect_near(corner->normal, sum_normalised(admitted), 1e-6f, "corner normal");
      }
    }
  }
}

TEST(CreaseAngle, CubeCornersFlatAt45AndAveragedAt91) {
  for (float crease : {45.0f, 91.0f}) {
    Geometry g;
    build_cube(g);
    qb_object_set_crease_angle(g.o, crease);
    object_calc_normals_force(g.o);
    float third = 1.0f / std::sqrt(3.0f);
    for (Surface *s : g.s)
      for (listitem *l = s->svlist; l; l = l->next) {
        SVertex *c = (SVertex *)l->data;
        if (crease == 45.0f) {
          expect_near(c->normal, s->normal, 0, "flat");
        } else {
          Point3 want{c->vertex->x ? third : -third, c->vertex->y ? third : -third, c->vertex->z ? third : -third};
          expect_near(c->normal, want, 1e-6f, "averaged");
        }
      }
  }
}

struct Snapshot {
  std::vector<Point3> surface_normals, centres, corner_normals;
  explicit Snapshot(const Geometry &g) {
    for (Surface *s : g.s) {
      surface_normals.push_back(s->normal);
      centres.push_back(s->centre);
      for (listitem *l = s->svlist; l; l = l->next) corner_normals.push_back(((SVertex *)l->data)->normal);
    }
  }
};

void expect_same(const std::vector<Point3> &a, const std::vector<Point3> &b, float tol, const char *what) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); i++) {
    if (tol == 0) {
      EXPECT_EQ(a[i].x, b[i].x) << what << " " << i;
      EXPECT_EQ(a[i].y, b[i].y) << what << " " << i;
      EXPECT_EQ(a[i].z, b[i].z) << what << " " << i;
    } else {
      expect_near(a[i], b[i], tol, what);
    }
  }
}

TEST(Refresh, IncrementalAfterAMoveEqualsAFullRecompute) {
  // 0 and 180 are special in the full pass only (plain copy, one sum per
  // vertex), so there the two agree up to rounding; elsewhere exactly.
  for (float crease : {0.0f, 30.0f, 60.0f, 100.0f, 180.0f}) {
    for (int fixture = 0; fixture < 2; fixture++) {
      Geometry g;
      if (fixture == 0)
        build_prism(g);
      else
        build_grid(g, 4, 3);
      qb_object_set_crease_angle(g.o, crease);
      object_calc_normals_force(g.o);

      Point3 offset{0.1f, 0.3f, -0.2f};
      qb_vertex_translate(g.v[9], &offset);
      g.o->refresh();
      EXPECT_FALSE(g.v[9]->flags & VERTEX_NORMALS_DIRTY);
      Snapshot incremental(g);

      object_calc_normals_force(g.o);
      Snapshot full(g);
      float tol = (crease == 0 || crease == 180) ? 1e-6f : 0;
      SCOPED_TRACE(testing::Message() << "crease " << crease << " fixture " << fixture);
      expect_same(incremental.surface_normals, full.surface_normals, 0, "surface normal");
      expect_same(incremental.centres, full.centres, 0, "centre");
      expect_same(incremental.corner_normals, full.corner_normals, tol, "corner normal");
    }
  }
}

TEST(Refresh, ReachesOneRingOnly) {
  // A strip of four quads; moving vertex 4 (a corner of the last quad,
  // 3-8-9-4) recomputes that quad and the corners at its four vertices.
  Geometry g;
  build_grid(g, 4, 1);
  qb_object_set_crease_angle(g.o, 30);
  object_calc_normals_force(g.o);
  const Point3 sentinel{9, 9, 9};
  for (Surface *s : g.s) {
    s->normal = sentinel;
    for (listitem *l = s->svlist; l; l = l->next) ((SVertex *)l->data)->normal = sentinel;
  }
  Point3 up{0, 0.5f, 0};
  qb_vertex_translate(g.v[4], &up);
  g.o->refresh();

  auto in_ring = [&](Vertex *v) { return v == g.v[3] || v == g.v[4] || v == g.v[8] || v == g.v[9]; };
  for (size_t i = 0; i < g.s.size(); i++) EXPECT_EQ(g.s[i]->normal.x == 9.0f, i != 3) << "surface " << i;
  for (Surface *s : g.s)
    for (listitem *l = s->svlist; l; l = l->next) {
      SVertex *c = (SVertex *)l->data;
      EXPECT_EQ(c->normal.x == 9.0f, !in_ring(c->vertex));
    }
  // Index fields: list positions, 0 for the vertex that was dirty.
  EXPECT_EQ(g.v[4]->index, 0);
  EXPECT_EQ(g.v[3]->index, 3);
  EXPECT_EQ(g.v[9]->index, 9);
}

TEST(Refresh, ConsumesFlags) {
  Geometry g;
  build_cube(g);
  g.o->flags |= OBJECT_CHANGED | OBJECT_NORMALS_DIRTY;
  g.o->flags &= ~(OBJECT_SUBDIV_DIRTY | OBJECT_EDGES_DIRTY);
  g.o->refresh();
  EXPECT_FALSE(g.o->flags & OBJECT_CHANGED);
  EXPECT_FALSE(g.o->flags & OBJECT_NORMALS_DIRTY);
  EXPECT_TRUE(g.o->flags & OBJECT_SUBDIV_DIRTY);
  EXPECT_TRUE(g.o->flags & OBJECT_EDGES_DIRTY);
  for (Surface *s : g.s) EXPECT_FALSE(s->flags & SURFACE_NORMAL_DIRTY);
}

TEST(Refresh, DragPassKeepsTheMarksForTheFinalRefresh) {
  Geometry g;
  build_grid(g, 2, 1);
  qb_object_set_crease_angle(g.o, 30);
  object_calc_normals_force(g.o);
  g.v[1]->pending = Point3{0, 1, 0};
  g.v[1]->flags |= VERTEX_NORMALS_DIRTY;
  g.s[0]->flags |= SURFACE_NORMAL_DIRTY;
  object_update_dirty_normals(g.o, 0);
  EXPECT_GT(std::fabs(g.s[0]->normal.z), 0.1f);  // tilted by the pending offset
  EXPECT_TRUE(g.s[0]->flags & SURFACE_NORMAL_DIRTY);
  EXPECT_TRUE(g.v[1]->flags & VERTEX_NORMALS_DIRTY);
  object_update_dirty_normals(g.o, 1);
  EXPECT_FALSE(g.s[0]->flags & SURFACE_NORMAL_DIRTY);
  EXPECT_FALSE(g.v[1]->flags & VERTEX_NORMALS_DIRTY);
}

TEST(SurfaceNormal, Cases) {
  struct Case {
    const char *name;
    std::vector<Point3> corners;
    Point3 normal;  // expected unit normal, or zero
  } cases[] = {
      {"square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 0, 1}},
      {"collinear first three", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}, {0, 0, 1}},
      {"repeated vertex in a row", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 0, 1}},
      // Every run of three successive corners holds the repeated vertex
      // twice and the runs do not wrap: no normal, but a finite one.
      {"repeated vertex, no clean run", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {0, 0, 0}},
      {"zero area", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, {0, 0, 0}},
      {"one point thrice", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, {0, 0, 0}},
      {"huge", {{0, 0, 0}, {3e25f, 0, 0}, {3e25f, 3e25f, 0}}, {0, 0, 1}},
      {"tiny", {{0, 0, 0}, {1e-25f, 0, 0}, {1e-25f, 1e-25f, 0}}, {0, 0, 1}},
      {"infinite", {{0, 0, 0}, {INFINITY, 0, 0}, {0, 1, 0}}, {0, 0, 0}},
  };
  for (const Case &c : cases) {
    Geometry g;
    Surface *s = new_surface();
    for (const Point3 &p : c.corners) surface_add_vertex(s, g.vertex(p.x, p.y, p.z), 0, 0);
    object_add_surface(g.o, s);
    surface_calc_normal(s);
    EXPECT_TRUE(finite(s->normal)) << c.name;
    expect_near(s->normal, c.normal, 1e-6f, c.name);
    EXPECT_FALSE(s->flags & SURFACE_NORMAL_DIRTY);
  }
}

TEST(SurfaceNormal, DegenerateNeighboursLeaveCornerNormalsFinite) {
  for (float crease : {0.0f, 60.0f, 100.0f, 180.0f}) {
    Geometry g;
    build_grid(g, 2, 1);
    // A sliver with no area on the edge 1-4, and a surface on one point.
    g.surface({1, 4, 4});
    g.surface({2, 2, 2});
    qb_object_set_crease_angle(g.o, crease);
    object_calc_normals_force(g.o);
    Point3 up{0, 0.25f, 0};
    qb_vertex_translate(g.v[4], &up);
    g.o->refresh();
    for (Surface *s : g.s) {
      EXPECT_TRUE(finite(s->normal));
      for (listitem *l = s->svlist; l; l = l->next) EXPECT_TRUE(finite(((SVertex *)l->data)->normal)) << crease;
    }
  }
}

TEST(SurfaceNormal, PendingOffsetTiltsTheNormalNotTheCentre) {
  Geometry g;
  build_grid(g, 1, 1);
  g.v[3]->pending = Point3{0, 1, 0};  // vertex (1, 0, 0) lifted
  surface_calc_normal(g.s[0]);
  expect_near(g.s[0]->centre, Point3{0.5f, 0, 0.5f}, 0, "centre");
  EXPECT_LT(g.s[0]->normal.x, -0.1f);
  EXPECT_NEAR(std::sqrt(dot(g.s[0]->normal, g.s[0]->normal)), 1.0f, 1e-6f);
}

TEST(SurfaceNormal, LineOfTwoCornersKeepsNormalAndCentre) {
  Geometry g;
  g.vertex(0, 0, 0), g.vertex(1, 0, 0);
  Surface *line = g.surface({0, 1}, SURFACE_LINE);
  line->normal = Point3{0, 0, 7};
  line->centre = Point3{5, 5, 5};
  surface_calc_normal(line);
  expect_near(line->normal, Point3{0, 0, 7}, 0, "normal");
  expect_near(line->centre, Point3{5, 5, 5}, 0, "centre");
  EXPECT_FALSE(line->flags & SURFACE_NORMAL_DIRTY);
}

}  // namespace

// ---- Spread over threads ----

#include "model/normals_pass.h"
#include "model/parallel.h"
#include "object_fixtures.h"

namespace {

// Every normal, centre and flag the full pass writes, as bits.
std::vector<uint32_t> normal_bits(QBObject *o) {
  std::vector<uint32_t> bits;
  auto put = [&](const Point3 &p) {
    for (float f : {p.x, p.y, p.z}) {
      uint32_t u;
      std::memcpy(&u, &f, 4);
      bits.push_back(u);
    }
  };
  for (listitem *l = o->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    put(s->normal);
    put(s->centre);
    bits.push_back(s->flags);
    for (listitem *c = s->svlist; c; c = c->next) put(((SVertex *)c->data)->normal);
  }
  for (listitem *l = o->geom.vertexlist; l; l = l->next) {
    bits.push_back(((Vertex *)l->data)->flags);
    bits.push_back((uint32_t)((Vertex *)l->data)->index);
  }
  for (listitem *k = o->children; k; k = k->next) {
    std::vector<uint32_t> more = normal_bits((QBObject *)k->data);
    bits.insert(bits.end(), more.begin(), more.end());
  }
  return bits;
}

// A bumpy k x k grid of quads with a fold, a bow-tie and a surface that
// visits one vertex twice, so that corners see many neighbours.
QBObject *bumpy_grid(int k) {
  QBObject *o = qb_new_object();
  std::vector<Vertex *> v;
  listitem *tail = nullptr;
  for (int j = 0; j <= k; j++)
    for (int i = 0; i <= k; i++) {
      float h = (float)((i * 7 + j * 13) % 5) * 0.3f + (i == k / 2 ? 2.0f : 0.0f);
      v.push_back(new_vertex_set((float)i, h, (float)j));
      tail = qb_object_add_vertex_fast(o, v.back(), tail);
    }
  tail = nullptr;
  for (int j = 0; j < k; j++)
    for (int i = 0; i < k; i++) {
      size_t a = (size_t)j * (k + 1) + i;
      Surface *s = new_surface();
      if ((i + j) % 17 == 0) surface_add_quad_refs(s, v[a], v[a + k + 2], v[a + 1], v[a + k + 1]);
      else surface_add_quad_refs(s, v[a], v[a + 1], v[a + k + 2], v[a + k + 1]);
      if ((i * j) % 29 == 1) surface_add_vertex(s, v[a], 0, 0);
      tail = object_add_surface_fast(o, s, tail);
    }
  return o;
}

class ParallelNormals : public SceneTest {
 protected:
  void TearDown() override {
    qb_set_worker_count(0);
    SceneTest::TearDown();
  }
};

TEST_F(ParallelNormals, SameBitsAsOneThreadAtEveryCreaseAngle) {
  QBObject *o = bumpy_grid(140);  // 19600 quads: the spread pass
  object_add_child(world, o);
  for (float crease : {0.0f, 30.0f, 45.0f, 91.0f, 180.0f}) {
    qb_object_set_crease_angle(o, crease);
    auto all_dirty = [o] {
      for (listitem *l = o->geom.vertexlist; l; l = l->next) ((Vertex *)l->data)->flags |= VERTEX_NORMALS_DIRTY;
    };
    all_dirty();
    qb_set_worker_count(1);
    object_calc_normals_force(o);
    std::vector<uint32_t> serial = normal_bits(o);
    all_dirty();
    qb_set_worker_count(8);
    object_calc_normals_force(o);
    EXPECT_TRUE(serial == normal_bits(o)) << "crease " << crease;
  }
}

// The drag's pass over many flagged vertices (spread over the threads)
// gives the corners at those vertices the bits the full pass gives them,
// and leaves every other corner alone.
TEST_F(ParallelNormals, DragPassOverManyFlaggedVerticesMatchesTheFullPass) {
  QBObject *o = bumpy_grid(140);
  object_add_child(world, o);
  const Point3 sentinel{9, 9, 9};
  for (float crease : {30.0f, 45.0f, 91.0f, 150.0f}) {
    SCOPED_TRACE(testing::Message() << "crease " << crease);
    qb_object_set_crease_angle(o, crease);
    object_calc_normals_force(o);
    int i = 0;
    for (listitem *l = o->geom.vertexlist; l; l = l->next, i++) {
      Vertex *v = (Vertex *)l->data;
      const bool moved = i % 10 != 0;  // 17,893 flagged
      v->pending = moved ? Point3{0.05f * (float)(i % 7), 0.3f, -0.01f * (float)(i % 3)} : Point3{0, 0, 0};
      if (moved) v->flags |= VERTEX_NORMALS_DIRTY;
    }
    for (listitem *l = o->geom.surfacelist; l; l = l->next) {
      Surface *s = (Surface *)l->data;
      s->flags |= SURFACE_NORMAL_DIRTY;
      for (listitem *c = s->svlist; c; c = c->next) ((SVertex *)c->data)->normal = sentinel;
    }
    qb_set_worker_count(8);
    object_update_dirty_normals(o, 0);
    std::vector<Point3> drag;
    for (listitem *l = o->geom.surfacelist; l; l = l->next)
      for (listitem *c = ((Surface *)l->data)->svlist; c; c = c->next) drag.push_back(((SVertex *)c->data)->normal);
    object_calc_normals_force(o);
    size_t k = 0, differ = 0, touched = 0;
    for (listitem *l = o->geom.surfacelist; l; l = l->next)
      for (listitem *c = ((Surface *)l->data)->svlist; c; c = c->next, k++) {
        SVertex *corner = (SVertex *)c->data;
        const bool flagged = (corner->vertex->pending.y != 0);
        const Point3 want = flagged ? corner->normal : sentinel;
        if (std::memcmp(&drag[k], &want, sizeof want) != 0) differ++;
        if (flagged) touched++;
      }
    EXPECT_EQ(differ, 0u);
    EXPECT_GT(touched, 16384u);
    for (listitem *l = o->geom.vertexlist; l; l = l->next) {
      Vertex *v = (Vertex *)l->data;
      v->pending = Point3{0, 0, 0};
      v->flags &= ~VERTEX_NORMALS_DIRTY;
    }
  }
}

// A reader that built an object keeps its surfaces and vertices in list
// order and hands them to the full pass, which then reads the corners' vertices
// from flat arrays instead of walking the lists again. Small objects take that
// pass on the calling thread: the same bits as the pass over the lists, at
// every crease angle, on a grid with a fold, a bow-tie and a surface passing
// a vertex twice, and with a line and a one-corner surface besides.
TEST_F(ParallelNormals, SmallObjectPassOverListsAtHandGivesTheListPassBits) {
  for (int workers : {1, 8})
    for (float crease : {0.0f, 30.0f, 45.0f, 91.0f, 180.0f}) {
      SCOPED_TRACE(testing::Message() << "workers " << workers << " crease " << crease);
      qb_set_worker_count(workers);
      QBObject *o = bumpy_grid(12);
      Vertex *a = (Vertex *)o->geom.vertexlist->data, *b = (Vertex *)o->geom.vertexlist->next->data;
      Surface *line = new_surface();
      surface_set_type(line, SURFACE_LINE);
      surface_add_vertex(line, a, 0, 0);
      surface_add_vertex(line, b, 0, 0);
      object_add_surface(o, line);
      Surface *dot = new_surface();
      surface_add_vertex(dot, b, 0, 0);
      object_add_surface(o, dot);
      object_add_child(world, o);
      qb_object_set_crease_angle(o, crease);
      auto all_dirty = [o] {
        for (listitem *l = o->geom.vertexlist; l; l = l->next) ((Vertex *)l->data)->flags |= VERTEX_NORMALS_DIRTY;
        for (listitem *l = o->geom.surfacelist; l; l = l->next) {
          Surface *s = (Surface *)l->data;
          s->flags |= SURFACE_NORMAL_DIRTY;
          s->normal = s->centre = Point3{5, 5, 5};
          for (listitem *c = s->svlist; c; c = c->next) ((SVertex *)c->data)->normal = Point3{5, 5, 5};
        }
      };
      all_dirty();
      object_calc_normals_force(o);
      const std::vector<uint32_t> walked = normal_bits(o);
      std::vector<Surface *> surfaces;
      std::vector<Vertex *> vertices;
      for (listitem *l = o->geom.surfacelist; l; l = l->next) surfaces.push_back((Surface *)l->data);
      for (listitem *l = o->geom.vertexlist; l; l = l->next) vertices.push_back((Vertex *)l->data);
      all_dirty();
      object_calc_normals_force_with(o, [&](QBObject *, const std::vector<Surface *> **s,
                                            const std::vector<Vertex *> **v) {
        *s = &surfaces;
        *v = &vertices;
        return true;
      });
      EXPECT_TRUE(walked == normal_bits(o));
      object_remove_child(world, o);
      object_free(o);
    }
}

TEST_F(ParallelNormals, ManySmallObjectsSideBySide) {
  QBObject *g = (QBObject *)qb_new_group();
  object_add_child(world, g);
  for (int i = 0; i < 60; i++) {
    QBObject *o = bumpy_grid(10 + i % 7);
    qb_object_set_crease_angle(o, (float)(i * 3));
    object_add_child(g, o);
  }
  qb_set_worker_count(1);
  object_calc_normals_force(g);
  std::vector<uint32_t> serial = normal_bits(g);
  qb_set_worker_count(8);
  object_calc_normals_force(g);
  EXPECT_TRUE(serial == normal_bits(g));
}

}  // namespace

namespace {

// After the full pass every vertex is up to date at every crease angle, the
// flat (0) and fully smooth (180) ones included: a later refresh with
// nothing changed recomputes nothing (a corner normal set by hand stays).
TEST_F(ParallelNormals, FullPassLeavesNoVertexDirtyAtAnyCreaseAngle) {
  struct Case {
    int grid;     // quads a side
    int workers;  // 8 with a big grid: the spread pass
  } cases[] = {{6, 1}, {140, 8}};
  for (const Case &c : cases)
    for (float crease : {0.0f, 30.0f, 180.0f}) {
      QBObject *o = bumpy_grid(c.grid);
      object_add_child(world, o);
      qb_set_worker_count(c.workers);
      qb_object_set_crease_angle(o, crease);
      object_calc_normals_force(o);
      int dirty = 0;
      for (listitem *l = o->geom.vertexlist; l; l = l->next)
        if (((Vertex *)l->data)->flags & VERTEX_NORMALS_DIRTY) dirty++;
      EXPECT_EQ(dirty, 0) << "grid " << c.grid << " crease " << crease;
      SVertex *corner = (SVertex *)((Surface *)o->geom.surfacelist->data)->svlist->data;
      corner->normal = Point3{0, 0, 7};
      o->refresh();
      EXPECT_EQ(corner->normal.z, 7.0f) << "grid " << c.grid << " crease " << crease;
      object_remove_child(world, o);
      object_free(o);
    }
}

}  // namespace

namespace {

// Corner normals by the crease rules. The full pass: 0 keeps each corner's
// surface normal, 180 gives every corner at a vertex the sum of all its
// surfaces (a surface facing exactly the other way and one passing the
// vertex twice included), any other angle adds the surfaces within it. The
// refresh over dirty vertices adds the surfaces within the angle at 0 and
// 180 too (a surface facing exactly the other way is not within 180, and a
// surface passing the vertex twice counts once); at any other angle it
// gives the same bits as the full pass. A new object's refresh is checked,
// one by one and with enough vertices for the threads.
TEST_F(ParallelNormals, DirtyVertexRefreshEqualsTheFullPassBetween0And180) {
  struct Case {
    int grid;
    int workers;
  } sizes[] = {{8, 1}, {130, 8}};  // 131 x 131 = 17,161 dirty vertices: the spread pass
  for (const Case &size : sizes)
    for (float crease : {0.0f, 1e-3f, 30.0f, 91.0f, 179.0f, 180.0f}) {
      SCOPED_TRACE(testing::Message() << "grid " << size.grid << " crease " << crease);
      QBObject *o = bumpy_grid(size.grid);
      // Each of a few quads again the other way round: normals exactly
      // opposite at the same vertices.
      int n = 0;
      std::vector<Surface *> originals;
      for (listitem *l = o->geom.surfacelist; l && n < 5; l = l->next, n++) originals.push_back((Surface *)l->data);
      for (Surface *s : originals) {
        Surface *back = new_surface();
        std::vector<Vertex *> corners;
        for (listitem *c = s->svlist; c; c = c->next) corners.push_back(((SVertex *)c->data)->vertex);
        for (size_t k = corners.size(); k-- > 0;) surface_add_vertex(back, corners[k], 0, 0);
        object_add_surface(o, back);
      }
      object_add_child(world, o);
      qb_set_worker_count(size.workers);
      o->crease_angle = crease;
      o->flags |= OBJECT_NORMALS_DIRTY;
      o->refresh();
      auto corner_bits = [o] {
        std::vector<uint32_t> bits;
        for (listitem *l = o->geom.surfacelist; l; l = l->next)
          for (listitem *c = ((Surface *)l->data)->svlist; c; c = c->next) {
            const Point3 &p = ((SVertex *)c->data)->normal;
            for (float f : {p.x, p.y, p.z}) {
              uint32_t u;
              std::memcpy(&u, &f, 4);
              bits.push_back(u);
            }
          }
        return bits;
      };
      std::vector<uint32_t> full = corner_bits();
      // As made: every vertex and surface out of date, the corners unknown.
      for (listitem *l = o->geom.vertexlist; l; l = l->next) ((Vertex *)l->data)->flags |= VERTEX_NORMALS_DIRTY;
      for (listitem *l = o->geom.surfacelist; l; l = l->next)
        for (listitem *c = ((Surface *)l->data)->svlist; c; c = c->next) ((SVertex *)c->data)->normal = Point3{9, 9, 9};
      o->flags &= ~OBJECT_NORMALS_DIRTY;
      o->refresh();
      if (crease != 0.0f && crease != 180.0f) {
        EXPECT_TRUE(full == corner_bits());
      } else {
        // Each corner: its surface's normal plus every other surface at
        // its vertex (once per corner there) whose normal's dot product
        // with it passes the cosine of the angle, normalised.
        const float k = std::cos(crease * 3.1415927f / 180.0f);
        std::unordered_map<Vertex *, std::vector<Surface *>> around;
        for (listitem *l = o->geom.surfacelist; l; l = l->next)
          for (listitem *c = ((Surface *)l->data)->svlist; c; c = c->next)
            around[((SVertex *)c->data)->vertex].push_back((Surface *)l->data);
        int wrong = 0;
        for (listitem *l = o->geom.surfacelist; l; l = l->next) {
          Surface *s = (Surface *)l->data;
          for (listitem *c = s->svlist; c; c = c->next) {
            const std::vector<Surface *> &at = around[((SVertex *)c->data)->vertex];
            Point3 want = s->normal;
            for (size_t r = at.size(); r-- > 0;)
              if (at[r] != s && dot(s->normal, at[r]->normal) > k)
                want.x += at[r]->normal.x, want.y += at[r]->normal.y, want.z += at[r]->normal.z;
            normalize_point(&want);
            const Point3 &got = ((SVertex *)c->data)->normal;
            wrong += !(std::fabs(got.x - want.x) <= 1e-6f && std::fabs(got.y - want.y) <= 1e-6f &&
                       std::fabs(got.z - want.z) <= 1e-6f);
          }
        }
        EXPECT_EQ(wrong, 0);
      }
      object_remove_child(world, o);
      object_free(o);
    }
}

// At 180 the refresh over dirty vertices does not add a surface facing
// exactly the other way: a flat square, the same square turned over and a
// square standing up along one edge; a corner of the flat square on that
// edge takes its own normal and the standing one's, where the full pass
// gives every surface there, the two flat ones cancelling.
TEST(Refresh, IncrementalAt180LeavesOutASurfaceFacingTheOtherWay) {
  Geometry g;
  g.vertex(0, 0, 0), g.vertex(1, 0, 0), g.vertex(1, 0, 1), g.vertex(0, 0, 1);
  g.vertex(0, 1, 0), g.vertex(1, 1, 0);
  g.surface({0, 3, 2, 1});  // flat, facing +y
  g.surface({1, 2, 3, 0});  // the same, turned over
  g.surface({0, 1, 5, 4});  // standing on the edge 0-1, facing +z
  qb_object_set_crease_angle(g.o, 180);
  object_calc_normals_force(g.o);
  const Point3 up = g.s[0]->normal, front = g.s[2]->normal;
  ASSERT_EQ(dot(up, g.s[1]->normal), -1.0f);
  Point3 full = ((SVertex *)g.s[0]->svlist->data)->normal;
  expect_near(full, sum_normalised({up, g.s[1]->normal, front}), 1e-6f, "full pass at vertex 0");
  // A move of the far corner of the standing square refreshes the corners
  // of vertex 0 (one ring) by the incremental pass.
  Point3 offset{0, 0.25f, 0};
  qb_vertex_translate(g.v[4], &offset);
  g.o->refresh();
  const Point3 moved_front = g.s[2]->normal;
  expect_near(((SVertex *)g.s[0]->svlist->data)->normal, sum_normalised({up, moved_front}), 1e-6f,
              "flat square's corner at vertex 0");
  // The turned-over square's corner at vertex 0 is its last.
  listitem *last = g.s[1]->svlist;
  while (last->next) last = last->next;
  expect_near(((SVertex *)last->data)->normal, sum_normalised({g.s[1]->normal, moved_front}), 1e-6f,
              "turned-over square's corner at vertex 0");
}

}  // namespace
