// Subdivision surfaces: the weights and counts of one step on small meshes,
// OpenSubdiv as the peer on closed quad meshes, repositioning against a
// rebuild, the level rules, the steps and their undo, and the setters and
// queries that reach the copies.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <map>
#include <unordered_map>

#include "edit_fixtures.h"
#include "geometry_fixtures.h"
#include "model/parallel.h"
#include "osd_peer.h"
#include "quib/edge.h"
#include "quib/subdivision.h"

namespace {


// The copy vertex that stands for a control vertex.
Vertex *copy_of(QBObject *copy, Vertex *control) {
  for (listitem *l = copy->geom.vertexlist; l; l = l->next)
    if (((Vertex *)l->data)->proxy == control) return (Vertex *)l->data;
  return nullptr;
}

// A vertex's weights summed per source vertex index.
std::map<int, double> weights_by_source(Vertex *v, const std::vector<Vertex *> &sources) {
  std::map<int, double> out;
  for (const VertexWeight &w : v->weights) {
    auto it = std::find(sources.begin(), sources.end(), w.source);
    out[it == sources.end() ? -1 : (int)(it - sources.begin())] += w.weight;
  }
  return out;
}

bool has_vertex_at(QBObject *o, float x, float y, float z) {
  for (listitem *l = o->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    if (std::fabs(v->x - x) < 1e-6f && std::fabs(v->y - y) < 1e-6f && std::fabs(v->z - z) < 1e-6f) return true;
  }
  return false;
}

struct WeightCase {
  const char *name;
  std::function<void(Geometry &)> build;
  int hard;
  int vertices, surfaces;
  int control;                     // the control vertex whose weights are checked, -1 none
  std::map<int, double> weights;   // by source index
  std::vector<Position> present;   // positions some copy vertex must have
};

void square(Geometry &g) {
  g.vertex(0, 0, 0), g.vertex(1, 0, 0), g.vertex(1, 1, 0), g.vertex(0, 1, 0);
}

TEST(Subdivision, OneStepGivesTheRulesWeightsAndCounts) {
  init_classes();
  SubdivPrefs saved;
  const std::vector<WeightCase> cases = {
      {"cube", build_cube, 1, 26, 24, 0,
       {{0, 5.0 / 12}, {1, 1.0 / 6}, {2, 1.0 / 6}, {4, 1.0 / 6}, {3, 1.0 / 36}, {5, 1.0 / 36}, {6, 1.0 / 36}},
       {{2.0f / 9, 2.0f / 9, 2.0f / 9}, {0.5f, 0.125f, 0.125f}, {0.5f, 0.5f, 0}}},
      {"quad, hard boundaries", [](Geometry &g) { square(g), g.surface({0, 1, 2, 3}); }, 1, 9, 4, 0, {{0, 1.0}},
       {{0, 0, 0}, {0.5f, 0, 0}, {0.5f, 0.5f, 0}, {1, 1, 0}}},
      {"quad, soft boundaries", [](Geometry &g) { square(g), g.surface({0, 1, 2, 3}); }, 0, 9, 4, 0,
       {{0, 0.75}, {1, 0.125}, {3, 0.125}}, {{0.125f, 0.125f, 0}, {0.5f, 0, 0}, {0.5f, 0.5f, 0}}},
      {"triangle", [](Geometry &g) { g.vertex(0, 0, 0), g.vertex(3, 0, 0), g.vertex(0, 3, 0), g.surface({0, 1, 2}); },
       1, 7, 3, 0, {{0, 1.0}}, {{1, 1, 0}, {1.5f, 0, 0}}},
      {"line", [](Geometry &g) { g.vertex(0, 0, 0), g.vertex(1, 0, 0), g.vertex(2, 2, 0), g.surface({0, 1, 2}, 2); },
       1, 5, 1, 1, {{1, 0.75}, {0, 0.125}, {2, 0.125}}, {{0, 0, 0}, {2, 2, 0}, {0.5f, 0, 0}}},
      {"closed line", [](Geometry &g) { g.vertex(0, 0, 0), g.vertex(4, 0, 0), g.vertex(0, 4, 0), g.surface({0, 1, 2}, 1); },
       1, 6, 1, 0, {{0, 0.75}, {1, 0.125}, {2, 0.125}}, {{0.5f, 0.5f, 0}, {2, 2, 0}}},
      {"two-corner polygon", [](Geometry &g) { g.vertex(0, 0, 0), g.vertex(1, 0, 0), g.surface({0, 1}); }, 1, 0, 0, -1, {},
       {}},
      {"valence-2 vertices (two quads back to back)",
       [](Geometry &g) { square(g), g.surface({0, 1, 2, 3}), g.surface({3, 2, 1, 0}); }, 1, 10, 8, 0,
       {{0, 5.0 / 12}, {1, 0.25}, {3, 0.25}, {2, 1.0 / 12}}, {}},
      {"one shared edge only (two closed lines of two corners)",
       [](Geometry &g) { g.vertex(0, 0, 0), g.vertex(2, 0, 0), g.surface({0, 1}, 1), g.surface({0, 1}, 1); }, 1, 3, 2,
       0, {{0, 0.5}, {1, 0.5}}, {{1, 0, 0}}},
  };
  for (const WeightCase &c : cases) {
    SCOPED_TRACE(c.name);
    prefs_subdiv_hard_boundaries = c.hard;
    Geometry g;
    c.build(g);
    ASSERT_EQ(qb_object_set_subdivision_level(g.o, 1), 1);
    QBObject *copy = qb_object_get_subdivision(g.o);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->geom.numvert, c.vertices);
    EXPECT_EQ(copy->geom.numsurface, c.surfaces);
    // Every vertex's weights sum to one and name vertices of the level below.
    for (listitem *l = copy->geom.vertexlist; l; l = l->next) {
      Vertex *v = (Vertex *)l->data;
      double sum = 0;
      for (const VertexWeight &w : v->weights) {
        sum += w.weight;
        EXPECT_EQ(w.source->owner, g.o);
      }
      EXPECT_NEAR(sum, 1.0, 1e-6);
    }
    for (listitem *l = copy->geom.surfacelist; l; l = l->next)
      EXPECT_NE(std::find(g.s.begin(), g.s.end(), ((Surface *)l->data)->source), g.s.end());
    if (c.control >= 0) {
      Vertex *v = copy_of(copy, g.v[(size_t)c.control]);
      ASSERT_NE(v, nullptr);
      EXPECT_TRUE(v->flags & VERTEX_CONTROL);
      std::map<int, double> got = weights_by_source(v, g.v);
      ASSERT_EQ(got.size(), c.weights.size());
      for (auto [source, weight] : c.weights) EXPECT_NEAR(got[source], weight, 1e-6) << "source " << source;
    }
    for (const Position &p : c.present) EXPECT_TRUE(has_vertex_at(copy, p[0], p[1], p[2])) << p[0] << " " << p[1] << " " << p[2];
  }
}

