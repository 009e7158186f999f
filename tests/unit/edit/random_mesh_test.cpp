// Reduction and subdivision on random meshes: tori of quads and triangles
// (closed), and grids with holes, texture seams, fins on an edge shared by
// three surfaces, repeated surfaces, twin vertices at one place, loose
// vertices and polygons of many corners. Nothing crashes; every position is finite; every corner's
// vertex is one of the result's own; a reduction keeps at most the vertices
// it started with, in triangles of three distinct vertices (but where two
// source vertices share a place), and a reduced closed mesh has no border
// (the collapses may leave an edge shared by four triangles, not a hole); a
// subdivision step has the counts of its rule and keeps a closed mesh
// closed, and moving control vertices repositions the copy where a rebuild
// puts it. Edits of parts of random meshes leave them sound. More meshes
// with QUIB_RANDOM_MESH_SEEDS.
#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "edit_fixtures.h"
#include "geometry_fixtures.h"
#include "quib/normals.h"
#include "quib/pref_values.h"
#include "quib/prefs.h"
#include "quib/reduce.h"
#include "quib/subdivision.h"
#include "random_seeds.h"

namespace {

struct Built {
  bool closed = false;
};

// A random mesh into g: a torus (closed) or an open grid with extras.
Built random_mesh(std::mt19937 &rng, Geometry &g, bool torus) {
  Built b;
  std::uniform_real_distribution<float> jitter(-0.2f, 0.2f), uv(0, 1);
  const int nx = 3 + (int)(rng() % 8), ny = 3 + (int)(rng() % 8);
  auto at = [&](int i, int j) { return torus ? (j % ny) * nx + (i % nx) : j * (nx + 1) + i; };
  const int cols = torus ? nx : nx + 1, rows = torus ? ny : ny + 1;
  for (int j = 0; j < rows; j++)
    for (int i = 0; i < cols; i++) {
      if (torus) {
        const float u = 2 * (float)M_PI * i / nx, w = 2 * (float)M_PI * j / ny, r = 1 + 0.4f * std::cos(w);
        g.vertex(r * std::cos(u) * (1 + jitter(rng) * 0.1f), r * std::sin(u), 0.4f * std::sin(w) + jitter(rng) * 0.05f);
      } else {
        g.vertex((float)i + jitter(rng), (float)j + jitter(rng), jitter(rng) * 3);
      }
    }
  const bool seams = rng() % 2;
  auto add = [&](std::vector<int> corners) {
    Surface *p = new_surface();
    // A seam: some surfaces take texture coordinates of their own.
    const float du = seams && rng() % 4 == 0 ? 0.5f : 0;
    for (int c : corners) {
      Vertex *v = g.v[(size_t)c];
      surface_add_vertex(p, v, v->x * 0.1f + du, v->y * 0.1f);
    }
    object_add_surface(g.o, p);
    g.s.push_back(p);
  };
  for (int j = 0; j < ny; j++)
    for (int i = 0; i < nx; i++) {
      const int a = at(i, j), bb = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
      const unsigned kind = rng() % 10;
      if (!torus && kind == 0) continue;  // a hole
      if (kind < 5) {
        add({a, bb, c, d});
      } else if (kind < 8) {
        add({a, bb, c});
        add({a, c, d});
      } else {
        add({a, bb, d});
        add({bb, c, d});
      }
    }
  b.closed = torus;
  if (torus) return b;
  // Extras on the open grid.
  const int extras = (int)(rng() % 4);
  for (int k = 0; k < extras; k++) {
    const int i = (int)(rng() % nx), j = (int)(rng() % ny);
    switch (rng() % 5) {
      case 0: {  // a fin: a third surface on a grid edge
        g.vertex((float)i + 0.5f, (float)j, 2.0f);
        add({at(i, j), at(i + 1, j), (int)g.v.size() - 1});
        break;
      }
      case 1:  // a surface repeated
        if (!g.s.empty()) {
          std::vector<int> corners;
          Surface *s = g.s[rng() % g.s.size()];
          for (listitem *l = s->svlist; l; l = l->next)
            corners.push_back((int)(std::find(g.v.begin(), g.v.end(), ((SVertex *)l->data)->vertex) - g.v.begin()));
          add(corners);
        }
        break;
      case 2: {  // a twin vertex at one place, with a triangle of its own
        Vertex *t = g.v[(size_t)at(i, j)];
        g.vertex(t->x, t->y, t->z);
        add({(int)g.v.size() - 1, at(i + 1, j), at(i + 1, j + 1)});
        break;
      }
      case 3:  // a loose vertex, in no surface
        g.vertex((float)i + 0.5f, (float)j + 0.5f, 1.0f);
        break;
      default: {  // a polygon of many corners beside the grid
        const int n = 5 + (int)(rng() % 8), first = (int)g.v.size();
        for (int m = 0; m < n; m++)
          g.vertex(-3 + std::cos(6.2832f * m / n), (float)j + std::sin(6.2832f * m / n), 0.1f * (float)(m % 2));
        std::vector<int> corners;
        for (int m = 0; m < n; m++) corners.push_back(first + m);
        add(corners);
      }
    }
  }
  return b;
}

// The uses of each edge, by its ends' addresses in order.
std::map<std::pair<Vertex *, Vertex *>, int> directed_edges(QBObject *o) {
  std::map<std::pair<Vertex *, Vertex *>, int> e;
  for (listitem *l = o->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    for (listitem *c = s->svlist; c; c = c->next) {
      listitem *n = c->next ? c->next : s->svlist;
      e[{((SVertex *)c->data)->vertex, ((SVertex *)n->data)->vertex}]++;
    }
  }
  return e;
}

// Without a border: each edge used as often one way as the other.
bool is_balanced(QBObject *o) {
  const auto e = directed_edges(o);
  for (const auto &[k, n] : e) {
    auto back = e.find({k.second, k.first});
    if (back == e.end() || back->second != n) return false;
  }
  return !e.empty();
}

// Closed: each edge used once each way.
bool is_closed(QBObject *o) {
  const auto e = directed_edges(o);
  for (const auto &[k, n] : e) {
    auto back = e.find({k.second, k.first});
    if (n != 1 || back == e.end() || back->second != 1) return false;
  }
  return !e.empty();
}

void expect_sound(QBObject *o) {
  std::set<Vertex *> own;
  for (listitem *l = o->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    own.insert(v);
    ASSERT_TRUE(std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z));
  }
  EXPECT_EQ((int)own.size(), o->geom.numvert);
  int surfaces = 0;
  for (listitem *l = o->geom.surfacelist; l; l = l->next, surfaces++) {
    Surface *s = (Surface *)l->data;
    int corners = 0;
    for (listitem *c = s->svlist; c; c = c->next, corners++) ASSERT_TRUE(own.count(((SVertex *)c->data)->vertex));
    EXPECT_EQ(corners, s->numvert);
  }
  EXPECT_EQ(surfaces, o->geom.numsurface);
}

