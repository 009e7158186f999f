// Deleting the selection, dividing surfaces and edges and extruding edges:
// one table of small fixtures with the counts each command leaves, the
// messages, and undo and redo back to the exact scenes; then the cases the
// table cannot show (order of the world after undo, vertices that existed
// before an edge extrusion, the corner walkers).
#include <functional>
#include <string>

#include "edit_fixtures.h"
#include "quib/delete.h"
#include "quib/edge_edit.h"
#include "quib/hierarchy.h"

namespace {

// One quad, and a 1 x 1 grid of it, for the edge extrusion.
QBObject *add_quad(EditTest &t) {
  return t.add_object("quad", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
}

// Two triangles sharing the edge from (1, 0, 0) to (0, 1, 0).
QBObject *add_two_triangles(EditTest &t) {
  // The triangles walk the shared edge in opposite directions, and in the second one it is the
  // closing edge from its last corner back to its first. Dividing it therefore also exercises the
  // wrap at the end of a corner list.
  return t.add_object("tris", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {1, 3, 2}});
}

// One row of the table. The object is found again by name after the command, not by a kept
// pointer, because deleting may leave a copy in the place of the original.
struct EdgeEditCase {
  const char *name;
  // The fixture comes in as the argument because the lambdas capture nothing.
  std::function<void(EditTest &)> build;  // builds and selects
  const char *command;
  int cleanup;                            // cleanup_bad_surfaces_after_vertex_delete
  const char *object;                     // the object counted afterwards
  // Totals left in the object, not differences. Only a negative `vertices` marks the object as
  // gone; `surfaces` is not read then.
  int vertices, surfaces;                 // -1: the object is gone
  // 0 also demands that the scene is exactly as it was before the command.
  int recorded;                           // undo steps added
  const char *message;                    // a status-line or dialog text
};

}  // namespace