// A source the rules name several times (the vertex itself is a corner of
// each of its surfaces) has one weight with the sum: seven for a cube
// corner, six for an edge point between two quads.
TEST(Subdivision, EachSourceHasOneWeight) {
  init_classes();
  Geometry g;
  build_cube(g);
  qb_object_set_subdivision_level(g.o, 1);
  QBObject *copy = qb_object_get_subdivision(g.o);
  Vertex *corner = copy_of(copy, g.v[0]);
  ASSERT_NE(corner, nullptr);
  EXPECT_EQ(corner->weights.size(), 7u);
  for (listitem *l = copy->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    std::map<int, double> by_source = weights_by_source(v, g.v);
    EXPECT_EQ(by_source.size(), v->weights.size());
    EXPECT_TRUE(v->weights.size() == 7 || v->weights.size() == 6 || v->weights.size() == 4) << v->weights.size();
  }
  // The sources' index fields are left as the edge builder leaves them.
  for (Vertex *v : g.v) EXPECT_EQ(v->index, 0);
}

// What a step leaves on its source: no corner keeps a link to an edge of the
// step (a one-corner line's corner among them), no vertex keeps adjacency
// records or a scratch link (a vertex only a corner names, outside the
// object's list, among them), and the copy is whole.
TEST(Subdivision, AStepLeavesNoLinksOnItsSource) {
  init_classes();
  Geometry g;
  build_cube(g);
  g.surface({0}, SURFACE_LINE);
  Vertex *outside = new_vertex_set(5, 5, 5);
  Surface *dot = new_surface();
  surface_add_vertex(dot, outside, 0, 0);
  object_add_surface(g.o, dot);
  QBObject *copy = g.o->subdivide_level();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->geom.numsurface, 6 * 4 + 1);  // the one-corner polygon makes none
  for (listitem *l = g.o->geom.surfacelist; l; l = l->next)
    for (listitem *c = ((Surface *)l->data)->svlist; c; c = c->next) EXPECT_EQ(((SVertex *)c->data)->edge, nullptr);
  g.v.push_back(outside);
  for (Vertex *v : g.v) {
    EXPECT_EQ(v->adjacency, nullptr);
    EXPECT_EQ(v->scratch, nullptr);
  }
  object_free(copy);
  object_remove_surface(g.o, dot);
  surface_free(dot);
  vertex_free(outside);
}

// A single quad with corners and texture coordinates at the same place: the
// copy's quads keep the winding, name the quad as their source, carry
// linear texture coordinates, and the control-edge flag sits on the eight
// vertices along the outline.
TEST(Subdivision, QuadCopyKeepsWindingSourceAndTextureCoordinates) {
  init_classes();
  SubdivPrefs saved;
  prefs_subdiv_hard_boundaries = 1;
  Geometry g;
  square(g);
  Surface *quad = new_surface();
  for (int i = 0; i < 4; i++) surface_add_vertex(quad, g.v[(size_t)i], g.v[(size_t)i]->x, g.v[(size_t)i]->y);
  object_add_surface(g.o, quad);
  object_calc_normals_force(g.o);
  qb_object_set_subdivision_level(g.o, 2);
  QBObject *copy = qb_object_get_subdivision(g.o);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->geom.numsurface, 16);
  EXPECT_EQ(copy->geom.numvert, 25);
  for (listitem *l = copy->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    EXPECT_EQ(s->source, quad);
    EXPECT_EQ(s->numvert, 4);
    EXPECT_NEAR(s->normal.z, quad->normal.z, 1e-6);
  }
  // Level 1 lies on the quad's own grid (corners kept, edge midpoints, the
  // centre), where the coordinates equal the positions.
  for (listitem *l = g.o->subdivisions[0]->geom.surfacelist; l; l = l->next)
    for (listitem *c = ((Surface *)l->data)->svlist; c; c = c->next) {
      SVertex *corner = (SVertex *)c->data;
      EXPECT_FLOAT_EQ(corner->u, corner->vertex->x);
      EXPECT_FLOAT_EQ(corner->v, corner->vertex->y);
    }
  int control = 0;
  for (listitem *l = copy->geom.vertexlist; l; l = l->next) control += (((Vertex *)l->data)->flags & VERTEX_CONTROL) != 0;
  EXPECT_EQ(control, 16);  // the outline of level 2: 4 x 4 vertices
  EXPECT_EQ(g.o->subdiv_levels_built, 2);
  // A copy of level 2 names the control quad, not the quad of level 1.
  EXPECT_EQ(((Surface *)g.o->subdivisions[0]->geom.surfacelist->data)->source, quad);
}

