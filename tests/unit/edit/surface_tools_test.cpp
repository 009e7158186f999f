// Combine, flatten, corner order, unweld, hiding surfaces and the area.
#include <cmath>
#include <functional>

#include "edit_fixtures.h"
#include "quib/surface_tools.h"

namespace {

// Shapes whose faces share vertices, which the combine and unweld tests depend on. The helpers are
// public because the case tables call them through a plain `SurfaceToolsTest` pointer, and
// protected members could not be reached that way from a derived test.
class SurfaceToolsTest : public EditTest {
 public:
  // A unit cube with its 8 corners shared by the 6 faces (outward winding).
  QBObject *unit_cube() {
    // The face order is relied on by index: 0 is z = 0, 1 is z = 1, 2 is y = 0, 3 is y = 1, 4 is x
    // = 1 and 5 is x = 0. Faces 0 and 2 share the edge between vertices 0 and 1.
    return add_object("cube",
                      {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
                      {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}});
  }
  // An n by n grid of unit quads in the xy plane.
  QBObject *grid(int n) {
    QBObject *o = qb_new_object();
    qb_object_set_name(o, "grid");
    // Keeps the vertices row by row, so neighbouring quads can refer to the same vertex instead of
    // making their own.
    std::vector<Vertex *> v;
    for (int y = 0; y <= n; y++)
      for (int x = 0; x <= n; x++) {
        v.push_back(new_vertex_set((float)x, (float)y, 0));
        object_add_vertex(o, v.back());
      }
    for (int y = 0; y < n; y++)
      for (int x = 0; x < n; x++) {
        Surface *s = new_surface();
        // Index of the quad's lower left vertex, with n + 1 vertices to a row. For n = 3, x = 1, y
        // = 1 it is 5, and the corners are 5, 6, 10 and 9, which runs counter-clockwise seen from
        // +z.
        int a = y * (n + 1) + x;
        surface_add_quad_refs(s, v[(size_t)a], v[(size_t)a + 1], v[(size_t)a + n + 2], v[(size_t)a + n + 1]);
        object_add_surface(o, s);
      }
    object_add_child(world, o);
    // Normals are computed once all the quads are in place.
    object_calc_normals_force(o);
    return o;
  }
  // Keeps list order, so positions in the result match `surface_at` and, for a grid, count quads
  // row by row.
  static std::vector<Surface *> all_surfaces(QBObject *o) {
    std::vector<Surface *> out;
    for (listitem *l = o->geom.surfacelist; l; l = l->next) out.push_back((Surface *)l->data);
    return out;
  }
  // An empty vector is allowed: the old selection is cleared and a null list is passed on. The
  // list is freed afterwards, but the surfaces still belong to their object.
  static void select_list(const std::vector<Surface *> &surfaces) {
    select_mode_raw_and_clear(SELECT_MODE_SURFACE);
    listitem *list = nullptr;
    for (Surface *s : surfaces) list_add_item(&list, s);
    qb_selection_select_surfacelist(list);
    list_free(&list);
  }
};

// Corners inside the outline vanish from the merged surface, but a vertex leaves the object only
// if no other surface uses it. Two quads give 4 + 4 - 2 = 6 corners. Two cube faces also give 6,
// yet all 8 vertices stay, because the side faces still need the ends of the shared edge.
TEST_F(SurfaceToolsTest, CombineMergesAlongTheOutline) {
  struct Case {
    const char *name;
    int grid;                 // 0: the two quads of the fixture, -1: two faces of the cube
    int corners, vertices_after;
  } cases[] = {
      {"two coplanar quads keep the ends of the shared edge", 0, 6, 6},
      {"a 2 by 2 grid loses its centre vertex", 2, 8, 8},
      {"two faces of a cube meeting at an edge", -1, 6, 8},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    clear_world();
    QBObject *o = c.grid > 0 ? grid(c.grid) : c.grid == 0 ? add_two_quads() : unit_cube();
    std::vector<Surface *> chosen = all_surfaces(o);
    if (c.grid < 0) chosen = {surface_at(o, 0), surface_at(o, 2)};
    // Counted before combining: the chosen surfaces go and one comes back. For the cube that is 6
    // - 2 + 1 = 5, for the 2 by 2 grid 4 - 4 + 1 = 1.
    const int surfaces_before = o->geom.numsurface;
    select_list(chosen);
    SceneSnapshot before = take_scene_snapshot();
    EXPECT_EQ(selected_combine_surfaces(), 1);
    EXPECT_EQ(o->geom.numsurface, surfaces_before - (int)chosen.size() + 1);
    // The merged surface is expected at the head of the surface list, also when other faces
    // remain, as with the cube.
    EXPECT_EQ(surface_at(o, 0)->numvert, c.corners);
    EXPECT_EQ(o->geom.numvert, c.vertices_after);
    EXPECT_EQ(selection_get_num_surfaces(), 1);
    EXPECT_TRUE(surface_at(o, 0)->flags & SURFACE_SELECTED);
    // Every corner vertex distinct: one loop round the outline.
    std::vector<Vertex *> seen;
    for (listitem *l = surface_at(o, 0)->svlist; l; l = l->next) seen.push_back(((SVertex *)l->data)->vertex);
    std::sort(seen.begin(), seen.end());
    // `std::unique` finds only neighbouring duplicates, hence the sort by address first. If it
    // returns the end, no vertex occurs twice.
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
    expect_undo_redo(before, take_scene_snapshot());
  }
}

// Each selection must be turned down with return value 0 and exactly one dialog, and must leave no
// undo step and no difference in the scene.
TEST_F(SurfaceToolsTest, CombineRefusesWithoutChangingAnything) {
  struct Case {
    const char *name;
    // A function rather than ready-made surfaces, because the objects can only be built after
    // `clear_world` has run for the case.
    std::function<std::vector<Surface *>(SurfaceToolsTest *)> pick;
    const char *dialog;
  } cases[] = {
      {"nothing selected", [](SurfaceToolsTest *) { return std::vector<Surface *>{}; },
       "combine surfaces: no edges found\nSelect two or more surfaces that share one or more edges\n"},
      {"one surface", [](SurfaceToolsTest *t) { return std::vector<Surface *>{surface_at(t->grid(1), 0)}; },
       "Combine surfaces: select two or more adjacent surfaces"},
      {"quads touching at a corner",
       [](SurfaceToolsTest *t) {
         // Quads 0 and 3 lie diagonally in the 2 by 2 grid, so they share the centre vertex but no
         // edge.
         QBObject *g = t->grid(2);
         return std::vector<Surface *>{surface_at(g, 0), surface_at(g, 3)};
       },
       "combine surfaces: all surfaces must be adjacent (with vertices shared between surfaces)"},
      {"two objects",
       [](SurfaceToolsTest *t) {
         return std::vector<Surface *>{surface_at(t->grid(1), 0), surface_at(t->add_two_quads(), 0)};
       },
       "Combine surfaces: surfaces must be in the same object.\n(use Object->Merge to create a single object or use "
       "Surface->Cut-away)"},
      {"a closed cube has no outline", [](SurfaceToolsTest *t) { return all_surfaces(t->unit_cube()); },
       "combine surfaces: no outside edges were found"},
      {"a ring round a hole",
       [](SurfaceToolsTest *t) {
         std::vector<Surface *> ring = all_surfaces(t->grid(3));
         // Index 4 is row 1, column 1 of three (1 * 3 + 1). Without it the remaining eight quads
         // have an outer and an inner outline.
         ring.erase(ring.begin() + 4);  // the middle quad
         return ring;
       },
       "combine surfaces: the outline of the surfaces must be one loop without holes"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    clear_world();
    std::vector<Surface *> chosen = c.pick(this);
    select_list(chosen);
    SceneSnapshot before = take_scene_snapshot();
    // The whole dialog list is compared below, so it must not contain anything from an earlier
    // case.
    edit_dialogs.clear();
    EXPECT_EQ(selected_combine_surfaces(), 0);
    EXPECT_EQ(edit_dialogs, std::vector<std::string>{c.dialog});
    EXPECT_EQ(undo_count, 0);
    EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
  }
}

// Turning moves the first corner to the end, (a, b, c) to (b, c, a), which keeps the winding. The
// step has to remember its own surfaces, as the selection may be different by the time it is
// undone.
TEST_F(SurfaceToolsTest, VertexOrderTurnsAndUndoTurnsBackTheSameSurfaces) {
  QBObject *t = add_triangle();
  QBObject *q = add_two_quads();
  Vertex *a = vertex_at(t, 0), *b = vertex_at(t, 1), *c = vertex_at(t, 2);
  auto order = [](Surface *s) {
    std::vector<Vertex *> out;
    for (listitem *l = s->svlist; l; l = l->next) out.push_back(((SVertex *)l->data)->vertex);
    return out;
  };
  Surface *tri = surface_at(t, 0);
  select_surfaces({tri});
  EXPECT_EQ(selected_surface_change_vertex_order(), 1);
  EXPECT_TRUE(said(edit_messages, "vertex order changed in surfaces: 1"));
  EXPECT_EQ(order(tri), (std::vector<Vertex *>{b, c, a}));
  select_surfaces({surface_at(q, 0)});  // a different selection at the time of the undo
  UNDO();
  EXPECT_EQ(order(tri), (std::vector<Vertex *>{a, b, c}));
  REDO();
  EXPECT_EQ(order(tri), (std::vector<Vertex *>{b, c, a}));
  // Turns the other way, from (b, c, a) back to (a, b, c).
  surface_change_vertex_order2(tri);
  EXPECT_EQ(order(tri), (std::vector<Vertex *>{a, b, c}));

  clear_selection();
  // Steps from the first half are still counted, so the refusal is checked against this number and
  // not against zero.
  const int steps = undo_count;
  EXPECT_EQ(selected_surface_change_vertex_order(), 0);
  EXPECT_TRUE(said(edit_messages, "change vertex order: no whole surfaces selected"));
  EXPECT_EQ(undo_count, steps);
}

// The two faces meet at a right angle and share two vertices, so every corner has to end up on one
// plane that suits both faces.
TEST_F(SurfaceToolsTest, FlattenPutsTwoCubeFacesOnTheirMeanPlane) {
  QBObject *cube = unit_cube();
  Surface *bottom = surface_at(cube, 0), *front = surface_at(cube, 2);  // normals -z and -y
  select_surfaces({bottom, front});
  SceneSnapshot before = take_scene_snapshot();
  selected_flatten_surfaces();
  EXPECT_EQ(edit_undo_label, "flatten");
  // Plane: normal (0, -1, -1)/sqrt 2 through the mean of (0.5,0.5,0) and (0.5,0,0.5).
  const float k = 1 / std::sqrt(2.0f);
  for (Surface *s : {bottom, front})
    for (listitem *c = s->svlist; c; c = c->next) {
      Vertex *v = ((SVertex *)c->data)->vertex;
      // The mean point is (0.5, 0.25, 0.25), and its product with the normal is -k * 0.25 - k *
      // 0.25 = -k * 0.5. Each corner must give the same, in other words y + z = 0.5. The tolerance
      // allows for rounding.
      EXPECT_NEAR(-k * v->y - k * v->z, -k * 0.5f, 1e-5f);
    }
  expect_undo_redo(before, take_scene_snapshot());

  clear_selection();
  edit_messages.clear();
  selected_flatten_surfaces();
  EXPECT_TRUE(said(edit_messages, "Flatten: select one or more surfaces"));
}

// Vertex 0 is used by the bottom, front and left faces. One keeps the original and two get new
// vertices, so the cube goes from 8 to 10 and the selection grows from 1 to 3.
TEST_F(SurfaceToolsTest, UnweldGivesEachSurfaceItsOwnCorner) {
  QBObject *cube = unit_cube();
  select_vertices({vertex_at(cube, 0)});
  selected_unshare_vertices();
  EXPECT_EQ(edit_undo_label, "unweld vertices");
  EXPECT_TRUE(said(edit_messages, "new vertices created: 2"));
  EXPECT_EQ(cube->geom.numvert, 10);
  EXPECT_EQ(selection_get_num_vertices(), 3);
  // The three faces at the corner each hold a different vertex there.
  std::vector<Vertex *> at_origin;
  for (listitem *l = cube->geom.surfacelist; l; l = l->next)
    for (listitem *c = ((Surface *)l->data)->svlist; c; c = c->next) {
      Vertex *v = ((SVertex *)c->data)->vertex;
      // The separated vertices still lie at the same place, so they are found by position and then
      // told apart by address.
      if (v->x == 0 && v->y == 0 && v->z == 0) at_origin.push_back(v);
    }
  std::sort(at_origin.begin(), at_origin.end());
  EXPECT_EQ(at_origin.size(), 3u);
  EXPECT_EQ(std::unique(at_origin.begin(), at_origin.end()), at_origin.end());

  clear_world();
  edit_messages.clear();
  selected_unshare_vertices();
  EXPECT_EQ(undo_count, 0);  // nothing covered: the world is not recorded
}

// The return value is the number of surfaces hidden. Hiding leaves the undo count at 0, so it is
// brought back by the unhide command and not by an undo.
TEST_F(SurfaceToolsTest, HidingSurfacesAndShowingThemAgain) {
  QBObject *q = add_two_quads();
  select_objects({q});
  EXPECT_EQ(qb_command_hide_selected_surfaces(), 0);  // object mode hides nothing
  select_surfaces({surface_at(q, 0), surface_at(q, 1)});
  EXPECT_EQ(qb_command_hide_selected_surfaces(), 2);
  EXPECT_TRUE(qb_surface_is_hidden(surface_at(q, 0)));
  EXPECT_EQ(undo_count, 0);
  qb_command_unhide_hidden_surfaces();
  EXPECT_FALSE(qb_surface_is_hidden(surface_at(q, 0)));
  EXPECT_FALSE(qb_surface_is_hidden(surface_at(q, 1)));
}

// Six faces of area 1. The dialog text is compared in full, including the six decimals.
TEST_F(SurfaceToolsTest, AreaOfTheUnitCubeIsSix) {
  QBObject *cube = unit_cube();
  select_objects({cube});
  selected_calc_area();
  EXPECT_EQ(edit_dialogs, std::vector<std::string>{"Surfaces: 6\n\nTotal polygon area = 6.000000"});
  clear_selection();
  // Without this the first dialog would still be in the list, and the comparison below covers the
  // whole list.
  edit_dialogs.clear();
  selected_calc_area();
  EXPECT_EQ(edit_dialogs, std::vector<std::string>{"calculate area: no whole surfaces selected"});
}

// A corner whose vertex is not in the object's own vertex list has to be reported, and its surface
// marked by setting the material to 11. The other surface must not be marked.
TEST_F(SurfaceToolsTest, IntegrityCheckMarksForeignCorners) {
  QBObject *q = add_two_quads();
  Vertex *stray = new_vertex_set(5, 5, 5);
  surface_add_vertex(surface_at(q, 1), stray, 0, 0);
  testing::internal::CaptureStdout();
  qb_object_check_integrity(q);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("SVertex references vertex not in object"), std::string::npos);
  EXPECT_NE(out.find("check finished.\n\n"), std::string::npos);
  EXPECT_EQ(surface_at(q, 1)->col, 11);
  EXPECT_NE(surface_at(q, 0)->col, 11);
  // The corner goes first, so the surface is not left pointing at freed memory. The vertex was
  // never added to the object, so the test frees it itself.
  surface_remove_vertex(surface_at(q, 1), stray);
  vertex_free(stray);
}

// The arguments are the point, the normal and a point on the plane. Along z the results are 5 - 2
// = 3 and -1 - 2 = -3, and the differing x and y have no effect.
TEST(DistanceFromPlane, IsSigned) {
  Point3 n = {0, 0, 1}, on = {3, 4, 2}, above = {0, 0, 5}, below = {1, 1, -1};
  EXPECT_FLOAT_EQ(distance_from_plane(&above, &n, &on), 3);
  EXPECT_FLOAT_EQ(distance_from_plane(&below, &n, &on), -3);
}

}  // namespace