TEST_F(EditTest, DeleteDivideAndExtrudeEdgesTable) {
  const EdgeEditCase cases[] = {
      {"vertex mode, a cube corner: three faces lose it", [](EditTest &t) {
         // The three quads at the corner become triangles, which are still whole surfaces, so even
         // with clean-up on all 6 stay and 8 - 1 = 7 vertices remain.
         QBObject *c = t.add_cube();
         select_vertices({vertex_at(c, 0)});
       }, "delete", 1, "box", 7, 6, 1, "delete done"},
      {"vertex mode, a triangle corner, clean-up on: the surface goes", [](EditTest &t) {
         // Two corners are left, too few for a polygon, so clean-up takes the surface but leaves
         // its two vertices in the object.
         select_vertices({vertex_at(t.add_triangle(), 0)});
       }, "delete", 1, "triangle", 2, 0, 1, "delete done"},
      {"vertex mode, a triangle corner, clean-up off: two corners stay", [](EditTest &t) {
         select_vertices({vertex_at(t.add_triangle(), 0)});
       }, "delete", 0, "triangle", 2, 1, 1, "delete done"},
      {"vertex mode, every vertex: the object goes", [](EditTest &t) {
         QBObject *o = t.add_triangle();
         select_vertices({vertex_at(o, 0), vertex_at(o, 1), vertex_at(o, 2)});
       }, "delete", 1, "triangle", -1, -1, 1, "delete done"},
      {"surface mode, one cube face: all vertices still used", [](EditTest &t) {
         // Each corner of the face is also used by two neighbouring faces, so no vertex is
         // orphaned.
         select_surfaces({surface_at(t.add_cube(), 0)});
       }, "delete", 1, "box", 8, 5, 1, "delete done"},
      {"surface mode, one quad of the strip: its own two vertices go", [](EditTest &t) {
         // The strip has 6 vertices, two of them shared by both quads. The 2 that only the deleted
         // quad used go with it, leaving 4.
         select_surfaces({surface_at(t.add_two_quads(), 0)});
       }, "delete", 1, "quads", 4, 1, 1, "delete done"},
      {"surface mode, every face: the object goes", [](EditTest &t) {
         QBObject *c = t.add_cube();
         select_surfaces({surface_at(c, 0), surface_at(c, 1), surface_at(c, 2), surface_at(c, 3),
                          surface_at(c, 4), surface_at(c, 5)});
       }, "delete", 1, "box", -1, -1, 1, "delete done"},
      {"object mode, a cube", [](EditTest &t) { select_objects({t.add_cube()}); },
       "delete", 1, "box", -1, -1, 1, "delete done"},
      {"group mode, a group", [](EditTest &t) { select_objects({t.add_group()}, SELECT_MODE_GROUP); },
       "delete", 1, "group", -1, -1, 1, "delete done"},
      {"nothing selected", [](EditTest &t) { t.add_cube(); }, "delete", 1, "box", 8, 6, 0,
       "delete: select something first"},
      {"divide a quad: four quads round the centre", [](EditTest &t) {
         // 4 corners, 4 edge midpoints and 1 centre make 9 vertices, with one new quad at each old
         // corner.
         select_surfaces({surface_at(add_quad(t), 0)});
       }, "surface_subdivide", 1, "quad", 9, 4, 1, "surfaces divided: 1"},
      {"divide a triangle: three quads", [](EditTest &t) {
         select_surfaces({surface_at(t.add_triangle(), 0)});
       }, "surface_subdivide", 1, "triangle", 7, 3, 1, "surfaces divided: 1"},
      {"divide a quad of the strip: the neighbour gains the midpoint", [](EditTest &t) {
         // 6 vertices plus 4 midpoints and 1 centre make 11. The 4 new quads and the undivided
         // neighbour make 5 surfaces; the midpoint on the common edge is shared, not doubled.
         select_surfaces({surface_at(t.add_two_quads(), 0)});
       }, "surface_subdivide", 1, "quads", 11, 5, 1, "surfaces divided: 1"},
      {"divide a whole cube in vertex mode", [](EditTest &t) {
         // Selecting all the vertices selects the faces by their corners. Midpoints are shared
         // between faces, so 8 corners + 12 edges + 6 centres = 26 vertices, and 6 x 4 = 24 quads.
         QBObject *c = t.add_cube();
         listitem *all = nullptr;
         for (listitem *l = c->geom.vertexlist; l; l = l->next) list_add_item(&all, l->data);
         select_mode_raw_and_clear(SELECT_MODE_VERTEX);
         qb_selection_select_vertexlist(all);
         list_free(&all);
       }, "surface_subdivide", 1, "box", 26, 24, 1, "surfaces divided: 6"},
      {"divide with nothing selected", [](EditTest &t) { t.add_cube(); }, "surface_subdivide", 1, "box", 8,
       6, 0, "divide surfaces: no surfaces found"},
      {"divide an edge shared by two triangles", [](EditTest &t) {
         // Both triangles use one new midpoint (4 + 1 = 5 vertices) and each is cut in two (4
         // surfaces). The message counts the edge once for each surface holding it, hence 2.
         QBObject *o = add_two_triangles(t);
         select_vertices({vertex_at(o, 1), vertex_at(o, 2)});
       }, "divide_edge", 1, "tris", 5, 4, 1, "divided 2 edges"},
      {"divide the closing-side edge of a three-point line (no corner after it)", [](EditTest &t) {
         // The line is cut into two surfaces at the new point. Its last corner has no successor,
         // so the edge has to be found from the corner before it.
         QBObject *o = t.add_line();
         select_vertices({vertex_at(o, 1), vertex_at(o, 2)});
       }, "divide_edge", 1, "line", 4, 2, 1, "divided 1 edges"},
      {"divide an edge of quads: nothing divided", [](EditTest &t) {
         // The two vertices do share an edge, but the quads holding it are left alone. Nothing
         // changes, so no undo step may be recorded either.
         t.build_scene();
         select_vertices({t.qv[1], t.qv[2]});
       }, "divide_edge", 1, "quads", 6, 2, 0, "divided 0 edges"},
      {"divide edge with three vertices", [](EditTest &t) {
         QBObject *o = t.add_triangle();
         select_vertices({vertex_at(o, 0), vertex_at(o, 1), vertex_at(o, 2)});
       }, "divide_edge", 1, "triangle", 3, 1, 0,
       "Divide edge - select exactly two vertices that share a single edge (in the same object).\n 3 vertices "
       "selected."},
      {"extrude the four edges of a quad", [](EditTest &t) {
         // Each of the 4 corners is copied once although two extruded edges meet there: 4 + 4 = 8
         // vertices, and 4 side quads beside the original surface.
         QBObject *o = add_quad(t);
         select_vertices({vertex_at(o, 0), vertex_at(o, 1), vertex_at(o, 2), vertex_at(o, 3)});
       }, "extrude_edges", 1, "quad", 8, 5, 1, "Edges extruded 4, 4 new surfaces created"},
      {"extrude the shared edge of the strip", [](EditTest &t) {
         // Two quads hold this edge, yet it is extruded once: 2 new vertices and 1 new surface,
         // not one for each quad.
         t.build_scene();
         select_vertices({t.qv[1], t.qv[2]});
       }, "extrude_edges", 1, "quads", 8, 3, 1, "Edges extruded 1, 1 new surfaces created"},
      {"extrude edges in surface mode", [](EditTest &t) {
         select_surfaces({surface_at(add_quad(t), 0)});
       }, "extrude_edges", 1, "quad", 4, 1, 0, "extrude edges: switch to Vertex select-mode first"},
      {"extrude edges of one vertex", [](EditTest &t) {
         // An edge needs both of its ends selected, so one vertex gives none.
         select_vertices({vertex_at(add_quad(t), 0)});
       }, "extrude_edges", 1, "quad", 4, 1, 0, "extrude edges: no edges found"},
  };
  // The preference is global. It is put back right after the command, before the first ASSERT that
  // could leave the test, so a failing row cannot change what later tests see.
  const int saved_cleanup = prefs_cleanup_bad_surfaces_after_vertex_delete;
  for (const EdgeEditCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Undo steps are dropped before the objects they were recorded against are deleted, so that
    // none refers to a scene that is gone.
    clear_all_undos();
    // The head of the list is read afresh each time because deleting an object unlinks it; the
    // loop ends when the world has no children.
    for (listitem *k; (k = world->children);) object_delete((QBObject *)k->data);
    clear_selection();
    // Many rows expect the same text, such as "delete done", so a message left over from the row
    // before would let a silent command pass.
    edit_messages.clear();
    edit_dialogs.clear();
    c.build(*this);
    prefs_cleanup_bad_surfaces_after_vertex_delete = c.cleanup;
    // Taken after the build, so the fixture and its selection belong to the state that undo must
    // give back.
    SceneSnapshot before = take_scene_snapshot();
    const int steps = undo_count;
    EXPECT_EQ(run_command({c.command}), "");
    prefs_cleanup_bad_surfaces_after_vertex_delete = saved_cleanup;
    EXPECT_EQ(undo_count, steps + c.recorded);
    QBObject *o = child_named(world, c.object);
    if (c.vertices < 0) {
      EXPECT_EQ(o, nullptr);
    } else {
      ASSERT_NE(o, nullptr);
      EXPECT_EQ(o->geom.numvert, c.vertices);
      EXPECT_EQ(o->geom.numsurface, c.surfaces);
    }
    // Some commands answer on the status line and others in a dialog; either will do.
    EXPECT_TRUE(said(edit_messages, c.message) || said(edit_dialogs, c.message)) << c.message;
    EXPECT_EQ(tree_inconsistency(world), "");
    EXPECT_EQ(selection_count_mismatch(), "");
    // The scene after the command is captured here as the argument, before the helper starts
    // undoing.
    if (c.recorded) expect_undo_redo(before, take_scene_snapshot());
    else EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
  }
}

