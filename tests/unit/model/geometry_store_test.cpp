// The record stores under vertices, surfaces, corners and list nodes: which
// addresses count as live records, big objects given back in bulk, records
// that moved to another object outliving their first owner, and myfree on
// records and heap blocks alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

#include "model/geometry_store.h"
#include "object_fixtures.h"

#if defined(__SANITIZE_ADDRESS__)
#define STORE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STORE_TEST_ASAN 1
#endif
#endif
#ifdef STORE_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

class GeometryStoreTest : public SceneTest {};

// A k x k grid of quads built the way the builders do, inside the object's
// own store when it is big enough.
QBObject *grid(int k) {
  QBObject *o = qb_new_object();
  GeomScope scope(o, (size_t)(k + 1) * (k + 1) + (size_t)k * k * 9);
  std::vector<Vertex *> v;
  listitem *tail = nullptr;
  for (int j = 0; j <= k; j++)
    for (int i = 0; i <= k; i++) {
      v.push_back(new_vertex_set((float)i, (float)j, 0));
      tail = qb_object_add_vertex_fast(o, v.back(), tail);
    }
  tail = nullptr;
  for (int j = 0; j < k; j++)
    for (int i = 0; i < k; i++) {
      size_t a = (size_t)j * (k + 1) + i;
      Surface *s = new_surface();
      surface_add_quad_refs(s, v[a], v[a + 1], v[a + k + 2], v[a + k + 1]);
      tail = object_add_surface_fast(o, s, tail);
    }
  return o;
}

TEST_F(GeometryStoreTest, OnlyLiveRecordsOfTheRightKindAreHandles) {
  QBObject *o = add_two_quads();
  Vertex *v = (Vertex *)o->geom.vertexlist->data;
  Surface *s = (Surface *)o->geom.surfacelist->data;
  Vertex on_stack;
  Vertex *freed = new_vertex();
  vertex_free(freed);
  struct {
    const char *what;
    const void *address;
    bool vertex, surface;
  } cases[] = {
      {"a live vertex", v, true, false},
      {"a live surface", s, false, true},
      {"inside a vertex", (const char *)v + 8, false, false},
      {"inside a surface", (const char *)s + 4, false, false},
      {"a freed vertex", freed, false, false},
      {"a vertex outside the stores", &on_stack, false, false},
      {"null", nullptr, false, false},
      {"a small number", (const void *)(uintptr_t)1, false, false},
      {"beyond the address space", (const void *)(uintptr_t)-16, false, false},
      {"a corner", s->svlist->data, false, false},
      {"a list node", o->geom.vertexlist, false, false},
  };
  for (auto &c : cases) {
    EXPECT_EQ(qb_vertex_is_live((void *)c.address) != 0, c.vertex) << c.what;
    EXPECT_EQ(qb_surface_is_live((void *)c.address) != 0, c.surface) << c.what;
  }
}

TEST_F(GeometryStoreTest, FreeingTwiceIsRefusedNotRepeated) {
  Vertex *a = new_vertex();
  vertex_free(a);
  testing::internal::CaptureStdout();
  vertex_free(a);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("was freed before"), std::string::npos) << out;
  // The slot is handed out once only.
  Vertex *b = new_vertex(), *c = new_vertex();
  EXPECT_NE(b, c);
  vertex_free(b);
  vertex_free(c);
}

// Records without a live mark (corners, list nodes) are refused a second
// free too, and a record freed twice is handed out once.
TEST_F(GeometryStoreTest, FreeingACornerOrANodeTwiceIsRefused) {
  GeomScope scope(geom_store_new());
  Vertex *v = new_vertex();
  struct {
    const char *what;
    void *(*make)(Vertex *);
  } cases[] = {
      {"a corner", [](Vertex *w) -> void * { return new_svertex(w, 0, 0); }},
      {"a list node", [](Vertex *w) -> void * {
         listitem *l = nullptr;
         list_add_item_head(&l, w);
         return l;
       }},
  };
  for (auto &c : cases) {
    void *a = c.make(v);
    myfree(a);
    testing::internal::CaptureStdout();
    myfree(a);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("was freed before"), std::string::npos) << c.what << ": " << out;
    // However many come after, the slot is handed out at most once.
    std::set<void *> made;
    for (int i = 0; i < 600; i++) EXPECT_TRUE(made.insert(c.make(v)).second) << c.what;
    for (void *m : made) myfree(m);
  }
  vertex_free(v);
}

