#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "geometry_fixtures.h"
#include "model/edges/edge_table.h"
#include "quib/edge.h"

namespace {

std::vector<QBEdge_t *> edges_of(QBArray *a) {
  return std::vector<QBEdge_t *>((QBEdge_t **)a->begin, (QBEdge_t **)a->end);
}

std::vector<QBEdge_t *> edges_of(listitem *l) {
  std::vector<QBEdge_t *> v;
  for (; l; l = l->next) v.push_back((QBEdge_t *)l->data);
  return v;
}

// How many edges have 1, 2, 3 ... surfaces.
std::map<int, int> sharing(const std::vector<QBEdge_t *> &edges) {
  std::map<int, int> h;
  for (QBEdge_t *e : edges) h[e->num_surfaces]++;
  return h;
}

std::vector<Surface *> surfaces_of(const QBEdge_t *e) {
  std::vector<Surface *> v;
  for (listitem *l = e->surfaces; l; l = l->next) v.push_back((Surface *)l->data);
  return v;
}

struct EdgeCase {
  std::string name;
  std::function<void(Geometry &)> build;
  int edges;
  std::map<int, int> sharing;  // surface count -> number of edges
  int closed;
};

void PrintTo(const EdgeCase &c, std::ostream *os) { *os << c.name; }

class EdgeTables : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(EdgeTables, CountsSharingAndCornerEdges) {
  const EdgeCase &c = GetParam();
  Geometry g;
  c.build(g);

  QBArray *array = qb_object_get_edge_array(g.o);
  std::vector<QBEdge_t *> edges = edges_of(array);
  EXPECT_EQ((int)edges.size(), c.edges);
  EXPECT_EQ(sharing(edges), c.sharing);

  // Every corner names the edge that starts there, and that edge lists the
  // corner's surface; no two records share a vertex pair.
  std::set<std::pair<Vertex *, Vertex *>> pairs;
  for (QBEdge_t *e : edges) EXPECT_TRUE(pairs.insert(std::minmax(e->v1, e->v2)).second);
  for (Surface *s : g.s) {
    int k = 0;
    for (listitem *l = s->svlist; l; l = l->next, k++) {
      SVertex *corner = (SVertex *)l->data;
      bool last_of_line = !l->next && s->type == SURFACE_LINE;
      if (last_of_line) continue;
      SVertex *next = (SVertex *)(l->next ? l->next : s->svlist)->data;
      ASSERT_NE(corner->edge, nullptr) << "corner " << k;
      EXPECT_EQ(std::minmax(corner->edge->v1, corner->edge->v2), std::minmax(corner->vertex, next->vertex));
      std::vector<Surface *> on = surfaces_of(corner->edge);
      EXPECT_NE(std::find(on.begin(), on.end(), s), on.end());
    }
  }
  qb_edgearray_free(array);

  // The list builder finds the same edges.
  listitem *list = qb_object_get_edges(g.o);
  EXPECT_EQ(list_count(list), c.edges);
  EXPECT_EQ(sharing(edges_of(list)), c.sharing);
  qb_edgelist_free(&list);
  EXPECT_EQ(list, nullptr);

