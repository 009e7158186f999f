// Polygon reduction: the vertex target, borders kept longest, the queue
// choosing the same collapses as the search of the whole list, both undo
// forms, the percentage's range and the refusal.
#include <cmath>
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

// A flat grid over the given x and y coordinates (two triangles a cell),
// texture coordinates from `uv` (corner column and row, cell column and row).
// Added to the world.
template <typename UV>
QBObject *add_flat_grid(QBWorld *world, const std::vector<float> &xs, const std::vector<float> &ys, UV uv) {
  QBObject *o = qb_new_object();
  qb_object_set_name(o, "flat");
  const int nx = (int)xs.size(), ny = (int)ys.size();
  std::vector<Vertex *> v;
  for (int j = 0; j < ny; j++)
    for (int i = 0; i < nx; i++) {
      v.push_back(new_vertex_set(xs[(size_t)i], ys[(size_t)j], 0));
      object_add_vertex(o, v.back());
    }
  for (int j = 0; j + 1 < ny; j++)
    for (int i = 0; i + 1 < nx; i++) {
      int a = j * nx + i, b = a + 1, c = a + nx + 1, d = a + nx;
      for (auto tri : {std::array<int, 3>{a, b, c}, std::array<int, 3>{a, c, d}}) {
        Surface *s = new_surface();
        for (int k : tri) {
          auto [u, w] = uv(k % nx, k / nx, i, j);
          surface_add_vertex(s, v[(size_t)k], u, w);
        }
        object_add_surface(o, s);
      }
    }
  object_add_child(world, o);
  object_calc_normals_force(o);
  return o;
}

// Every grid point on the outline of a square flat grid (rows and columns
// at `at`) is still a vertex of the reduced object.
void expect_outline_kept(QBObject *r, const std::vector<float> &at) {
  const std::vector<Position> kept = EditTest::positions(r);
  const float first = at.front(), last = at.back();
  for (float x : at)
    for (float y : at) {
      if (x != first && x != last && y != first && y != last) continue;
      EXPECT_TRUE(std::find(kept.begin(), kept.end(), Position{x, y, 0}) != kept.end()) << x << " " << y;
    }
}