// Freed records of a chunk are handed out again lowest address first,
// whatever order they were freed in (a big build after big frees writes its
// records in address order). The corners here fit in the store's first
// chunk.
TEST_F(GeometryStoreTest, FreedRecordsComeBackLowestAddressFirst) {
  GeomScope scope(geom_store_new());
  Vertex *v = new_vertex();
  std::vector<SVertex *> corners;
  const int n = 1200;
  for (int i = 0; i < n; i++) corners.push_back(new_svertex(v, 0, 0));
  std::set<SVertex *> freed;
  // Every third one, backwards, then the rest forwards.
  for (int i = n - 1; i >= 0; i--)
    if (i % 3 == 0) freed.insert(corners[(size_t)i]), myfree(corners[(size_t)i]);
  for (int i = 0; i < n; i++)
    if (i % 3 != 0) freed.insert(corners[(size_t)i]), myfree(corners[(size_t)i]);
  std::vector<SVertex *> again, reused;
  for (int i = 0; i < n; i++) again.push_back(new_svertex(v, 0, 0));
  for (SVertex *c : again)
    if (freed.count(c)) reused.push_back(c);
#ifndef STORE_TEST_ASAN
  EXPECT_EQ(reused.size(), (size_t)n);
#else
  // The last frees wait out of reuse for a while.
  EXPECT_GE(reused.size(), (size_t)n - 300);
#endif
  EXPECT_TRUE(std::is_sorted(reused.begin(), reused.end()));
  for (SVertex *c : again) myfree(c);
  vertex_free(v);
}

TEST_F(GeometryStoreTest, DeletingABigObjectGivesItsChunksBackAtOnce) {
  GeomStats before = geom_stats();
  QBObject *o = grid(60);
  ASSERT_NE(o->store, nullptr);
  GeomStats built = geom_stats();
  EXPECT_EQ(built.stores, before.stores + 1);
  EXPECT_EQ(built.kind[GEOM_SURFACE].live - before.kind[GEOM_SURFACE].live, 3600u);
  EXPECT_EQ(built.kind[GEOM_CORNER].live - before.kind[GEOM_CORNER].live, 4 * 3600u);
  object_free(o);
  GeomStats after = geom_stats();
  EXPECT_EQ(after.stores, before.stores);
  EXPECT_EQ(after.chunk_bytes, before.chunk_bytes);
  EXPECT_EQ(after.live_bytes, before.live_bytes);
}

TEST_F(GeometryStoreTest, RecordsMovedElsewhereOutliveTheObjectTheyCameFrom) {
  GeomStats before = geom_stats();
  QBObject *big = grid(60);
  object_add_child(world, big);
  QBObject *other = qb_new_object();
  object_add_child(world, other);
  // One quad and its four vertices change owner.
  Surface *s = (Surface *)big->geom.surfacelist->data;
  object_remove_surface(big, s);
  object_add_surface(other, s);
  for (listitem *c = s->svlist; c; c = c->next) {
    Vertex *v = ((SVertex *)c->data)->vertex;
    object_remove_vertex(big, v);
    object_add_vertex(other, v);
  }
  object_delete(big);
  EXPECT_TRUE(qb_surface_is_live(s));
  EXPECT_EQ(tree_inconsistency(other), "");
  EXPECT_EQ(other->geom.numvert, 4);
  Vertex *corner = ((SVertex *)s->svlist->next->data)->vertex;
  EXPECT_EQ(corner->x, 1.0f);
  EXPECT_TRUE(qb_vertex_is_live(corner));
  object_delete(other);
  GeomStats after = geom_stats();
  EXPECT_EQ(after.stores, before.stores) << "the first object's store goes with its last record";
  EXPECT_EQ(after.live_bytes, before.live_bytes);
}

TEST_F(GeometryStoreTest, DetachedCopiesAreFreedWhole) {
  QBObject *o = grid(40);
  object_add_child(world, o);
  GeomStats before = geom_stats();
  QBGeom_t *copy;
  {
    GeomScope scope(geom_store_new());
    copy = qb_object_clone_geometry(o);
  }
  EXPECT_EQ(copy->numsurface, 1600);
  qb_geometry_free(copy);
  GeomStats after = geom_stats();
  EXPECT_EQ(after.stores, before.stores);
  EXPECT_EQ(after.live_bytes, before.live_bytes);
}

TEST_F(GeometryStoreTest, MyfreeTakesRecordsAndHeapBlocksAlike) {
  QBObject *o = add_two_quads();
  Surface *s = (Surface *)o->geom.surfacelist->data;
  // A corner a plug-in made itself with myalloc sits among store corners.
  SVertex *own = (SVertex *)myalloc(sizeof(SVertex));
  *own = *(SVertex *)s->svlist->data;
  surface_add_svertex(s, own);
  listitem *copy = qb_surface_clone_svlist(&s->svlist);
  EXPECT_EQ(list_count(copy), 5);
  qb_svlist_free(&copy);
  EXPECT_EQ(copy, nullptr);
  surface_delete_svertex(s, own);
  listitem *words = nullptr;
  for (int i = 0; i < 100; i++) list_add_item_head(&words, myalloc(8));
  list_free_all(&words);
  EXPECT_EQ(words, nullptr);
}

