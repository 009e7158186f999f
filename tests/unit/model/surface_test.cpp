// Surfaces and corners: defaults, flags, inserting and removing corners,
// copies, convexity and nearest vertices.
#include <gtest/gtest.h>

#include <vector>

#include "object_fixtures.h"

namespace {

std::vector<Vertex *> corners_of(Surface *s) {
  std::vector<Vertex *> v;
  for (listitem *l = s->svlist; l; l = l->next) v.push_back(((SVertex *)l->data)->vertex);
  return v;
}

using SurfaceTest = SceneTest;

TEST_F(SurfaceTest, NewRecordsHaveTheirDefaults) {
  Surface *s = new_surface();
  EXPECT_EQ(s->col, 1);
  EXPECT_EQ(s->type, SURFACE_POLYGON);
  EXPECT_EQ(s->flags, (unsigned)(SURFACE_SMOOTH | SURFACE_TWOSIDED | SURFACE_NORMAL_DIRTY));
  EXPECT_EQ(s->numvert, 0);
  EXPECT_EQ(s->svlist, nullptr);
  Vertex *v = new_vertex_set(1, 2, 3);
  EXPECT_EQ(v->flags, (unsigned)(VERTEX_BOUNDARY | VERTEX_NORMALS_DIRTY));
  SVertex *c = surface_add_vertex(s, v, 0.25f, 0.5f);
  EXPECT_EQ(c->normal.y, 1);
  EXPECT_EQ(c->edge, nullptr);
  EXPECT_EQ(surface_add_vertex(s, nullptr, 0, 0), nullptr);
  EXPECT_EQ(s->numvert, 1);
  surface_free(s);
  vertex_free(v);
}

TEST_F(SurfaceTest, FileFlagByte) {
  Surface *s = new_surface();
  surface_set_twosided(s, 0);
  surface_set_type(s, SURFACE_CLOSED_LINE);
  EXPECT_EQ(qb_surface_get_flags(s), 0x11);
  qb_surface_set_flags(s, 0x22);
  EXPECT_EQ(s->type, SURFACE_LINE);
  EXPECT_FALSE(surface_get_shading(s));
  EXPECT_TRUE(surface_get_twosided(s));
  surface_set_type(s, 0xF9);  // only the low three bits count
  EXPECT_EQ(surface_get_type(s), 1);
  surface_free(s);
}

// A quad c0..c3 in a fresh object; returns the surface.
Surface *quad(QBObject *o, Vertex **v) {
  const float xy[4][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  for (int i = 0; i < 4; i++) {
    v[i] = new_vertex_set(xy[i][0], xy[i][1], 0);
    object_add_vertex(o, v[i]);
  }
  Surface *s = new_surface();
  surface_add_quad_refs(s, v[0], v[1], v[2], v[3]);
  object_add_surface(o, s);
  return s;
}

TEST_F(SurfaceTest, InsertVertexPlacesTheCornerBetweenNeighbours) {
  struct Case {
    int a, b;
    int want_position;  // where the new corner lands
  } cases[] = {{3, 0, 0}, {0, 3, 0}, {1, 2, 2}, {2, 1, 2}};
  for (const Case &c : cases) {
    QBObject *o = qb_new_object();
    object_add_child(world, o);
    Vertex *v[4];
    Surface *s = quad(o, v);
    int created = -1;
    Vertex *mid = surface_insert_vertex(s, v[c.a], v[c.b], &created);
    ASSERT_NE(mid, nullptr);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(s->numvert, 5);
    EXPECT_EQ(corners_of(s)[c.want_position], mid);
    EXPECT_EQ(mid->x, (v[c.a]->x + v[c.b]->x) / 2);
    SVertex *corner = surface_get_svertex(s, mid);
    EXPECT_FLOAT_EQ(corner->u, 0.5f * (surface_get_svertex(s, v[c.a])->u + surface_get_svertex(s, v[c.b])->u));
    // The same pair again reuses the midpoint vertex.
    Surface *twin = new_surface();
    surface_add_quad_refs(twin, v[0], v[1], v[2], v[3]);
    object_add_surface(o, twin);
    EXPECT_EQ(surface_insert_vertex(twin, v[c.a], v[c.b], &created), mid);
    EXPECT_EQ(created, 0);
    EXPECT_EQ(tree_inconsistency(o), "");
  }
}

TEST_F(SurfaceTest, InsertVertexRefusesCornersThatAreNotNeighbours) {
  QBObject *o = qb_new_object();
  object_add_child(world, o);
  Vertex *v[4];
  Surface *s = quad(o, v);
  int created;
  EXPECT_EQ(surface_insert_vertex(s, v[0], v[2], &created), nullptr);
  EXPECT_EQ(s->numvert, 4);
}

TEST_F(SurfaceTest, InsertVertexOnALineGoesBetweenItsTwoCorners) {
  QBObject *o = qb_new_object();
  object_add_child(world, o);
  Vertex *a = new_vertex_set(0, 0, 0), *b = new_vertex_set(4, 0, 0);
  object_add_vertex(o, a);
  object_add_vertex(o, b);
  Surface *s = new_surface();
  surface_add_vertex(s, a, 0, 0);
  surface_add_vertex(s, b, 1, 0);
  object_add_surface(o, s);
  Vertex *m = surface_insert_vertex(s, b, a, nullptr);
  EXPECT_EQ(corners_of(s), (std::vector<Vertex *>{a, m, b}));
}

TEST_F(SurfaceTest, OptimizeDropsRepeatedCorners) {
  Vertex *a = new_vertex(), *b = new_vertex_set(1, 0, 0), *c = new_vertex_set(0, 1, 0);
  Surface *s = new_surface();
  for (Vertex *v : {a, b, a, c, a}) surface_add_vertex(s, v, 0, 0);
  EXPECT_EQ(surface_optimize(s), 3);
  EXPECT_EQ(corners_of(s), (std::vector<Vertex *>{a, b, c}));
  EXPECT_EQ(s->numvert, 3);
  EXPECT_EQ(surface_remove_vertex(s, b), 1);
  EXPECT_EQ(corners_of(s), (std::vector<Vertex *>{a, c}));
  surface_free(s);
  for (Vertex *v : {a, b, c}) vertex_free(v);
}

TEST_F(SurfaceTest, CloneTranslateReusesVerticesAndCanReverse) {
  QBObject *o = qb_new_object();
  object_add_child(world, o);
  Vertex *v[4];
  Surface *s = quad(o, v);
  Point3 zero = {0, 0, 0};
  Surface *same = surface_clone_translate(s, o, &zero, 0);
  EXPECT_EQ(corners_of(same), corners_of(s));
  EXPECT_EQ(o->geom.numvert, 4);
  Surface *back = surface_clone_translate(s, o, &zero, 1);
  EXPECT_EQ(corners_of(back), (std::vector<Vertex *>{v[3], v[2], v[1], v[0]}));
  Point3 up = {0, 0, 1};
  listitem *made = nullptr;
  Surface *moved = surface_clone_translate_track(s, o, &up, 0, &made);
  EXPECT_EQ(list_count(made), 4);
  EXPECT_EQ(o->geom.numvert, 8);
  EXPECT_EQ(corners_of(moved)[0]->z, 1);
  list_free(&made);
  for (Surface *x : {same, back, moved}) object_add_surface(o, x);
}

TEST_F(SurfaceTest, Convexity) {
  struct Case {
    std::vector<std::pair<float, float>> points;
    int want;
  } cases[] = {
      {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1},
      {{{0, 0}, {1, 0}, {0, 1}}, 1},
      {{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 0},  // an L
      {{{0, 0}, {1, 0}}, 0},
  };
  for (const Case &c : cases) {
    Surface *s = new_surface();
    std::vector<Vertex *> made;
    for (auto &p : c.points) {
      made.push_back(new_vertex_set(p.first, p.second, 0));
      surface_add_vertex(s, made.back(), 0, 0);
    }
    EXPECT_EQ(surface_is_convex(s), c.want) << c.points.size() << " corners";
    surface_free(s);
    for (Vertex *v : made) vertex_free(v);
  }
}

TEST_F(SurfaceTest, NearestVertexSkipsTheVertexAtThePoint) {
  Vertex *v[6];
  QBObject *o = add_two_quads_into(world, v);
  float d = 0;
  Vertex *n = find_nearest_vertex(o, v[1], &d);
  EXPECT_TRUE(n == v[0] || n == v[2] || n == v[4]);
  EXPECT_EQ(d, 1);
}

TEST_F(SurfaceTest, SurfaceListQueries) {
  Vertex *v[6];
  QBObject *o = add_two_quads_into(world, v);
  Surface *first = (Surface *)o->geom.surfacelist->data;
  surface_set_col(first, 3);
  listitem *cols = qb_surfacelist_get_cols_used(o->geom.surfacelist);
  EXPECT_EQ(list_count(cols), 2);
  EXPECT_EQ((intptr_t)cols->data, 3);
  list_free(&cols);
  EXPECT_EQ(object_surfaces_find_same_material(o), -1);
  listitem *used = qb_surfacelist_get_vertices(o->geom.surfacelist);
  EXPECT_EQ(list_count(used), 6);
  list_free(&used);
  listitem *owners = qb_surfacelist_get_objects(o->geom.surfacelist);
  EXPECT_EQ(list_count(owners), 1);
  list_free(&owners);
  listitem *around = surfaces_of_vertex(v[1]);
  EXPECT_EQ(list_count(around), 2);
  list_free(&around);
}

}  // namespace

namespace {

TEST_F(SurfaceTest, RgbColourBecomesAPaletteIndex) {
  Surface *s = new_surface();
  int index = surface_set_rgb_long(s, 0x123456);
  EXPECT_EQ(s->col, index);
  Surface *t = new_surface();
  EXPECT_EQ(surface_set_rgb_long(t, 0x123456), index);  // the same colour finds the same entry
  surface_free(s);
  surface_free(t);
}

}  // namespace

namespace {

TEST_F(SurfaceTest, AreasAndTriangles) {
  QBObject *o = qb_new_object();
  object_add_child(world, o);
  Vertex *v[4];
  const float xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; i++) {
    v[i] = new_vertex_set(xy[i][0], xy[i][1], 0);
    object_add_vertex(o, v[i]);
  }
  Surface *square = new_surface();
  surface_add_quad_refs(square, v[0], v[1], v[2], v[3]);
  object_add_surface(o, square);
  EXPECT_FLOAT_EQ(qb_surface_calculate_area(square), 1.0f);
  EXPECT_EQ(qb_surface_contains_degenerate_uvs(square), 0);
  Surface *flat_uv = qb_object_add_triangle(o, v[0], v[1], v[2]);  // every corner at (0, 0)
  EXPECT_EQ(qb_surface_contains_degenerate_uvs(flat_uv), 1);
  EXPECT_FLOAT_EQ(qb_surface_calculate_area(flat_uv), 0.5f);
  Surface *line = new_surface();
  surface_add_vertex(line, v[0], 0, 0);
  surface_add_vertex(line, v[2], 0, 0);
  line->type = SURFACE_LINE;
  object_add_surface(o, line);
  EXPECT_EQ(qb_surface_calculate_area(line), 0);

  listitem *triangles = qb_object_get_triangle_surfaces(o);
  EXPECT_EQ(list_count(triangles), 3);  // the triangle's copy and the square's two
  for (listitem *l = triangles; l; l = l->next) {
    Surface *t = (Surface *)l->data;
    EXPECT_EQ(t->numvert, 3);
    EXPECT_EQ(t->owner, nullptr);
  }
  EXPECT_EQ(o->geom.numsurface, 3);
  qb_surfacelist_free(&triangles);
}

}  // namespace

namespace {

TEST_F(SurfaceTest, ASurfaceListedTwiceIsDeletedOnce) {
  Vertex *v[6];
  QBObject *o = add_two_quads(v);
  Surface *first = (Surface *)o->geom.surfacelist->data;
  listitem *list = nullptr;
  list_add_item(&list, first);
  list_add_item(&list, first);
  surfacelist_delete_with_vertices(list);  // no double free (the sanitizer build checks)
  list_free(&list);
  EXPECT_EQ(o->geom.numsurface, 1);
  EXPECT_EQ(o->geom.numvert, 4);
}

TEST_F(SurfaceTest, FlatTrianglesHaveZeroAreaNotNaN) {
  const float xs[][3] = {{0, 0.1f, 0.3f}, {0, 1, 3}, {0.7f, 0.1f, 0.3f}, {1e-3f, 2e-3f, 3e-3f}};
  for (const auto &x : xs) {
    Vertex *a = new_vertex_set(x[0], 0, 0), *b = new_vertex_set(x[1], 0, 0), *c = new_vertex_set(x[2], 0, 0);
    Surface *s = new_surface();
    surface_add_tri_refs(s, a, b, c);
    float area = qb_surface_calculate_area(s);
    EXPECT_TRUE(area == 0) << area;
    surface_free(s);
    for (Vertex *v : {a, b, c}) vertex_free(v);
  }
}

}  // namespace
