// Vertex marks over trees and box selection as seen from a view.
#include "quib/vertex_marks.h"
#include "selection_fixtures.h"

namespace {

int marked_count(QBObject *top) {
  int n = 0;
  walk_tree(top, [&](QBObject *o) {
    for (listitem *l = o->geom.vertexlist; l; l = l->next) n += vertex_is_marked((Vertex *)l->data);
  });
  return n;
}

}  // namespace

TEST_F(SelectionTest, MarksOfSelectedSurfacesStartFromClear) {
  build_scene();
  object_vertices_mark(world, 1);
  EXPECT_EQ(marked_count(world), 22);
  object_mark_vertices_of_selected_surfaces(world);  // nothing selected
  EXPECT_EQ(marked_count(world), 0);
  select_mode_raw_and_clear(SELECT_MODE_SURFACE);
  listitem *l = nullptr;
  list_add_item(&l, surface_at(quads, 0));
  qb_selection_select_surfacelist(l);
  list_free(&l);
  object_mark_vertices_of_selected_surfaces(world);
  EXPECT_EQ(marked_count(world), 4);
  object_mark_vertices_of_unselected_surfaces(quads);
  EXPECT_EQ(marked_count(quads), 4);  // the second quad's corners
  EXPECT_FALSE(vertex_is_marked(qv[0]));
  listitem *vertices = find_vertices_of_selected_surfaces();
  EXPECT_EQ(list_count(vertices), 4);
  list_free(&vertices);
  object_vertices_mark(world, 0);
}

TEST_F(SelectionTest, SurfacesOfCorners) {
  build_scene();
  EXPECT_EQ(find_surfaces_of_svertexlist(nullptr), nullptr);
  EXPECT_EQ(marked_count(world), 0);
  // The corner at b of the first quad: both quads use b.
  SVertex *corner = (SVertex *)list_get_item(surface_at(quads, 0)->svlist, 1);
  listitem *corners = nullptr;
  list_add_item(&corners, corner);
  listitem *found = find_surfaces_of_svertexlist(corners);
  EXPECT_EQ(list_count(found), 2);
  list_free(&found);
  list_free(&corners);
  object_vertices_mark(world, 0);
}

TEST(PointInsideBox, StrictAndByProjection) {
  Point3 max = {1, 1, 1}, min = {-1, -1, -1};
  struct Case {
    unsigned code;
    Point3 p;
    int inside;
  } cases[] = {
      {0, {0, 0, 5}, 1},  {0, {1, 0, 0}, 0},  {3, {0.5f, -0.5f, 9}, 1}, {1, {5, 0, 0}, 1},
      {1, {0, 0, 1}, 0},  {2, {0, 7, 0}, 1},  {5, {0, 0, -1}, 0},       {6, {0, 0, 0}, 0},
      {9, {0, 0, 0}, 0},
  };
  for (Case &c : cases) EXPECT_EQ(point_inside_box2(c.code, &c.p, &max, &min), c.inside) << c.code;
}

TEST_F(SelectionTest, SelectAllInsideABox) {
  build_scene();  // quads lie in z = 0 with x from 0 to 2, y from 0 to 1
  select_mode_raw_and_clear(SELECT_MODE_VERTEX);
  Point3 a = {-0.5f, -0.5f, 0}, b = {1.5f, 2, 0};
  select_all_inside(&a, &b, 0, 1, 0);  // front view: a b c d inside, e f not
  // and the cube corners at x = y = 0.5 (those at -0.5 lie on the edge)
  EXPECT_EQ(selection_get_num_vertices(), 4 + 2 * 2);
  EXPECT_FALSE(vertex_is_selected(qv[4]));
  select_all_inside(&a, &b, 0, 0, 1);  // deselect the same box, keeping the rest
  EXPECT_EQ(selection_get_num_vertices(), 0);
  // The perspective view finds nothing: selecting changes nothing, and a
  // plain deselect clears.
  Point3 far_a = {-9, -9, -9}, far_b = {9, 9, 9};
  select_all_inside(&far_a, &far_b, 0, 1, 0);
  EXPECT_EQ(selection_get_num_vertices(), 22);
  select_all_inside(&far_a, &far_b, 6, 1, 0);
  EXPECT_EQ(selection_get_num_vertices(), 22);
  select_all_inside(&far_a, &far_b, 6, 0, 0);
  EXPECT_EQ(selection_get_num_vertices(), 0);
}

TEST_F(SelectionTest, PointsInsideAHiddenGroupsVisibleChild) {
  build_scene();
  object_set_visible(group, 0);
  object_set_visible(cube_a, 1);  // hidden parent, visible child
  select_mode_raw_and_clear(SELECT_MODE_VERTEX);
  Point3 max = {9, 9, 9}, min = {-9, -9, -9};
  listitem *vertices = nullptr, *objects = nullptr;
  find_points_inside(group, &max, &min, 0, &vertices, &objects);
  EXPECT_EQ(list_count(vertices), 8);
  ASSERT_EQ(list_count(objects), 1);
  EXPECT_EQ(objects->data, cube_a);
  list_free(&vertices);
  list_free(&objects);
  // Outside vertex mode each object is listed once, without its vertices.
  select_mode_raw_and_clear(SELECT_MODE_OBJECT);
  find_points_inside(group, &max, &min, 0, &vertices, &objects);
  EXPECT_EQ(vertices, nullptr);
  EXPECT_EQ(list_count(objects), 1);
  list_free(&objects);
  object_set_visible(group, 1);
}