// ---- OpenSubdiv ----

// A torus of nu x nv quads (every vertex of valence 4), texture coordinates
// from the grid.
void build_torus(Geometry &g, int nu, int nv) {
  for (int j = 0; j < nv; j++)
    for (int i = 0; i < nu; i++) {
      double a = 2 * M_PI * i / nu, b = 2 * M_PI * j / nv;
      g.vertex((float)((3 + std::cos(b)) * std::cos(a)), (float)std::sin(b), (float)((3 + std::cos(b)) * std::sin(a)));
    }
  for (int j = 0; j < nv; j++)
    for (int i = 0; i < nu; i++) {
      int i1 = (i + 1) % nu, j1 = (j + 1) % nv;
      int idx[4] = {j * nu + i, j * nu + i1, j1 * nu + i1, j1 * nu + i};
      Surface *s = new_surface();
      float u[4] = {(float)i, (float)(i + 1), (float)(i + 1), (float)i}, v[4] = {(float)j, (float)j, (float)(j + 1), (float)(j + 1)};
      for (int k = 0; k < 4; k++) surface_add_vertex(s, g.v[(size_t)idx[k]], u[k] / nu, v[k] / nv);
      object_add_surface(g.o, s);
    }
}

// Our copy's vertex for each of the peer's vertices (by position, the two
// sets agreeing to `tolerance`); empty when some vertex has no partner.
std::vector<Vertex *> match_vertices(QBObject *copy, const std::vector<osd_peer::Point> &peer, float tolerance) {
  const float cell = 0.01f;
  auto cell_of = [&](float x) { return (long long)std::floor(x / cell); };
  auto key = [](long long x, long long y, long long z) {
    return (x * 73856093LL) ^ (y * 19349663LL) ^ (z * 83492791LL);
  };
  std::unordered_multimap<long long, Vertex *> grid;
  for (listitem *l = copy->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    grid.emplace(key(cell_of(v->x), cell_of(v->y), cell_of(v->z)), v);
  }
  std::vector<Vertex *> out;
  for (const osd_peer::Point &p : peer) {
    Vertex *found = nullptr;
    const long long cx = cell_of(p.v[0]), cy = cell_of(p.v[1]), cz = cell_of(p.v[2]);
    for (long long x = cx - 1; x <= cx + 1 && !found; x++)
      for (long long y = cy - 1; y <= cy + 1 && !found; y++)
        for (long long z = cz - 1; z <= cz + 1 && !found; z++) {
          auto range = grid.equal_range(key(x, y, z));
          for (auto it = range.first; it != range.second; ++it) {
            Vertex *v = it->second;
            if (std::fabs(v->x - p.v[0]) <= tolerance && std::fabs(v->y - p.v[1]) <= tolerance &&
                std::fabs(v->z - p.v[2]) <= tolerance)
              found = v;
          }
        }
    if (!found) return {};
    out.push_back(found);
  }
  return out;
}

TEST(Subdivision, ClosedQuadMeshesAgreeWithOpenSubdiv) {
  init_classes();
  SubdivPrefs saved;
  prefs_subdiv_max_level = 3;
  prefs_subdivision_max_polys = 1 << 20;
  struct Case {
    const char *name;
    std::function<void(Geometry &)> build;
  };
  const Case cases[] = {
      {"cube", [](Geometry &g) {
         build_cube(g);
         int k = 0;
         for (Surface *s : g.s)
           for (listitem *c = s->svlist; c; c = c->next, k++) ((SVertex *)c->data)->u = 0.1f * (k % 7), ((SVertex *)c->data)->v = 0.05f * (k % 5);
       }},
      {"torus", [](Geometry &g) { build_torus(g, 8, 6); }},
  };
  for (const Case &c : cases)
    for (int level = 1; level <= 3; level++) {
      SCOPED_TRACE(testing::Message() << c.name << " level " << level);
      Geometry g;
      c.build(g);
      osd_peer::Refined peer = osd_peer::refine(g.o, level);
      qb_object_set_subdivision_level(g.o, level);
      QBObject *copy = qb_object_get_subdivision(g.o);
      ASSERT_NE(copy, nullptr);
      ASSERT_EQ(copy->geom.numvert, (int)peer.positions.size());
      ASSERT_EQ(copy->geom.numsurface, (int)peer.faces.size());
      std::vector<Vertex *> ours = match_vertices(copy, peer.positions, 1e-6f);
      ASSERT_EQ(ours.size(), peer.positions.size()) << "positions differ";
      // The same quads with the same texture coordinates at each corner.
      std::map<std::vector<Vertex *>, Surface *> by_corners;
      for (listitem *l = copy->geom.surfacelist; l; l = l->next) {
        Surface *s = (Surface *)l->data;
        std::vector<Vertex *> key;
        for (listitem *cl = s->svlist; cl; cl = cl->next) key.push_back(((SVertex *)cl->data)->vertex);
        std::sort(key.begin(), key.end());
        by_corners[key] = s;
      }
      for (size_t f = 0; f < peer.faces.size(); f++) {
        std::vector<Vertex *> key;
        for (int i : peer.faces[f]) key.push_back(ours[(size_t)i]);
        std::vector<Vertex *> sorted = key;
        std::sort(sorted.begin(), sorted.end());
        auto it = by_corners.find(sorted);
        ASSERT_NE(it, by_corners.end()) << "face " << f;
        for (size_t j = 0; j < key.size(); j++) {
          SVertex *corner = surface_get_svertex(it->second, key[j]);
          ASSERT_NE(corner, nullptr);
          EXPECT_NEAR(corner->u, peer.uvs[f][j].v[0], 1e-6);
          EXPECT_NEAR(corner->v, peer.uvs[f][j].v[1], 1e-6);
        }
      }
    }
}