// Deleting faces swaps the object for an edited copy at the end of the world's list. Undo must
// restore the original and also its place in the order, which counts alone would not show.
TEST_F(EditTest, DeleteUndoPutsObjectsBackInTheirPlaces) {
  QBObject *a = add_cube("first");
  add_triangle();
  add_cube("last");
  // Surface mode puts the copy last; undo gives the original order back.
  select_surfaces({surface_at(a, 0)});
  SceneSnapshot before = take_scene_snapshot();
  ASSERT_EQ(delete_all_selected(), 1);
  // Still three: the copy replaces the original one for one.
  ASSERT_EQ(world->numchildren, 3);
  EXPECT_STREQ(((QBObject *)list_last_item(world->children))->name, "first");
  EXPECT_EQ(edit_undo_label, "delete");
  expect_undo_redo(before, take_scene_snapshot());
  // The helper leaves the command redone, so one more undo is needed to look at the original
  // order. The step is then on the redo side.
  UNDO();
  EXPECT_STREQ(((QBObject *)world->children->data)->name, "first");
  // Dropping the steps frees what is out of the scene (the copies now).
  clear_all_redos();
  // The originals are in the scene again and must have survived the freeing of the copies.
  EXPECT_EQ(tree_inconsistency(world), "");
}

TEST_F(EditTest, DeleteInObjectModeKeepsUnselectedChildren) {
  build_scene();
  select_objects({cube_a});
  ASSERT_EQ(delete_all_selected(), 1);
  // Looked up by name because the group may have been replaced by a copy as well.
  QBObject *copy = child_named(world, "group");
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->numchildren, 1);
  EXPECT_STREQ(((QBObject *)copy->children->data)->name, "b");
  // The deleted cube must not linger as the current object.
  EXPECT_EQ(get_current_object(), nullptr);
}