  EXPECT_EQ(qb_object_is_closed(g.o), c.closed);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, EdgeTables,
    ::testing::Values(
        EdgeCase{"ClosedCube", build_cube, 12, {{2, 12}}, 1},
        EdgeCase{"OpenGrid3x2", [](Geometry &g) { build_grid(g, 3, 2); }, 17, {{1, 10}, {2, 7}}, 0},
        EdgeCase{"NonManifoldFins",
                 [](Geometry &g) {
                   // Three quads hinged on the edge 0-1.
                   g.vertex(0, 0, 0), g.vertex(0, 1, 0);
                   g.vertex(1, 0, 0), g.vertex(1, 1, 0);
                   g.vertex(-1, 0, 0), g.vertex(-1, 1, 0);
                   g.vertex(0, 0, 1), g.vertex(0, 1, 1);
                   g.surface({0, 1, 3, 2});
                   g.surface({1, 0, 4, 5});
                   g.surface({0, 1, 7, 6});
                 },
                 10, {{1, 9}, {3, 1}}, 0},
        EdgeCase{"RepeatedVertexInARow",
                 [](Geometry &g) {
                   g.vertex(0, 0, 0), g.vertex(1, 0, 0), g.vertex(1, 1, 0);
                   g.surface({0, 1, 1, 2});  // edge 1-1 from the vertex to itself
                 },
                 4, {{1, 4}}, 0},
        EdgeCase{"RepeatedVertexApart",
                 [](Geometry &g) {
                   // 0-1-0-2: the pair 0-1 runs both ways in one surface.
                   g.vertex(0, 0, 0), g.vertex(1, 0, 0), g.vertex(0, 1, 0);
                   g.surface({0, 1, 0, 2});
                 },
                 2, {{1, 2}}, 0},
        EdgeCase{"OppositeWindingsShareOneRecord",
                 [](Geometry &g) {
                   for (int i = 0; i < 6; i++) g.vertex((float)(i % 3), (float)(i / 3), 0);
                   g.surface({0, 1, 4, 3});
                   g.surface({1, 2, 5, 4});  // runs 4 -> 1, against the first
                 },
                 7, {{1, 6}, {2, 1}}, 0},
        EdgeCase{"OpenLineAndClosedLine",
                 [](Geometry &g) {
                   for (int i = 0; i < 4; i++) g.vertex((float)i, 0, 0);
                   for (int i = 0; i < 4; i++) g.vertex((float)i, 1, 0);
                   g.surface({0, 1, 2, 3}, SURFACE_LINE);
                   g.surface({4, 5, 6, 7}, SURFACE_CLOSED_LINE);
                 },
                 3 + 4, {{1, 7}}, 0},
        EdgeCase{"NoSurfaces", [](Geometry &g) { g.vertex(0, 0, 0); }, 0, {}, 1}),
    [](const ::testing::TestParamInfo<EdgeCase> &info) { return info.param.name; });

TEST(EdgeTable, BucketCountIsTheNextPrime) {
  struct {
    int request, buckets;
  } cases[] = {{9, 11}, {25, 29}, {4, 5}, {3, 3}, {2, 2}, {1, 1}, {0, 1}, {-7, 1}, {11, 11}, {1000000, 1000003}};
  for (auto c : cases) {
    EXPECT_EQ(EdgeTable::size_for_request(c.request), c.buckets) << c.request;
    EXPECT_EQ(EdgeTable(c.request).bucket_count(), c.buckets);
  }
}

TEST(EdgeTable, BucketFromTheLowerAddress) {
  // The lower of the two addresses' low 32 bits as signed numbers, shifted
  // right by 4, modulo the bucket count.
  EdgeTable table(1000);
  uintptr_t addresses[] = {0x10, 0x7ffffff0, 0x80000010, 0xfffffff0, 0x123456789a0, 0x5555deadbee0};
  for (uintptr_t x : addresses)
    for (uintptr_t y : addresses) {
      int32_t a = (int32_t)(uint32_t)x, b = (int32_t)(uint32_t)y;
      uint32_t key = (uint32_t)(a < b ? a : b) >> 4;
      EXPECT_EQ(table.bucket_of((Vertex *)x, (Vertex *)y), (int)(key % 1009u)) << std::hex << x << " " << y;
    }
}

TEST(EdgeTable, FindsAPairInEitherDirectionAndAddsEachSurfaceOnce) {
  Vertex *a = new_vertex(), *b = new_vertex(), *c = new_vertex();
  Surface *s = new_surface(), *t = new_surface();
  EdgeTable table(5);
  bool created = false;
  QBEdge_t *ab = table.add_edge(s, a, b, &created);
  EXPECT_TRUE(created);
  EXPECT_EQ(table.add_edge(t, b, a, &created), ab);
  EXPECT_FALSE(created);
  EXPECT_EQ(table.add_edge(t, a, b), ab);
  EXPECT_EQ(ab->num_surfaces, 2);
  EXPECT_EQ(surfaces_of(ab), (std::vector<Surface *>{s, t}));
  EXPECT_EQ(ab->v1, a);
  EXPECT_NE(table.add_edge(s, a, c), ab);
  EXPECT_EQ(table.edge_count(), 2);
  table.clear_surface_lists();
  EXPECT_EQ(ab->num_surfaces, 0);
  EXPECT_EQ(ab->surfaces, nullptr);
  qb_edgearray_free(table.to_array());
  surface_free(s), surface_free(t);
  vertex_free(a), vertex_free(b), vertex_free(c);
}

// The edges come out in the order their pairs were first met, whatever the
// vertices' addresses: vertices at any addresses (here reversed against
// the first order) give the same sequence, so the commands built on edges
// give the same results run after run.
TEST(EdgeTable, HandsEdgesOutInTheOrderTheyWereMade) {
  const int n = 40;
  std::vector<Vertex *> vertices(n);
  for (int order = 0; order < 2; order++) {
    for (int i = 0; i < n; i++) vertices[(size_t)(order ? n - 1 - i : i)] = new_vertex();
    Surface *s = new_surface();
    EdgeTable table(7);  // few buckets: most share one
    std::vector<QBEdge_t *> made;
    for (int i = 0; i + 1 < n; i++) made.push_back(table.add_edge(s, vertices[(size_t)i], vertices[(size_t)(i * 7 % n)]));
    std::vector<QBEdge_t *> distinct;
    for (QBEdge_t *e : made)
      if (std::find(distinct.begin(), distinct.end(), e) == distinct.end()) distinct.push_back(e);
    QBArray *array = table.to_array();
    EXPECT_EQ(edges_of(array), distinct) << "addresses " << (order ? "reversed" : "rising");
    listitem *list = nullptr;
    table.prepend_to_list(&list);
    std::vector<QBEdge_t *> reversed(distinct.rbegin(), distinct.rend());
    EXPECT_EQ(edges_of(list), reversed);
    list_free(&list);
    qb_edgearray_free(array);
    surface_free(s);
    for (Vertex *v : vertices) vertex_free(v);
  }
}

TEST(EdgeBuilders, BoundaryFlagsAndAdjacency) {
  struct Case {
    const char *name;
    std::function<void(Geometry &)> build;
    std::vector<int> boundary;  // vertex positions left with the flag
  } cases[] = {
      {"quad", [](Geometry &g) { build_grid(g, 1, 1); }, {0, 1, 2, 3}},
      {"cube", build_cube, {}},
      {"grid2x2", [](Geometry &g) { build_grid(g, 2, 2); }, {0, 2, 6, 8}},
  };
  for (auto &c : cases) {
    Geometry g;
    c.build(g);
    QBArray *edges = qb_object_get_edges_and_subdiv_info(g.o);
    std::vector<int> boundary;
    for (size_t i = 0; i < g.v.size(); i++)
      if (g.v[i]->flags & VERTEX_BOUNDARY) boundary.push_back((int)i);
    EXPECT_EQ(boundary, c.boundary) << c.name;
    for (Vertex *v : g.v) {
      ASSERT_NE(v->adjacency, nullptr);
      EXPECT_EQ(v->index, 0);
      // The edges at a vertex all end there.
      for (void **p = v->adjacency->edges.begin; p != v->adjacency->edges.end; ++p)
        EXPECT_TRUE(((QBEdge_t *)*p)->v1 == v || ((QBEdge_t *)*p)->v2 == v);
    }
    g.o->free_vertex_subdiv_data();
    for (Vertex *v : g.v) EXPECT_EQ(v->adjacency, nullptr);
    qb_edgearray_free(edges);
  }

  // The centre of a 2x2 grid: four surfaces, four edges.
  Geometry g;
  build_grid(g, 2, 2);
  QBArray *edges = qb_object_get_edges_and_subdiv_info(g.o);
  EXPECT_EQ(qb_array_count(&g.v[4]->adjacency->surfaces), 4);
  EXPECT_EQ(qb_array_count(&g.v[4]->adjacency->edges), 4);
  EXPECT_EQ(qb_array_count(&g.v[0]->adjacency->surfaces), 1);
  EXPECT_EQ(qb_array_count(&g.v[0]->adjacency->edges), 2);
  g.o->free_vertex_subdiv_data();
  qb_edgearray_free(edges);
}

TEST(EdgeBuilders, LastCornerOfAnOpenLineTakesThePreviousEdge) {
  Geometry g;
  for (int i = 0; i < 3; i++) g.vertex((float)i, 0, 0);
  Surface *line = g.surface({0, 1, 2}, SURFACE_LINE);
  QBArray *edges = qb_object_get_edges_and_subdiv_info(g.o);
  SVertex *c1 = surface_get_svertex_at(line, 1), *c2 = surface_get_svertex_at(line, 2);
  EXPECT_EQ(c2->edge, c1->edge);
  EXPECT_EQ(qb_array_count(edges), 2);
  // Line ends keep the boundary flag; each end vertex lists the line once.
  EXPECT_EQ(qb_array_count(&g.v[2]->adjacency->surfaces), 1);
  g.o->free_vertex_subdiv_data();
  qb_edgearray_free(edges);
}

TEST(EdgeBuilders, SurfaceArrayEdgesCoverOnlyThoseSurfaces) {
  Geometry g;
  build_cube(g);
  QBArray *some = qb_array_new(1);
  qb_array_append(some, g.s[0]);
  qb_array_append(some, g.s[1]);
  listitem *edges = qb_surfaces_get_edges(some);
  EXPECT_EQ(list_count(edges), 8);  // opposite faces share nothing
  EXPECT_EQ(sharing(edges_of(edges)), (std::map<int, int>{{1, 8}}));
  qb_edgelist_free(&edges);
  qb_array_free(some);
}

TEST(EdgeCache, BuiltOnceAndRebuiltWhenStale) {
  Geometry g;
  build_cube(g);
  EXPECT_TRUE(g.o->flags & OBJECT_EDGES_DIRTY);
  QBArray *first = g.o->get_edges();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(qb_array_count(first), 12);
  EXPECT_FALSE(g.o->flags & OBJECT_EDGES_DIRTY);
  EXPECT_EQ(g.o->get_edges(), first);

  // Taking a face away and refreshing flags the cache stale.
  Surface *top = g.s[1];
  object_remove_surface(g.o, top);
  surface_free(top);
  g.o->refresh();
  EXPECT_TRUE(g.o->flags & OBJECT_EDGES_DIRTY);
  QBArray *second = g.o->get_edges();
  EXPECT_EQ(qb_array_count(second), 12);
  EXPECT_EQ(sharing(edges_of(second)), (std::map<int, int>{{1, 4}, {2, 8}}));
  EXPECT_EQ(qb_object_is_closed(g.o), 0);
}

// No corner keeps a link to an edge that is gone: the closed test counts
// without touching the links (those into the cache stay), and freeing an
// edge array unlinks the corners linked into it.
TEST(EdgeCache, CornersNeverLinkToFreedEdges) {
  Geometry g;
  build_cube(g);
  auto links = [&] {
    std::vector<QBEdge_t *> v;
    for (listitem *l = g.o->geom.surfacelist; l; l = l->next)
      for (listitem *c = ((Surface *)l->data)->svlist; c; c = c->next) v.push_back(((SVertex *)c->data)->edge);
    return v;
  };
  std::vector<QBEdge_t *> cache = edges_of(g.o->get_edges());
  const std::vector<QBEdge_t *> linked = links();
  for (QBEdge_t *e : linked) EXPECT_NE(std::find(cache.begin(), cache.end(), e), cache.end());
  EXPECT_EQ(qb_object_is_closed(g.o), 1);
  EXPECT_EQ(links(), linked);
  for (QBEdge_t *e : links()) EXPECT_EQ(e->num_surfaces, 2);  // read: the edges are alive

  qb_edgearray_free(qb_object_get_edge_array(g.o));
  for (QBEdge_t *e : links()) EXPECT_EQ(e, nullptr);
}

// Whatever happened to the surfaces or the set between build and free, no
// corner is left linked to a freed edge: a set freed whole, a set after part
// of it was taken out, a surface given a corner in front of the one the
// build linked first, a surface with the same pair twice. Each row frees
// the set its own way; every corner linked into it must end unlinked (a
// link that was left would point at freed memory).
struct FreeCase {
  const char *name;
  bool as_array;
  std::function<void(Geometry &, listitem **)> between;  // after build, before free
};

TEST(EdgeSetsFreed, LeaveNoCornerLinkedToAFreedEdge) {
  const FreeCase cases[] = {
      {"list, whole", false, nullptr},
      {"array, whole", true, nullptr},
      {"list, outline taken out first", false, [](Geometry &, listitem **l) { qb_edgelist_remove_external_edges(l); }},
      {"list, inside edges taken out first", false,
       [](Geometry &, listitem **l) { qb_edgelist_remove_internal_edges(l); }},
      {"list, corner put in front", false,
       [](Geometry &g, listitem **) { surface_add_vertex_head(g.s[0], g.v[8], 0, 0); }},
      {"array, corner put in front", true,
       [](Geometry &g, listitem **) { surface_add_vertex_head(g.s[0], g.v[8], 0, 0); }},
  };
  for (const FreeCase &c : cases) {
    SCOPED_TRACE(c.name);
    Geometry g;
    build_grid(g, 2, 2);  // vertices 0..8, four quads
    g.surface({0, 1, 4, 1, 0, 3});  // the pairs 0-1 and 1-4 twice
    auto links = [&] {
      std::vector<QBEdge_t *> v;
      for (Surface *s : g.s)
        for (listitem *k = s->svlist; k; k = k->next) v.push_back(((SVertex *)k->data)->edge);
      return v;
    };
    listitem *list = nullptr;
    QBArray *array = nullptr;
    std::set<QBEdge_t *> built;
    if (c.as_array) {
      array = qb_object_get_edge_array(g.o);
      for (QBEdge_t *e : edges_of(array)) built.insert(e);
    } else {
      list = qb_object_get_edges(g.o);
      for (QBEdge_t *e : edges_of(list)) built.insert(e);
    }
    if (c.between) c.between(g, &list);
    // Whatever is still linked is linked into what is left of the set.
    std::set<QBEdge_t *> left;
    if (array) for (QBEdge_t *e : edges_of(array)) left.insert(e);
    for (QBEdge_t *e : edges_of(list)) left.insert(e);
    for (QBEdge_t *e : links())
      if (e) {
        EXPECT_TRUE(left.count(e)) << "a corner links an edge taken out of the set";
        EXPECT_GE(e->num_surfaces, 1);  // read: alive
      }
    if (array) qb_edgearray_free(array);
    else qb_edgelist_free(&list);
    for (QBEdge_t *e : links()) EXPECT_EQ(built.count(e), 0u) << "a corner links a freed edge";
  }
}

TEST(EdgeLists, Queries) {
  // Two quads side by side (0-1-4-3 and 1-2-5-4), and a lone triangle 6-7-8.
  Geometry g;
  for (int i = 0; i < 6; i++) g.vertex((float)(i % 3), (float)(i / 3), 0);
  for (int i = 0; i < 3; i++) g.vertex(10.0f + (float)i, (float)(i == 2), 0);
  Surface *left = g.surface({0, 1, 4, 3});
  Surface *right = g.surface({1, 2, 5, 4});
  Surface *tri = g.surface({6, 7, 8});
  listitem *edges = qb_object_get_edges(g.o);
  ASSERT_EQ(list_count(edges), 10);

  QBEdge_t *shared = qb_edgelist_get_by_vertices(edges, g.v[4], g.v[1]);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->num_surfaces, 2);
  EXPECT_EQ(qb_edgelist_get_by_vertices(edges, g.v[0], g.v[5]), nullptr);