// Borders, triangles and larger polygons follow rules of their own (hard
// boundaries, the surfaces' corner counts): only the counts agree.
TEST(Subdivision, OpenAndMixedMeshesHaveOpenSubdivsCounts) {
  init_classes();
  SubdivPrefs saved;
  prefs_subdiv_max_level = 3;
  struct Case {
    const char *name;
    std::function<void(Geometry &)> build;
  };
  const Case cases[] = {
      {"grid of 3 x 2 quads", [](Geometry &g) { build_grid(g, 3, 2); }},
      {"triangle fan", [](Geometry &g) {
         g.vertex(0, 0, 0);
         for (int i = 0; i < 5; i++) g.vertex((float)std::cos(i * 1.2), (float)std::sin(i * 1.2), 0.1f * i);
         for (int i = 1; i < 5; i++) g.surface({0, i, i + 1});
       }},
      {"pentagonal prism", [](Geometry &g) {
         for (int z = 0; z < 2; z++)
           for (int i = 0; i < 5; i++) g.vertex((float)std::cos(i * 1.2566), (float)std::sin(i * 1.2566), (float)z);
         g.surface({4, 3, 2, 1, 0});
         g.surface({5, 6, 7, 8, 9});
         for (int i = 0; i < 5; i++) g.surface({i, (i + 1) % 5, 5 + (i + 1) % 5, 5 + i});
       }},
  };
  for (const Case &c : cases)
    for (int level = 1; level <= 3; level++) {
      SCOPED_TRACE(testing::Message() << c.name << " level " << level);
      Geometry g;
      c.build(g);
      osd_peer::Refined peer = osd_peer::refine(g.o, level);
      qb_object_set_subdivision_level(g.o, level);
      QBObject *copy = qb_object_get_subdivision(g.o);
      ASSERT_NE(copy, nullptr);
      EXPECT_EQ(copy->geom.numvert, (int)peer.positions.size());
      EXPECT_EQ(copy->geom.numsurface, (int)peer.faces.size());
    }
}

// ---- Repositioning ----

std::vector<Position> list_positions(QBObject *o) {
  std::vector<Position> out;
  for (listitem *l = o->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    out.push_back({v->x, v->y, v->z});
  }
  return out;
}

void expect_same_positions(const std::vector<Position> &a, const std::vector<Position> &b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); i++)
    for (int k = 0; k < 3; k++) ASSERT_NEAR(a[i][(size_t)k], b[i][(size_t)k], 1e-6) << "vertex " << i;
}

TEST(Subdivision, MovingAControlVertexRepositionsAsARebuildWould) {
  init_classes();
  Geometry g;
  build_torus(g, 6, 4);
  object_calc_normals_force(g.o);
  qb_object_set_subdivision_level(g.o, 2);
  QBObject *copy = qb_object_get_subdivision(g.o);
  QBObject *first = g.o->subdivisions[0];
  Vertex *some_copy_vertex = (Vertex *)copy->geom.vertexlist->data;
  Point3 offset{0.3f, -0.7f, 0.2f};
  qb_vertex_translate(g.v[5], &offset);
  qb_object_refresh(g.o);
  // Only positions changed: the same copies and vertex records.
  EXPECT_EQ(qb_object_get_subdivision(g.o), copy);
  EXPECT_EQ(g.o->subdivisions[0], first);
  EXPECT_EQ((Vertex *)copy->geom.vertexlist->data, some_copy_vertex);
  std::vector<Position> repositioned = list_positions(copy);
  std::vector<Position> normals;
  for (listitem *l = copy->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    normals.push_back({s->normal.x, s->normal.y, s->normal.z});
  }
  qb_object_dirty_subdivisions(g.o);
  QBObject *rebuilt = qb_object_get_subdivision(g.o);
  EXPECT_NE(rebuilt, nullptr);
  expect_same_positions(repositioned, list_positions(rebuilt));
  std::vector<Position> rebuilt_normals;
  for (listitem *l = rebuilt->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    rebuilt_normals.push_back({s->normal.x, s->normal.y, s->normal.z});
  }
  expect_same_positions(normals, rebuilt_normals);
}

// Repositioning works from the weights gathered into flat arrays on the
// first move: round after round (every control vertex moved, some with
// pending offsets, and a round that moves nothing) each copy vertex must be
// exactly the weighted sum of its sources in weight order, flagged for its
// normals when it changed and only then.
TEST(Subdivision, RepeatedRepositioningIsTheWeightedSumToTheBit) {
  init_classes();
  Geometry g;
  build_torus(g, 7, 5);
  qb_object_set_subdivision_level(g.o, 2);
  ASSERT_NE(qb_object_get_subdivision(g.o), nullptr);
  for (int round = 0; round < 4; round++) {
    for (size_t i = 0; i < g.v.size(); i++) {
      if (round == 3) break;  // nothing moves: nothing may be flagged
      Point3 p{g.v[i]->x + 0.01f * (float)((i * 7 + (size_t)round) % 5), g.v[i]->y - 0.003f * (float)round,
               g.v[i]->z + 0.1f / (float)(i + 1)};
      vertex_set_point(g.v[i], &p);
      g.v[i]->pending = (i % 3 == 0) ? Point3{0.25f, 0, -0.125f} : Point3{0, 0, 0};
    }
    for (int k = 0; k < g.o->subdiv_levels_built; k++) {
      QBObject *copy = g.o->subdivisions[k];
      std::vector<Position> before = list_positions(copy);
      for (listitem *l = copy->geom.vertexlist; l; l = l->next) ((Vertex *)l->data)->flags &= ~VERTEX_NORMALS_DIRTY;
      qb_position_subdivided_vertices(copy);
      EXPECT_NE(copy->subdiv_stencils, nullptr);
      size_t i = 0;
      for (listitem *l = copy->geom.vertexlist; l; l = l->next, i++) {
        Vertex *v = (Vertex *)l->data;
        float x = 0, y = 0, z = 0;
        for (const VertexWeight &w : v->weights) {
          x += w.weight * (w.source->x + w.source->pending.x);
          y += w.weight * (w.source->y + w.source->pending.y);
          z += w.weight * (w.source->z + w.source->pending.z);
        }
        ASSERT_EQ(Position({v->x, v->y, v->z}), Position({x, y, z})) << "round " << round << " level " << k + 1;
        const bool changed = before[i] != Position({x, y, z});
        ASSERT_EQ((v->flags & VERTEX_NORMALS_DIRTY) != 0, changed) << "round " << round << " vertex " << i;
      }
    }
  }
  // A copy taken as a mesh of its own leaves its flat weights behind.
  QBObject *taken = g.o->get_and_remove_subdivision();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->subdiv_stencils, nullptr);
  object_free(taken);
}