unsigned seed_count(unsigned normal) {
  const char *more = std::getenv("QUIB_RANDOM_MESH_SEEDS");
  return more ? (unsigned)std::atoi(more) : normal;
}

// A subdivision seed's draw: its generator, a torus or an open mesh, the
// level, and hard or soft borders (set in the preferences).
struct SubdivSeed {
  std::mt19937 rng;
  bool torus;
  int level;
  std::string name;
  explicit SubdivSeed(unsigned seed) : rng(seed), torus(seed % 3 == 0) {
    level = 1 + (int)(rng() % 2);
    prefs_subdiv_hard_boundaries = (int)(rng() % 2);
    name = "seed " + std::to_string(seed) + (torus ? " torus" : " open") + " level " + std::to_string(level) +
           (prefs_subdiv_hard_boundaries ? " hard" : " soft");
  }
};

// Levels up to 2, meshes of any size.
struct LargeSubdivPrefs : SubdivPrefs {
  LargeSubdivPrefs() {
    prefs_subdiv_max_level = 2;
    prefs_subdivision_max_polys = 1 << 20;
  }
};

}  // namespace

TEST(RandomMeshes, ReductionGivesSoundTrianglesAndClosedMeshesKeepNoBorder) {
  for (unsigned seed = first_seed(); seed < first_seed() + seed_count(60); seed++) {
    std::mt19937 rng(seed);
    const bool torus = seed % 3 == 0;
    const int percentage = (int)(rng() % 101);
    SCOPED_TRACE(testing::Message() << "seed " << seed << (torus ? " torus" : " open") << " " << percentage << "%");
    Geometry g;
    Built b = random_mesh(rng, g, torus);
    object_calc_normals_force(g.o);
    const int vertices = g.o->geom.numvert;
    QBObject *r = object_reduce(g.o, percentage);
    ASSERT_NE(r, nullptr);
    expect_sound(r);
    EXPECT_LE(r->geom.numvert, vertices);
    for (listitem *l = r->geom.surfacelist; l; l = l->next) {
      Surface *s = (Surface *)l->data;
      ASSERT_EQ(s->numvert, 3);
      Vertex *c[3];
      int k = 0;
      for (listitem *n = s->svlist; n; n = n->next) c[k++] = ((SVertex *)n->data)->vertex;
      // Remaining vertices at one place become one vertex of the result:
      // only there may a triangle pass a vertex twice.
      if (!(c[0] != c[1] && c[1] != c[2] && c[0] != c[2])) {
        Vertex *twice = c[0] == c[1] || c[0] == c[2] ? c[0] : c[1];
        int at_place = 0;
        for (listitem *n = g.o->geom.vertexlist; n; n = n->next) {
          Vertex *v = (Vertex *)n->data;
          at_place += v->x == twice->x && v->y == twice->y && v->z == twice->z;
        }
        EXPECT_GE(at_place, 2) << "a triangle with a repeated vertex";
      }
    }
    if (b.closed && r->geom.numsurface > 0) {
      EXPECT_TRUE(is_balanced(r)) << "a closed mesh reduced has a border";
    }
    object_free(r);
  }
}