  listitem *l = qb_edgelist_get_by_surface(edges, right);
  EXPECT_EQ(list_count(l), 4);
  list_free(&l);
  l = qb_edgelist_get_connected(edges, shared, g.v[1]);
  EXPECT_EQ(list_count(l), 2);  // 0-1 and 1-2
  list_free(&l);
  l = qb_edgelist_get_edges_with_vertex(edges, g.v[1]);
  EXPECT_EQ(list_count(l), 3);
  list_free(&l);
  l = qb_edgelist_get_surfaces(edges);
  EXPECT_EQ(list_count(l), 3);
  {
    // Each surface once, in the order the edges first name it.
    std::vector<void *> want;
    for (listitem *e = edges; e; e = e->next)
      for (listitem *s = ((QBEdge_t *)e->data)->surfaces; s; s = s->next)
        if (std::find(want.begin(), want.end(), s->data) == want.end()) want.push_back(s->data);
    std::vector<void *> got;
    for (listitem *k = l; k; k = k->next) got.push_back(k->data);
    EXPECT_EQ(got, want);
  }
  list_free(&l);

  l = qb_edgelist_get_connected_surfaces(edges, left);
  ASSERT_EQ(list_count(l), 2);
  EXPECT_EQ(l->data, left);
  EXPECT_EQ(l->next->data, right);
  list_free(&l);
  l = qb_edgelist_get_connected_surfaces(edges, tri);
  EXPECT_EQ(list_count(l), 1);
  list_free(&l);