TEST_F(EditTest, DeleteInSurfaceModeKeepsLooseVertices) {
  // The fifth point belongs to no surface. Without it, deleting the only face would take the whole
  // object, as in the table.
  QBObject *o = add_object("strip", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}}, {{0, 1, 2, 3}});
  select_surfaces({surface_at(o, 0)});
  ASSERT_EQ(delete_all_selected(), 1);
  QBObject *copy = child_named(world, "strip");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(positions(copy), (std::vector<Position>{{5, 5, 5}}));
}

TEST_F(EditTest, ExtrudeEdgesMakesNewVerticesOnly) {
  QBObject *o = add_quad(*this);
  // A vertex standing where a temporary offset would have put a new one.
  Vertex *loose = new_vertex_set(1.12354f, 2.23432f, 3.3453f);
  object_add_vertex(o, loose);
  Vertex *a = vertex_at(o, 0), *b = vertex_at(o, 1);
  select_vertices({a, b});
  ASSERT_EQ(selected_extrude_edges(), 1);
  // 4 corners, the loose vertex and 2 new ones.
  EXPECT_EQ(o->geom.numvert, 7);
  // Compared exactly, since the vertex must not be moved at all, not even there and back with
  // rounding.
  EXPECT_EQ(loose->x, 1.12354f);
  EXPECT_EQ(loose->y, 2.23432f);
  EXPECT_EQ(loose->z, 3.3453f);
  EXPECT_FALSE(loose->flags & VERTEX_SELECTED);
  // The new outer vertices lie on the originals and are the selection.
  listitem *selected = qb_selection_get_vertices();
  ASSERT_EQ(list_count(selected), 2);
  for (listitem *l = selected; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    // The new vertices lie exactly on the old ones, so only their pointers tell them apart.
    EXPECT_TRUE(v != a && v != b && v != loose);
    EXPECT_TRUE((v->x == 0 || v->x == 1) && v->y == 0 && v->z == 0);
  }
  // The caller owns the list; the vertices in it still belong to the object.
  list_free(&selected);
}

TEST_F(EditTest, SurfaceCornerWalkers) {
  QBObject *line = add_line();
  QBObject *tri = add_triangle();
  Surface *l = surface_at(line, 0), *t = surface_at(tri, 0);
  Vertex *l0 = vertex_at(line, 0), *l2 = vertex_at(line, 2);
  Vertex *t0 = vertex_at(tri, 0), *t1 = vertex_at(tri, 1), *t2 = vertex_at(tri, 2);
  EXPECT_EQ(surface_get_next_svertex(l, l2), nullptr);  // none after an open line's end
  EXPECT_EQ(surface_get_next_svertex(t, t2)->vertex, t0);
  // Going backwards wraps even on an open line, unlike going forwards.
  EXPECT_EQ(surface_get_previous_svertex(l, l0)->vertex, l2);
  EXPECT_EQ(surface_get_previous_svertex(t, t1)->vertex, t0);
  // A vertex that is not a corner of the surface gives null.
  EXPECT_EQ(surface_get_next_svertex(t, l0), nullptr);
  EXPECT_EQ(surface_get_svertex_after(t, surface_get_svertex(t, t2))->vertex, t0);
  // This variant takes a corner instead of a vertex, and a corner of another surface gives null as
  // well.
  EXPECT_EQ(surface_get_svertex_after(t, surface_get_svertex(l, l0)), nullptr);
  // Adjacent through the closing edge from the last corner to the first.
  EXPECT_TRUE(surface_has_adjacent_vertices(t, t0, t2));
  EXPECT_FALSE(surface_has_adjacent_vertices(t, t0, l0));
}