TEST(RandomMeshes, SubdivisionHasItsRulesCountsAndKeepsClosedMeshesClosed) {
  LargeSubdivPrefs prefs;
  for (unsigned seed = first_seed(); seed < first_seed() + seed_count(60); seed++) {
    SubdivSeed c(seed);
    SCOPED_TRACE(c.name);
    Geometry g;
    Built b = random_mesh(c.rng, g, c.torus);
    object_calc_normals_force(g.o);
    // One step: a vertex per control vertex used, per edge and per polygon;
    // a quad per corner.
    std::set<std::pair<Vertex *, Vertex *>> edges;
    std::set<Vertex *> used;
    int corners = 0;
    for (listitem *l = g.o->geom.surfacelist; l; l = l->next) {
      Surface *s = (Surface *)l->data;
      for (listitem *c = s->svlist; c; c = c->next, corners++) {
        listitem *n = c->next ? c->next : s->svlist;
        Vertex *a = ((SVertex *)c->data)->vertex, *z = ((SVertex *)n->data)->vertex;
        used.insert(a);
        edges.insert({std::min(a, z), std::max(a, z)});
      }
    }
    ASSERT_EQ(qb_object_set_subdivision_level(g.o, c.level), 1);
    QBObject *copy = qb_object_get_subdivision(g.o);
    ASSERT_NE(copy, nullptr);
    expect_sound(copy);
    if (c.level == 1) {
      EXPECT_EQ(copy->geom.numsurface, corners);
      EXPECT_EQ(copy->geom.numvert, (int)(used.size() + edges.size()) + g.o->geom.numsurface);
    }
    if (b.closed) {
      EXPECT_TRUE(is_closed(copy)) << "a closed mesh subdivided is open";
    }
    qb_object_set_subdivision_level(g.o, 0);
  }
}

// Moving some control vertices of a random mesh repositions its copy (the
// same records) where a rebuild puts them, normals too.
TEST(RandomMeshes, MovedControlVerticesRepositionTheCopyAsARebuildWould) {
  LargeSubdivPrefs prefs;
  for (unsigned seed = first_seed(); seed < first_seed() + seed_count(40); seed++) {
    SubdivSeed c(seed);
    SCOPED_TRACE(c.name);
    Geometry g;
    random_mesh(c.rng, g, c.torus);
    object_calc_normals_force(g.o);
    ASSERT_EQ(qb_object_set_subdivision_level(g.o, c.level), 1);
    QBObject *copy = qb_object_get_subdivision(g.o);
    ASSERT_NE(copy, nullptr);
    std::uniform_real_distribution<float> step(-0.5f, 0.5f);
    for (int round = 0; round < 3; round++) {
      for (int k = 1 + (int)(c.rng() % 4); k > 0; k--) {
        Point3 by{step(c.rng), step(c.rng), step(c.rng)};
        qb_vertex_translate(g.v[c.rng() % g.v.size()], &by);
      }
      qb_object_refresh(g.o);
      ASSERT_EQ(qb_object_get_subdivision(g.o), copy) << "the copy was rebuilt, not repositioned";
    }
    std::vector<std::array<float, 6>> moved;
    for (listitem *l = copy->geom.vertexlist; l; l = l->next) {
      Vertex *v = (Vertex *)l->data;
      moved.push_back({v->x, v->y, v->z, 0, 0, 0});
    }
    std::vector<Point3> normals;
    for (listitem *l = copy->geom.surfacelist; l; l = l->next) normals.push_back(((Surface *)l->data)->normal);
    qb_object_dirty_subdivisions(g.o);
    QBObject *rebuilt = qb_object_get_subdivision(g.o);
    ASSERT_NE(rebuilt, nullptr);
    size_t i = 0;
    for (listitem *l = rebuilt->geom.vertexlist; l; l = l->next, i++) {
      ASSERT_LT(i, moved.size());
      Vertex *v = (Vertex *)l->data;
      ASSERT_NEAR(v->x, moved[i][0], 1e-5f) << "vertex " << i;
      ASSERT_NEAR(v->y, moved[i][1], 1e-5f) << "vertex " << i;
      ASSERT_NEAR(v->z, moved[i][2], 1e-5f) << "vertex " << i;
    }
    EXPECT_EQ(i, moved.size());
    i = 0;
    for (listitem *l = rebuilt->geom.surfacelist; l; l = l->next, i++) {
      ASSERT_LT(i, normals.size());
      const Point3 &n = ((Surface *)l->data)->normal;
      ASSERT_NEAR(n.x, normals[i].x, 1e-4f) << "surface " << i;
      ASSERT_NEAR(n.y, normals[i].y, 1e-4f) << "surface " << i;
      ASSERT_NEAR(n.z, normals[i].z, 1e-4f) << "surface " << i;
    }
    qb_object_set_subdivision_level(g.o, 0);
  }
}