  listitem *copy = qb_object_get_edges(g.o);
  qb_edgelist_remove_external_edges(&copy);
  ASSERT_EQ(list_count(copy), 1);
  EXPECT_EQ(((QBEdge_t *)copy->data)->num_surfaces, 2);
  qb_edgelist_free(&copy);
  qb_edgelist_remove_internal_edges(&edges);
  EXPECT_EQ(list_count(edges), 9);
  for (listitem *e = edges; e; e = e->next) EXPECT_EQ(((QBEdge_t *)e->data)->num_surfaces, 1);
  qb_edgelist_free(&edges);
}

TEST(EdgeInsertVertex, SplitsTheEdgeInEverySurface) {
  Geometry g;
  for (int i = 0; i < 6; i++) g.vertex((float)(i % 3), (float)(i / 3), 0);
  Surface *left = g.surface({0, 1, 4, 3});
  Surface *right = g.surface({1, 2, 5, 4});
  listitem *edges = qb_object_get_edges(g.o);
  QBEdge_t *shared = qb_edgelist_get_by_vertices(edges, g.v[1], g.v[4]);
  int created = -1;
  Vertex *mid = qb_edge_insert_vertex(shared, &created);
  ASSERT_NE(mid, nullptr);
  EXPECT_EQ(created, 1);
  EXPECT_FLOAT_EQ(mid->x, 1.0f);
  EXPECT_FLOAT_EQ(mid->y, 0.5f);
  EXPECT_EQ(left->numvert, 5);
  EXPECT_EQ(right->numvert, 5);
  EXPECT_TRUE(surface_contains_vertex(left, mid));
  EXPECT_TRUE(surface_contains_vertex(right, mid));

  QBEdge_t *bare = new_edge(nullptr, g.v[0], g.v[1]);
  list_free(&bare->surfaces);
  bare->num_surfaces = 0;
  created = -1;
  EXPECT_EQ(qb_edge_insert_vertex(bare, &created), nullptr);
  EXPECT_EQ(created, 0);
  qb_edge_free(bare);
  qb_edgelist_free(&edges);
}

}  // namespace