// What a copy is made of, in list order: positions, control flags, proxies
// and weights (sources by their place in the level below), corners and
// texture coordinates, and the normals when asked for.
struct CopyRecord {
  std::vector<float> numbers;
  std::vector<long> links;
  bool operator==(const CopyRecord &o) const { return numbers == o.numbers && links == o.links; }
};

CopyRecord record_copy(QBObject *copy, QBObject *below, bool normals) {
  std::unordered_map<const void *, long> at_below, at_copy;
  long k = 0;
  for (listitem *l = below->geom.vertexlist; l; l = l->next) at_below[l->data] = k++;
  k = 0;
  for (listitem *l = copy->geom.vertexlist; l; l = l->next) at_copy[l->data] = k++;
  CopyRecord r;
  for (listitem *l = copy->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    r.numbers.insert(r.numbers.end(), {v->x, v->y, v->z});
    r.links.push_back((long)(v->flags & VERTEX_CONTROL));
    r.links.push_back(v->proxy ? (at_below.count(v->proxy) ? at_below[v->proxy] : -2) : -1);
    r.links.push_back((long)v->weights.size());
    for (const VertexWeight &w : v->weights) {
      r.links.push_back(at_below.count(w.source) ? at_below[w.source] : -3);
      r.numbers.push_back(w.weight);
    }
  }
  for (listitem *l = copy->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    r.links.push_back(s->type);
    if (normals) r.numbers.insert(r.numbers.end(), {s->normal.x, s->normal.y, s->normal.z});
    for (listitem *c = s->svlist; c; c = c->next) {
      SVertex *corner = (SVertex *)c->data;
      r.links.push_back(at_copy.count(corner->vertex) ? at_copy[corner->vertex] : -4);
      r.numbers.insert(r.numbers.end(), {corner->u, corner->v});
      if (normals) r.numbers.insert(r.numbers.end(), {corner->normal.x, corner->normal.y, corner->normal.z});
    }
  }
  return r;
}

// The weights of a big step are gathered over several threads, a batch of
// new vertices at a time: every level is what one thread makes, to the bit
// (a mesh of quads with triangles, a border and a line, over several
// batches at level 2).
TEST(Subdivision, ManyThreadsBuildTheCopiesOfOneThread) {
  init_classes();
  SubdivPrefs saved;
  prefs_subdiv_max_level = 3;
  prefs_subdivision_max_polys = 1 << 30;
  for (int hard = 0; hard < 2; hard++) {
    prefs_subdiv_hard_boundaries = hard;
    std::vector<CopyRecord> levels[2];
    for (int run = 0; run < 2; run++) {
      qb_set_worker_count(run == 0 ? 1 : 6);
      Geometry g;
      const int nx = 90, ny = 60;
      for (int j = 0; j <= ny; j++)
        for (int i = 0; i <= nx; i++) g.vertex((float)i, 0.1f * (float)((i * 7 + j * 3) % 5), (float)j);
      for (int j = 0; j < ny; j++)
        for (int i = 0; i < nx; i++) {
          const int a = j * (nx + 1) + i;
          if ((i + j) % 13 == 0) {
            g.surface({a, a + nx + 1, a + nx + 2});
            g.surface({a, a + nx + 2, a + 1});
          } else {
            g.surface({a, a + nx + 1, a + nx + 2, a + 1});
          }
        }
      g.surface({0, nx + 2, 2 * nx + 4}, SURFACE_LINE);
      qb_object_set_subdivision_level(g.o, 2);
      ASSERT_NE(qb_object_get_subdivision(g.o), nullptr);
      ASSERT_GT(g.o->subdivisions[1]->geom.numvert, 65536);
      levels[run].push_back(record_copy(g.o->subdivisions[0], g.o, false));
      levels[run].push_back(record_copy(g.o->subdivisions[1], g.o->subdivisions[0], true));
    }
    qb_set_worker_count(0);
    EXPECT_TRUE(levels[0][0] == levels[1][0]) << "level 1, hard boundaries " << hard;
    EXPECT_TRUE(levels[0][1] == levels[1][1]) << "level 2, hard boundaries " << hard;
  }
}

