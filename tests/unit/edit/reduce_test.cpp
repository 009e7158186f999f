// Polygon reduction: the vertex target, borders kept longest, the queue
// choosing the same collapses as the search of the whole list, both undo
// forms, the percentage's range and the refusal.
#include <random>

#include "edit_fixtures.h"
#include "quib/pref_values.h"
#include "quib/reduce.h"
#include "quib/undo.h"

namespace {

// An n x n grid of vertices (quads split into two triangles each) at
// heights from `height`, texture coordinates from `uv`, with `loose` extra
// vertices no surface uses. Added to the world.
template <typename H, typename UV>
QBObject *add_grid(QBWorld *world, int n, H height, UV uv, int loose = 0) {
  QBObject *o = qb_new_object();
  qb_object_set_name(o, "grid");
  std::vector<Vertex *> v;
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) {
      v.push_back(new_vertex_set((float)i, (float)j, height(i, j)));
      object_add_vertex(o, v.back());
    }
  for (int k = 0; k < loose; k++) object_add_vertex(o, new_vertex_set(-5.0f - k, -5, 0));
  for (int j = 0; j + 1 < n; j++)
    for (int i = 0; i + 1 < n; i++) {
      int a = j * n + i, b = a + 1, c = a + n + 1, d = a + n;
      for (auto tri : {std::array<int, 3>{a, b, c}, std::array<int, 3>{a, c, d}}) {
        Surface *s = new_surface();
        for (int k : tri) {
          auto [u, w] = uv(k % n, k / n, i, j);
          surface_add_vertex(s, v[(size_t)k], u, w);
        }
        object_add_surface(o, s);
      }
    }
  object_add_child(world, o);
  object_calc_normals_force(o);
  return o;
}

auto flat = [](int, int) { return 0.0f; };
auto plain_uv = [](int i, int j, int, int) { return std::pair<float, float>{i * 0.1f, j * 0.1f}; };

// The object's triangles as corner positions in order, and its vertices in
// list order: the whole result, for exact comparison.
std::vector<float> fingerprint(QBObject *o) {
  std::vector<float> out;
  for (listitem *l = o->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    out.insert(out.end(), {v->x, v->y, v->z});
  }
  for (listitem *l = o->geom.surfacelist; l; l = l->next)
    for (listitem *c = ((Surface *)l->data)->svlist; c; c = c->next) {
      SVertex *sv = (SVertex *)c->data;
      out.insert(out.end(), {sv->vertex->x, sv->vertex->y, sv->vertex->z, sv->u, sv->v});
    }
  return out;
}

struct KeepOriginal {
  int saved = prefs_reduce_keep_original;
  explicit KeepOriginal(int keep) { prefs_reduce_keep_original = keep; }
  ~KeepOriginal() { prefs_reduce_keep_original = saved; }
};

}  // namespace

TEST_F(EditTest, ReduceKeepsThePercentageOfVertices) {
  // 100 grid vertices and one no triangle uses: 50 % of 101 is 50.
  QBObject *g = add_grid(world, 10, flat, plain_uv, 1);
  ASSERT_EQ(g->geom.numvert, 101);
  QBObject *r = object_reduce(g, 50);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->geom.numvert, 50);
  for (listitem *l = r->geom.surfacelist; l; l = l->next) {
    EXPECT_EQ(((Surface *)l->data)->numvert, 3);
    EXPECT_EQ(((Surface *)l->data)->col, 1);
  }
  EXPECT_STREQ(qb_object_get_name(r), "grid");
  object_free(r);
}

TEST_F(EditTest, ReduceKeepsTheBorderLongest) {
  // 36 of the 100 vertices lie on the border: reducing to 40 keeps them all.
  QBObject *g = add_grid(world, 10, flat, plain_uv);
  QBObject *r = object_reduce(g, 40);
  ASSERT_TRUE(r);
  std::vector<Position> kept = positions(r);
  int border = 0;
  for (const Position &p : kept)
    if (p[0] == 0 || p[0] == 9 || p[1] == 0 || p[1] == 9) border++;
  EXPECT_EQ(border, 36);
  EXPECT_EQ((int)kept.size(), 40);
  object_free(r);
}