// Edits of some surfaces or vertices of a random mesh: the object stays
// sound, no surface passes a vertex twice, and a closed mesh stays without
// a border, except where an edit changes one side of an edge only (a spline
// of some surfaces, an edge divided in its triangle beside a quad, the
// removed or extruded edges).
TEST_F(EditTest, EditsOfRandomMeshesKeepThemSound) {
  struct Case {
    std::vector<std::string> command;
    int mode;
    bool keeps_closed;
  };
  const Case cases[] = {
      {{"extrude_dist", "0.3", "0.1", "-0.2", "1"}, SELECT_MODE_SURFACE, true},
      {{"extrude_dist", "0.3", "0.1", "-0.2", "2"}, SELECT_MODE_SURFACE, true},
      {{"extrude_normal_dist", "0.2", "1"}, SELECT_MODE_SURFACE, true},
      {{"surface_bevel"}, SELECT_MODE_SURFACE, true},
      {{"surface_indent"}, SELECT_MODE_SURFACE, true},
      {{"surface_subdivide"}, SELECT_MODE_SURFACE, true},
      {{"surface_triangulate"}, SELECT_MODE_SURFACE, true},
      {{"quad_from_triangle_pair"}, SELECT_MODE_SURFACE, true},
      {{"surface_spike"}, SELECT_MODE_SURFACE, true},
      {{"optimize_surfaces"}, SELECT_MODE_SURFACE, true},
      {{"surface_spline"}, SELECT_MODE_SURFACE, false},
      {{"weld_vertices"}, SELECT_MODE_VERTEX, true},
      {{"snaptogether"}, SELECT_MODE_VERTEX, true},
      {{"snaptofirst"}, SELECT_MODE_VERTEX, true},
      {{"smooth_vertices"}, SELECT_MODE_VERTEX, true},
      {{"spherize"}, SELECT_MODE_VERTEX, true},
      {{"insert_vertex"}, SELECT_MODE_VERTEX, true},
      {{"divide_edge"}, SELECT_MODE_VERTEX, false},
      {{"extrude_edges"}, SELECT_MODE_VERTEX, false},
      {{"delete"}, SELECT_MODE_VERTEX, false},
  };
  for (unsigned seed = first_seed(); seed < first_seed() + seed_count(12); seed++)
    for (const Case &c : cases) {
      std::mt19937 rng(seed);
      SCOPED_TRACE(testing::Message() << "seed " << seed << " " << c.command[0]);
      clear_world();
      Geometry g;
      random_mesh(rng, g, seed % 2 == 0);
      object_calc_normals_force(g.o);
      // The mesh goes to the world; the fixture keeps an empty object.
      QBObject *o = g.o;
      g.o = qb_new_object();
      object_add_child(world, o);
      select_mode_raw_and_clear(c.mode);
      listitem *list = nullptr;
      if (c.mode == SELECT_MODE_SURFACE) {
        for (listitem *l = o->geom.surfacelist; l; l = l->next)
          if (rng() % 3 == 0) list_add_item(&list, l->data);
        if (!list) list_add_item(&list, o->geom.surfacelist->data);
        qb_selection_select_surfacelist(list);
      } else {
        std::vector<Vertex *> all;
        for (listitem *l = o->geom.vertexlist; l; l = l->next) all.push_back((Vertex *)l->data);
        for (int k = 1 + (int)(rng() % 4); k > 0; k--) list_add_item_unique(&list, all[rng() % all.size()]);
        qb_selection_select_vertexlist(list);
      }
      list_free(&list);
      const bool closed = is_closed(o);
      run_command(c.command);
      expect_sound(o);
      for (listitem *l = o->geom.surfacelist; l; l = l->next) {
        Surface *s = (Surface *)l->data;
        std::set<Vertex *> seen;
        for (listitem *k = s->svlist; k; k = k->next) seen.insert(((SVertex *)k->data)->vertex);
        EXPECT_EQ((int)seen.size(), s->numvert) << "a surface passing a vertex twice";
      }
      if (closed && c.keeps_closed) {
        EXPECT_TRUE(is_balanced(o)) << "a border after the edit";
      }
    }
}