TEST_F(GeometryStoreTest, VertexWeightsGoWithTheirVertex) {
  QBObject *o = grid(60);
  Vertex *v = (Vertex *)o->geom.vertexlist->data;
  Vertex *w = (Vertex *)o->geom.vertexlist->next->data;
  for (int i = 0; i < 10; i++) v->weights.push_back(VertexWeight{w, 0.25f * (float)i});
  EXPECT_EQ(v->weights.size(), 10u);
  EXPECT_EQ(v->weights[9].weight, 2.25f);
  EXPECT_EQ(v->weights[9].source, w);
  GeomStats before = geom_stats();
  object_free(o);  // the leak checker of the sanitizer build sees the block freed
  EXPECT_LT(geom_stats().live_bytes, before.live_bytes);
}

// A big subdivided copy's weights are cut from its store: they go with it,
// and when every vertex has given its weights back (the copy made an
// ordinary mesh) their memory goes at once. A block grown past its first
// size moves to the heap with its weights.
TEST_F(GeometryStoreTest, SubdividedCopyWeightsLiveWithItsStore) {
  GeomStats before = geom_stats();
  QBObject *o = grid(40);
  QBObject *copy = o->subdivide_level();
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->store, nullptr);
  GeomStats built = geom_stats();
  EXPECT_GT(built.kept_bytes, before.kept_bytes);
  size_t weighted = 0;
  Vertex *grown = nullptr;
  for (listitem *l = copy->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    if (v->weights.empty()) continue;
    weighted++;
    float sum = 0;
    for (const VertexWeight &w : v->weights) sum += w.weight;
    EXPECT_NEAR(sum, 1.0f, 1e-5f);
    if (!grown && v->weights.size() >= 4) grown = v;
  }
  EXPECT_EQ(weighted, (size_t)copy->geom.numvert);
  ASSERT_NE(grown, nullptr);
  std::vector<VertexWeight> first(grown->weights.begin(), grown->weights.end());
  for (int i = 0; i < 20; i++) grown->weights.push_back(VertexWeight{grown, (float)i});
  ASSERT_EQ(grown->weights.size(), first.size() + 20);
  for (size_t i = 0; i < first.size(); i++) {
    EXPECT_EQ(grown->weights[i].source, first[i].source);
    EXPECT_EQ(grown->weights[i].weight, first[i].weight);
  }
  EXPECT_EQ(grown->weights[first.size() + 19].weight, 19.0f);
  // Every vertex gives its weights back: the slabs go, the records stay.
  for (listitem *l = copy->geom.vertexlist; l; l = l->next) ((Vertex *)l->data)->weights.clear();
  GeomStats cleared = geom_stats();
  EXPECT_EQ(cleared.kept_bytes, before.kept_bytes);
  EXPECT_EQ(cleared.live_bytes, built.live_bytes);
  // Weighted again, then freed with its store.
  Vertex *w = (Vertex *)o->geom.vertexlist->data;
  for (listitem *l = copy->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    v->weights.reserve(2);
    v->weights.push_back(VertexWeight{w, 1.0f});
  }
  EXPECT_GT(geom_stats().kept_bytes, before.kept_bytes);
  object_free(copy);
  object_free(o);
  GeomStats after = geom_stats();
  EXPECT_EQ(after.stores, before.stores);
  EXPECT_EQ(after.kept_bytes, before.kept_bytes);
  EXPECT_EQ(after.live_bytes, before.live_bytes);
}

TEST_F(GeometryStoreTest, EachThreadBuildsIntoItsOwnScope) {
  GeomStore *stores[2] = {geom_store_new(), geom_store_new()};
  Vertex *made[2][100];
  auto build = [&](int t) {
    GeomScope scope(stores[t]);
    for (Vertex *&v : made[t]) v = new_vertex_set((float)t, 0, 0);
  };
  std::thread a(build, 0), b(build, 1);
  a.join();
  b.join();
  QBObject *o = qb_new_object();
  object_add_child(world, o);
  for (auto &row : made)
    for (Vertex *v : row) object_add_vertex(o, v);
  EXPECT_EQ(o->geom.numvert, 200);
  GeomStore *into = geom_store_of_object(o, true);
  geom_store_merge(into, stores[0]);
  geom_store_merge(into, stores[1]);
  GeomStats before = geom_stats();
  object_delete(o);
  EXPECT_EQ(geom_stats().stores, before.stores - 1) << "the merged store goes with the object";
}

#ifdef STORE_TEST_ASAN
TEST_F(GeometryStoreTest, FreedRecordsArePoisoned) {
  Vertex *v = new_vertex();
  Surface *s = new_surface();
  vertex_free(v);
  surface_free(s);
  EXPECT_TRUE(__asan_address_is_poisoned(&v->pending));
  EXPECT_TRUE(__asan_address_is_poisoned(&s->centre));
  EXPECT_FALSE(qb_vertex_is_live(v));  // the live mark itself stays readable
}
#endif

}  // namespace