// Only the copy shown gets its normals when built; a lower copy gets them
// when a lower level makes it the one shown, the same as if it had been
// built on its own (and moved with the control mesh meanwhile).
TEST(Subdivision, ALowerCopyShownLaterHasTheNormalsOfOneBuiltOnItsOwn) {
  init_classes();
  SubdivPrefs saved;
  prefs_subdiv_max_level = 3;
  Geometry g, alone;
  build_torus(g, 9, 7);
  build_torus(alone, 9, 7);
  qb_object_set_subdivision_level(g.o, 3);
  ASSERT_NE(qb_object_get_subdivision(g.o), nullptr);
  EXPECT_NE(g.o->subdivisions[0]->flags & OBJECT_NORMALS_DIRTY, 0u);
  EXPECT_EQ(g.o->subdivisions[2]->flags & OBJECT_NORMALS_DIRTY, 0u);
  for (Geometry *m : {&g, &alone}) {
    Point3 p{m->v[4]->x + 0.3f, m->v[4]->y, m->v[4]->z - 0.2f};
    vertex_set_point(m->v[4], &p);
    qb_object_refresh(m->o);
  }
  qb_object_set_subdivision_level(g.o, 1);
  QBObject *shown = qb_object_get_subdivision(g.o);
  ASSERT_EQ(shown, g.o->subdivisions[0]);
  EXPECT_EQ(shown->flags & OBJECT_NORMALS_DIRTY, 0u);
  qb_object_set_subdivision_level(alone.o, 1);
  EXPECT_TRUE(record_copy(shown, g.o, true) == record_copy(qb_object_get_subdivision(alone.o), alone.o, true));
}

// A drag moves marked vertices through their pending offsets: the copies'
// vertices made from them follow, the others stay, and nothing is flagged
// changed; clearing the offsets and refreshing puts them back.
TEST(Subdivision, DragPreviewFollowsPendingOffsetsOfMarkedVertices) {
  init_classes();
  Geometry g;
  build_torus(g, 6, 4);
  qb_object_set_subdivision_level(g.o, 2);
  QBObject *copy = qb_object_get_subdivision(g.o);
  std::vector<Position> before = list_positions(copy);
  for (Vertex *v : g.v) v->flags &= ~VERTEX_MARKED;
  g.v[7]->flags |= VERTEX_MARKED;
  g.v[7]->pending = Point3{0, 1, 0};
  qb_object_mark_subdivided_vertices(g.o);
  g.o->update_subdivision_marked_vertex_positions();
  std::vector<Position> dragged = list_positions(copy);
  int moved = 0, marked = 0;
  for (listitem *l = copy->geom.vertexlist; l; l = l->next) marked += (((Vertex *)l->data)->flags & VERTEX_MARKED) != 0;
  for (size_t i = 0; i < before.size(); i++) moved += before[i] != dragged[i];
  EXPECT_GT(moved, 0);
  EXPECT_EQ(moved, marked);
  EXPECT_LT(marked, copy->geom.numvert);

  // The same as moving the vertex for real.
  g.v[7]->pending = Point3{0, 0, 0};
  Point3 up{0, 1, 0};
  qb_vertex_translate(g.v[7], &up);
  qb_object_refresh(g.o);
  expect_same_positions(dragged, list_positions(copy));
}

// ---- Levels ----

TEST(Subdivision, LevelRequestsFollowTheRules) {
  init_classes();
  SubdivPrefs saved;
  prefs_subdiv_max_level = 3;
  prefs_subdivision_max_polys = 150000;
  std::vector<std::string> dialogs;
  static std::vector<std::string> *seen;
  seen = &dialogs;
  auto saved_dialog = model_feedback.dialog;
  model_feedback.dialog = [](const char *t) { seen->push_back(t); };

  Geometry g;
  build_cube(g);
  struct Step {
    int level, result, after;
  };
  for (Step s : std::vector<Step>{{2, 1, 2}, {4, 0, 2}, {6, 0, 2}, {-1, 0, 2}, {0, 1, 0}, {3, 1, 3}}) {
    EXPECT_EQ(qb_object_set_subdivision_level(g.o, s.level), s.result) << s.level;
    EXPECT_EQ(qb_object_get_subdivision_level(g.o), s.after) << s.level;
  }
  EXPECT_TRUE(dialogs.empty());

  // 40000 surfaces: levels 1 and 2 project past the limit; lowering never.
  g.o->geom.numsurface = 40000;  // the count alone decides
  g.o->subdivision_level = 0;
  g.o->free_subdivisions();
  EXPECT_EQ(qb_object_set_subdivision_level(g.o, 2), 0);
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_NE(dialogs[0].find("The projected number of surfaces after the subdivision is 640000"), std::string::npos);
  EXPECT_EQ(qb_object_set_subdivision_level(g.o, 1), 0);
  g.o->subdivision_level = 2;
  EXPECT_EQ(qb_object_set_subdivision_level(g.o, 1), 1);
  // A count whose projection passes 32 bits still counts as too many.
  prefs_subdiv_max_level = 5;
  prefs_subdivision_max_polys = INT_MAX;
  g.o->subdivision_level = 0;
  g.o->geom.numsurface = 1 << 22;  // x 4^5 = 2^32
  EXPECT_EQ(qb_object_set_subdivision_level(g.o, 5), 0);
  g.o->geom.numsurface = 6;
  g.o->subdivision_level = 0;

  // Lights refuse every level.
  QBObject *light = new_object(2);
  EXPECT_EQ(qb_object_set_subdivision_level(light, 1), 0);
  EXPECT_EQ(qb_object_set_subdivision_level(light, 0), 0);
  object_free(light);
  model_feedback.dialog = saved_dialog;
}