// Twice the area the object's triangles cover, seen from +z.
double covered_area2(QBObject *o) {
  double area = 0;
  for (listitem *l = o->geom.surfacelist; l; l = l->next) {
    Vertex *p[3];
    int k = 0;
    for (listitem *c = ((Surface *)l->data)->svlist; c && k < 3; c = c->next) p[k++] = ((SVertex *)c->data)->vertex;
    area += std::fabs((double)(p[1]->x - p[0]->x) * (p[2]->y - p[0]->y) - (double)(p[1]->y - p[0]->y) * (p[2]->x - p[0]->x));
  }
  return area;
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

// The reduced object's normals are worked out in one pass over the lists
// its build made: they must be exactly what the refresh of a new object
// (every vertex dirty) gives, with the index fields as it leaves them, at
// every crease angle (0 and 180 have rules of their own), for an object
// refreshed over the threads (100 %: 16,562 triangles) and one refreshed on
// one thread (50 %), on a bumpy grid with a texture seam.
TEST_F(EditTest, ReducedNormalsAreThoseOfTheRefresh) {
  QBObject *g = add_grid(world, 92, [](int i, int j) { return 0.25f * (float)((i * 7 + j * 3) % 5); },
                         [](int i, int j, int ci, int) {
                           return std::pair<float, float>{i * 0.1f + (ci >= 40 ? 5.0f : 0.0f), j * 0.1f};
                         });
  struct Normals {
    std::vector<float> values;
    std::vector<int> indexes;
  };
  auto normals_of = [](QBObject *o) {
    Normals n;
    for (listitem *l = o->geom.vertexlist; l; l = l->next) n.indexes.push_back(((Vertex *)l->data)->index);
    for (listitem *l = o->geom.surfacelist; l; l = l->next) {
      Surface *s = (Surface *)l->data;
      n.values.insert(n.values.end(), {s->normal.x, s->normal.y, s->normal.z, s->centre.x, s->centre.y, s->centre.z});
      for (listitem *c = s->svlist; c; c = c->next) {
        const Point3 &m = ((SVertex *)c->data)->normal;
        n.values.insert(n.values.end(), {m.x, m.y, m.z});
      }
    }
    return n;
  };
  for (float crease : {0.0f, 30.0f, 45.0f, 89.5f, 180.0f}) {
    qb_object_set_crease_angle(g, crease);
    for (int percentage : {100, 50}) {
      SCOPED_TRACE(testing::Message() << crease << " degrees, " << percentage << " %");
      QBObject *r = object_reduce(g, percentage);
      ASSERT_TRUE(r);
      const Normals made = normals_of(r);
      // As a new object comes to its first refresh.
      for (listitem *l = r->geom.vertexlist; l; l = l->next) ((Vertex *)l->data)->flags |= VERTEX_NORMALS_DIRTY;
      for (listitem *l = r->geom.surfacelist; l; l = l->next) ((Surface *)l->data)->normal = Point3{0, 0, 0};
      r->flags |= OBJECT_CHANGED;
      qb_object_refresh(r);
      const Normals refreshed = normals_of(r);
      EXPECT_TRUE(made.values == refreshed.values);
      EXPECT_EQ(made.indexes, refreshed.indexes);
      object_free(r);
    }
  }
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

// The border alone: on a flat grid whose outer rows and columns lie close
// to the next ones, collapsing a border vertex inwards would be the
// cheapest step, and it would pull the outline in. Every border vertex
// costs 9999.9 times its edge, so the inner vertices go first and the
// outline, every border corner and the area stay.
TEST_F(EditTest, ReduceBorderRuleKeepsTheOutline) {
  const std::vector<float> at = {0, 0.2f, 1, 2, 3, 4, 5, 6, 6.8f, 7};
  QBObject *g = add_flat_grid(world, at, at, [](int i, int j, int, int) { return std::pair<float, float>{i * 0.1f, j * 0.1f}; });
  QBObject *r = object_reduce(g, 40);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->geom.numvert, 40);
  expect_outline_kept(r, at);
  EXPECT_NEAR(covered_area2(r), 2 * 49.0, 1e-5);
  object_free(r);
}

// The seam alone: a flat grid with a jump in u along the column x = 3, its
// columns half as far apart as its rows, so that without the seam rule a
// vertex on the seam would be cheapest to collapse sideways, off the seam.
// Crossing the seam costs curvature 1, so seam vertices only move along it:
// every triangle still lies wholly on its own side with its own side's
// coordinates.
TEST_F(EditTest, ReduceSeamRuleKeepsTheSeamInPlace) {
  std::vector<float> xs, ys;
  for (int i = 0; i <= 12; i++) xs.push_back(0.5f * (float)i);
  for (int j = 0; j <= 8; j++) ys.push_back((float)j);
  const int seam = 6;  // x = 3
  QBObject *g = add_flat_grid(world, xs, ys, [](int i, int j, int cell, int) {
    return std::pair<float, float>{i * 0.05f + (cell >= seam ? 5.0f : 0.0f), j * 0.1f};
  });
  for (int percentage : {70, 50, 35}) {
    SCOPED_TRACE(percentage);
    QBObject *r = object_reduce(g, percentage);
    ASSERT_TRUE(r);
    int right = 0;
    for (listitem *l = r->geom.surfacelist; l; l = l->next) {
      int shifted = 0, left_of = 0, right_of = 0;
      for (listitem *c = ((Surface *)l->data)->svlist; c; c = c->next) {
        SVertex *sv = (SVertex *)c->data;
        shifted += sv->u >= 4 ? 1 : 0;
        left_of += sv->vertex->x < 3 ? 1 : 0;
        right_of += sv->vertex->x > 3 ? 1 : 0;
      }
      EXPECT_TRUE(shifted == 0 || shifted == 3) << "a triangle across the seam";
      if (shifted == 3) {
        right++;
        EXPECT_EQ(left_of, 0) << "a right-hand triangle reaches left of the seam";
      } else {
        EXPECT_EQ(right_of, 0) << "a left-hand triangle reaches right of the seam";
      }
    }
    EXPECT_GT(right, 0);
    EXPECT_NEAR(covered_area2(r), 2 * 6.0 * 8.0, 1e-5);
    object_free(r);
  }
}

// A vertex with more neighbours and triangles than a vertex's lists keep
// inline, grown several times over: a disc of `spokes` triangles round a
// centre and a ring of quads outside them. Both ways of finding the cheapest
// vertex agree, the target is met and every triangle has three corners at
// distinct places.
TEST_F(EditTest, ReduceVertexWithManyTrianglesAround) {
  for (int spokes : {9, 17, 33, 70}) {
    SCOPED_TRACE(spokes);
    QBObject *o = qb_new_object();
    Vertex *centre = new_vertex_set(0, 0, 0.1f);
    object_add_vertex(o, centre);
    std::vector<Vertex *> inner, outer;
    for (int k = 0; k < spokes; k++) {
      const float angle = 6.2831853f * (float)k / (float)spokes;
      inner.push_back(new_vertex_set(std::cos(angle), std::sin(angle), 0.05f * (float)(k % 3)));
      outer.push_back(new_vertex_set(2 * std::cos(angle), 2 * std::sin(angle), 0));
      object_add_vertex(o, inner.back());
      object_add_vertex(o, outer.back());
    }
    for (int k = 0; k < spokes; k++) {
      const size_t a = (size_t)k, b = (size_t)((k + 1) % spokes);
      Surface *t = new_surface();
      surface_add_tri_refs(t, centre, inner[a], inner[b]);
      object_add_surface(o, t);
      Surface *q = new_surface();
      surface_add_quad_refs(q, inner[a], outer[a], outer[b], inner[b]);
      object_add_surface(o, q);
    }
    object_add_child(world, o);
    object_calc_normals_force(o);
    for (int percentage : {90, 50, 20}) {
      SCOPED_TRACE(percentage);
      QBObject *a = object_reduce_with(o, percentage, REDUCE_QUEUE);
      QBObject *b = object_reduce_with(o, percentage, REDUCE_LINEAR);
      ASSERT_TRUE(a && b);
      EXPECT_EQ(a->geom.numvert, percentage * (2 * spokes + 1) / 100);
      EXPECT_EQ(fingerprint(a), fingerprint(b));
      for (listitem *l = a->geom.surfacelist; l; l = l->next) {
        Surface *s = (Surface *)l->data;
        ASSERT_EQ(s->numvert, 3);
        Vertex *c[3];
        int k = 0;
        for (listitem *v = s->svlist; v; v = v->next) c[k++] = ((SVertex *)v->data)->vertex;
        EXPECT_TRUE(c[0] != c[1] && c[1] != c[2] && c[0] != c[2]);
      }
      object_free(a);
      object_free(b);
    }
    object_delete(o);
  }
}

// The border against the seams: a flat unit grid whose every cell has
// texture coordinates of its own, so that every inner edge crosses a seam
// (curvature 1, a cost of at least 1) while a border vertex costs 9999.9
// times its shortest edge. Were the border weighed no more than a seam, the
// first vertex of the list, a corner, would go first (equal costs keep list
// order); here every inner vertex goes before any border vertex does.
TEST_F(EditTest, ReduceBorderCostsMoreThanASeam) {
  std::vector<float> at;
  for (int i = 0; i < 10; i++) at.push_back((float)i);
  QBObject *g = add_flat_grid(world, at, at, [](int i, int j, int ci, int cj) {
    return std::pair<float, float>{10.0f * (float)ci + 0.1f * (float)i, 10.0f * (float)cj + 0.1f * (float)j};
  });
  QBObject *r = object_reduce(g, 40);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->geom.numvert, 40);
  expect_outline_kept(r, at);
  EXPECT_NEAR(covered_area2(r), 2 * 81.0, 1e-4);
  object_free(r);
}