TEST_F(EditTest, ReduceQueueChoosesAsTheSearchOfTheList) {
  // Bumpy grids with texture seams (a jump in u along a random column):
  // ties, seams and borders all take part.
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> bump(0, 3);
    std::vector<float> h(144);
    for (float &x : h) x = 0.25f * (float)bump(rng);
    const int seam = std::uniform_int_distribution<int>(2, 9)(rng);
    QBObject *g = add_grid(world, 12, [&](int i, int j) { return h[(size_t)(j * 12 + i)]; },
                           [seam](int i, int j, int ci, int) {
                             float u = i * 0.1f + (ci >= seam ? 5.0f : 0.0f);
                             return std::pair<float, float>{u, j * 0.1f};
                           });
    for (int percentage : {80, 50, 10}) {
      SCOPED_TRACE(percentage);
      QBObject *a = object_reduce_with(g, percentage, REDUCE_QUEUE);
      QBObject *b = object_reduce_with(g, percentage, REDUCE_LINEAR);
      ASSERT_TRUE(a && b);
      EXPECT_EQ(fingerprint(a), fingerprint(b));
      object_free(a);
      object_free(b);
    }
    object_delete(g);
  }
}

TEST_F(EditTest, ReduceReplacesTheGeometryAndUndoBringsItBack) {
  KeepOriginal keep(0);
  QBObject *g = add_grid(world, 8, flat, plain_uv);
  select_objects({g});
  SceneSnapshot before = take_scene_snapshot();
  EXPECT_EQ(run_command({"reduce", "50"}), "");
  EXPECT_EQ(edit_undo_label, "reduce");
  ASSERT_EQ(list_count(world->children), 1);
  QBObject *now = (QBObject *)world->children->data;
  EXPECT_EQ(now->geom.numvert, 32);
  EXPECT_TRUE(said(edit_messages, "vertices removed 32, triangles removed: " +
                                      std::to_string(98 - now->geom.numsurface)));
  UNDO();
  EXPECT_EQ(scene_difference(without_selection(take_scene_snapshot()), without_selection(before)), "");
}

TEST_F(EditTest, ReduceKeepingTheOriginalAddsCopiesFirst) {
  KeepOriginal keep(1);
  QBObject *g = add_grid(world, 8, flat, plain_uv);
  select_objects({g});
  SceneSnapshot before = take_scene_snapshot();
  EXPECT_EQ(run_command({"reduce", "25"}), "");
  ASSERT_EQ(list_count(world->children), 2);
  QBObject *copy = (QBObject *)world->children->data;
  EXPECT_NE(copy, g);
  EXPECT_EQ(copy->geom.numvert, 16);
  EXPECT_EQ(g->geom.numvert, 64);
  EXPECT_TRUE(copy->flags & OBJECT_SELECTED);
  SceneSnapshot after = take_scene_snapshot();
  expect_undo_redo(before, after);
}

TEST_F(EditTest, ReducePercentageRangeAndRefusal) {
  KeepOriginal keep(1);
  QBObject *g = add_grid(world, 6, flat, plain_uv);
  // Nothing selected.
  const int steps = undo_count;
  EXPECT_EQ(run_command({"reduce", "50"}), "");
  EXPECT_TRUE(said(edit_messages, "Reduce: select some objects to reduce"));
  EXPECT_EQ(undo_count, steps);
  // Below 0 is 0 (every vertex collapses), above 100 is 100 (all kept).
  struct Case {
    const char *words;
    int vertices;
  } cases[] = {{"-40", 0}, {"0", 0}, {"100", 36}, {"250", 36}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.words);
    select_objects({g});
    EXPECT_EQ(run_command({"reduce", c.words}), "");
    QBObject *copy = (QBObject *)world->children->data;
    ASSERT_NE(copy, g);
    EXPECT_EQ(copy->geom.numvert, c.vertices);
    UNDO();
  }
}