TEST(Subdivision, CopiesAreRebuiltWhenTheTopologyChanges) {
  init_classes();
  Geometry g;
  build_cube(g);
  qb_object_set_subdivision_level(g.o, 1);
  QBObject *copy = qb_object_get_subdivision(g.o);
  ASSERT_EQ(copy->geom.numsurface, 24);
  // A surface goes, and the copy is asked for before any refresh: the old
  // copy names vertices of the old topology and must not be used.
  object_delete_surface(g.o, g.s[0]);
  QBObject *again = qb_object_get_subdivision(g.o);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->geom.numsurface, 20);
  // Lowering the level frees the top copy on the next request.
  qb_object_set_subdivision_level(g.o, 2);
  qb_object_get_subdivision(g.o);
  EXPECT_EQ(g.o->subdiv_levels_built, 2);
  qb_object_set_subdivision_level(g.o, 1);
  EXPECT_EQ(qb_object_get_subdivision(g.o), g.o->subdivisions[0]);
  EXPECT_EQ(g.o->subdiv_levels_built, 1);
  EXPECT_EQ(g.o->subdivisions[1], nullptr);
  // An object with nothing to subdivide has no copy; the level it was given
  // stays (undo records it).
  QBObject *empty = qb_new_object();
  empty->subdivision_level = 2;
  EXPECT_EQ(qb_object_get_subdivision(empty), nullptr);
  EXPECT_EQ(empty->subdivision_level, 2);
  EXPECT_EQ(empty->subdiv_levels_built, 0);
  Vertex *lone = new_vertex_set(1, 2, 3);
  object_add_vertex(empty, lone);
  EXPECT_EQ(qb_object_get_subdivision(empty), nullptr);  // level 1 is an empty copy
  EXPECT_EQ(empty->subdiv_levels_built, 1);
  EXPECT_EQ(empty->subdivision_level, 2);
  object_free(empty);
}

TEST(Subdivision, SettersReachTheCopyShown) {
  init_classes();
  Geometry g;
  build_cube(g);
  object_calc_normals_force(g.o);
  qb_object_set_subdivision_level(g.o, 1);
  QBObject *copy = qb_object_get_subdivision(g.o);
  // Crease 0: flat corners on the copy after the refresh.
  qb_object_set_crease_angle(g.o, 0);
  EXPECT_EQ(copy->crease_angle, 0);
  qb_object_refresh(g.o);
  for (listitem *l = copy->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    for (listitem *c = s->svlist; c; c = c->next) {
      const Point3 &n = ((SVertex *)c->data)->normal;
      EXPECT_NEAR(n.x, s->normal.x, 1e-6);
      EXPECT_NEAR(n.y, s->normal.y, 1e-6);
      EXPECT_NEAR(n.z, s->normal.z, 1e-6);
    }
  }
  object_set_texture_repeat(g.o, 2, 3);
  object_set_texture_offset(g.o, 0.5f, 0.25f);
  EXPECT_EQ(copy->texture_repeat[0], 2);
  EXPECT_EQ(copy->texture_repeat[1], 3);
  EXPECT_EQ(copy->texture_offset[0], 0.5f);
  EXPECT_EQ(copy->texture_offset[1], 0.25f);
}

// Lowering the level shows the lower copy already built, without a rebuild:
// it must carry what was set while a higher level was shown.
TEST(Subdivision, SettersReachTheLowerCopiesBuilt) {
  init_classes();
  Geometry g;
  build_cube(g);
  object_calc_normals_force(g.o);
  qb_object_set_subdivision_level(g.o, 2);
  QBObject *top = qb_object_get_subdivision(g.o);
  ASSERT_NE(top, nullptr);
  ASSERT_EQ(g.o->subdiv_levels_built, 2);
  QBObject *lower = g.o->subdivisions[0];
  qb_object_set_crease_angle(g.o, 0);
  object_set_texture_repeat(g.o, 2, 3);
  object_set_texture_offset(g.o, 0.5f, 0.25f);
  auto expect_set = [](QBObject *copy) {
    EXPECT_EQ(copy->crease_angle, 0);
    EXPECT_EQ(copy->texture_repeat[0], 2);
    EXPECT_EQ(copy->texture_repeat[1], 3);
    EXPECT_EQ(copy->texture_offset[0], 0.5f);
    EXPECT_EQ(copy->texture_offset[1], 0.25f);
  };
  expect_set(top);
  qb_object_set_subdivision_level(g.o, 1);  // frees the top copy
  ASSERT_EQ(qb_object_get_subdivision(g.o), lower);  // kept, not rebuilt
  expect_set(lower);
  qb_object_refresh(g.o);
  for (listitem *l = lower->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    for (listitem *c = s->svlist; c; c = c->next) {
      const Point3 &n = ((SVertex *)c->data)->normal;
      EXPECT_NEAR(n.x, s->normal.x, 1e-6);
      EXPECT_NEAR(n.y, s->normal.y, 1e-6);
      EXPECT_NEAR(n.z, s->normal.z, 1e-6);
    }
  }
}

TEST(Subdivision, DetachedCopyBelongsToTheCaller) {
  init_classes();
  Geometry g;
  build_cube(g);
  qb_object_set_subdivision_level(g.o, 2);
  QBObject *copy = g.o->get_and_remove_subdivision();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(g.o->subdivision_level, 0);
  EXPECT_EQ(g.o->subdiv_levels_built, 0);
  for (QBObject *s : g.o->subdivisions) EXPECT_EQ(s, nullptr);
  EXPECT_EQ(copy->geom.numsurface, 96);
  for (listitem *l = copy->geom.surfacelist; l; l = l->next) EXPECT_EQ(((Surface *)l->data)->source, nullptr);
  for (listitem *l = copy->geom.vertexlist; l; l = l->next) {
    EXPECT_EQ(((Vertex *)l->data)->proxy, nullptr);
    EXPECT_TRUE(((Vertex *)l->data)->weights.empty());
  }
  object_free(copy);
}

// ---- Steps ----

class SubdivisionSteps : public EditTest {
 protected:
  SubdivPrefs saved;
};

TEST_F(SubdivisionSteps, LevelChangeUndoRestoresEachObjectsOwnLevel) {
  QBObject *a = add_cube("a"), *b = add_cube("b");
  a->subdivision_level = 1;
  b->subdivision_level = 3;
  select_objects({a, b});
  command_selected_change_subdivision_level(-3);
  EXPECT_EQ(a->subdivision_level, 0);
  EXPECT_EQ(b->subdivision_level, 0);
  EXPECT_TRUE(said(edit_messages, "subdivision level changed on objects: 2"));
  // Undo gives 1 and 3 back, whatever is selected by then.
  clear_selection();
  UNDO();
  EXPECT_EQ(a->subdivision_level, 1);
  EXPECT_EQ(b->subdivision_level, 3);
  REDO();
  EXPECT_EQ(a->subdivision_level, 0);
  EXPECT_EQ(b->subdivision_level, 0);
}

TEST_F(SubdivisionSteps, LevelChangeRecordsNothingWhenNothingChanges) {
  QBObject *cube = add_cube();
  command_selected_change_subdivision_level(1);
  EXPECT_TRUE(said(edit_messages, "change subdiv level: no objects selected"));
  EXPECT_EQ(undo_count, 0);
  // Groups have no surfaces; their cubes change once each, though both the
  // group and a cube are part of the selection walk.
  QBObject *g = add_group();
  select_objects({g}, SELECT_MODE_GROUP);
  selected_subdivide_objects();
  for (listitem *l = g->children; l; l = l->next) EXPECT_EQ(((QBObject *)l->data)->subdivision_level, 1);
  EXPECT_EQ(g->subdivision_level, 0);
  EXPECT_EQ(undo_count, 1);
  // At the highest level allowed nothing changes and nothing is recorded.
  prefs_subdiv_max_level = 1;
  selected_subdivide_objects();
  EXPECT_EQ(undo_count, 1);
  // -1 at level 0 stays at 0.
  select_objects({cube});
  command_selected_change_subdivision_level(-1);
  EXPECT_EQ(cube->subdivision_level, 0);
}

TEST_F(SubdivisionSteps, CommitMakesTheCopyTheMeshAndUndoRedoExchangeTheSameRecords) {
  QBObject *cube = add_cube();
  object_calc_normals_force(cube);
  cube->subdivision_level = 2;
  select_objects({cube});
  SceneSnapshot before = take_scene_snapshot();
  Surface *old_first = (Surface *)cube->geom.surfacelist->data;
  selected_commit_subdivisions();
  ASSERT_EQ(undo_count, 1);
  EXPECT_EQ(cube->geom.numsurface, 96);
  EXPECT_EQ(cube->geom.numvert, 98);
  EXPECT_EQ(cube->subdivision_level, 0);
  EXPECT_EQ(tree_inconsistency(world), "");
  EXPECT_TRUE(said(edit_messages, "commit done."));
  for (listitem *l = cube->geom.surfacelist; l; l = l->next) EXPECT_EQ(((Surface *)l->data)->source, nullptr);
  SceneSnapshot after = take_scene_snapshot();
  Surface *committed_first = (Surface *)cube->geom.surfacelist->data;
  // The level is restored directly, even when the preferences would now
  // refuse it.
  prefs_subdiv_max_level = 1;
  expect_undo_redo(before, after);
  EXPECT_EQ(cube->geom.surfacelist->data, committed_first);
  UNDO();
  EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
  EXPECT_EQ(cube->subdivision_level, 2);
  EXPECT_EQ(cube->geom.surfacelist->data, old_first);
  // The old mesh subdivides again on request.
  ASSERT_NE(qb_object_get_subdivision(cube), nullptr);
  EXPECT_EQ(qb_object_get_subdivision(cube)->geom.numsurface, 96);
}

TEST_F(SubdivisionSteps, CommitRefusesWithoutSubdividedPolygonObjects) {
  QBObject *cube = add_cube();
  selected_commit_subdivisions();
  EXPECT_TRUE(said(edit_dialogs, "Commit subdivision: No polygon objects selected."));
  select_objects({cube});
  selected_commit_subdivisions();
  EXPECT_TRUE(said(edit_dialogs, "Commit subdivision: No objects have subdivision levels set."));
  EXPECT_EQ(undo_count, 0);
}

TEST_F(SubdivisionSteps, CommandsSetAndReportLevelsOfLiveObjectsOnly) {
  QBObject *cube = add_cube();
  EXPECT_EQ(run_command({"object_set_subdivision_level", entity_handle(cube), "2"}), "");
  EXPECT_EQ(run_command({"object_get_subdivision_level", entity_handle(cube)}), "2");
  EXPECT_EQ(undo_count, 1);
  UNDO();
  EXPECT_EQ(cube->subdivision_level, 0);
  // A number that names no object of the scene changes nothing.
  QBObject *loose = qb_new_object();
  EXPECT_EQ(run_command({"object_set_subdivision_level", entity_handle(loose), "1"}), "");
  EXPECT_EQ(run_command({"object_get_subdivision_level", "12345"}), "");
  EXPECT_EQ(loose->subdivision_level, 0);
  object_free(loose);
  EXPECT_EQ(undo_count, 0);
  // A refused level records nothing.
  run_command({"object_set_subdivision_level", entity_handle(cube), "5"});
  EXPECT_TRUE(said(edit_messages, "subdivision failed"));
  EXPECT_EQ(undo_count, 0);
  // remake marks the selected objects' copies out of date.
  cube->subdivision_level = 1;
  QBObject *copy = qb_object_get_subdivision(cube);
  ASSERT_NE(copy, nullptr);
  select_objects({cube});
  run_command({"remake_subdivisions"});
  EXPECT_TRUE(cube->flags & OBJECT_SUBDIV_DIRTY);
  EXPECT_NE(qb_object_get_subdivision(cube), nullptr);
}

}  // namespace
