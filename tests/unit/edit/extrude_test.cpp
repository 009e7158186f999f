// Extrusion by an offset and along the normals: counts and positions after
// the step on small fixtures, the selection it leaves, undo and redo, the
// refusals, and the helpers the building operations share.
#include <cmath>
#include <functional>

#include "edit_fixtures.h"
#include "geometry_fixtures.h"
#include "quib/extrude.h"
#include "quib/normals.h"

namespace {

// The surface of the object whose normal is nearest to the direction.
Surface *facing(QBObject *o, float x, float y, float z) {
  // The score is the dot product of each surface normal with the direction, so for unit vectors it
  // runs from -1 to 1. On a tie the earlier surface in the list wins, because the comparison is
  // strict. An object without surfaces gives null.
  Surface *best = nullptr;
  // Starts below the lowest dot product of two unit vectors, -1, so even a surface facing straight
  // away is taken if there is no better one.
  float score = -2;
  for (listitem *l = o->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    float d = s->normal.x * x + s->normal.y * y + s->normal.z * z;
    if (d > score) score = d, best = s;
  }
  return best;
}

// Sorting makes the result independent of the order in which an operation adds its vertices, while
// repeated heights stay in the list, so the rows can be counted as well as located.
std::vector<float> zs(QBObject *o) {
  std::vector<float> out;
  for (const Position &p : EditTest::positions(o)) out.push_back(p[2]);
  std::sort(out.begin(), out.end());
  return out;
}

// One row of the table for an extrusion by an offset. The counts are totals for the whole object,
// old parts included. For a cube whose top goes up in one section that is 8 + 4 = 12 vertices and
// 6 + 4 = 10 surfaces: four walls are added, and the cap takes the place of the selected face.
struct ExtrudeCase {
  const char *name;
  std::function<QBObject *(EditTest &)> build;  // builds and selects
  float x, y, z;
  int sections;
  int vertices, surfaces;     // of the object afterwards
  int caps;                   // selected surfaces afterwards
  // One entry per corner of each cap, not per vertex: a vertex shared by two caps is listed twice,
  // as in the two-quad strip.
  std::vector<Position> cap_corners;  // sorted
};

}  // namespace

TEST_F(EditTest, ExtrudeByAnOffsetTable) {
  const ExtrudeCase cases[] = {
      {"cube top quad up one", [](EditTest &t) {
         QBObject *c = t.add_cube();
         select_surfaces({facing(c, 0, 1, 0)});
         return c;
       }, 0, 1, 0, 1, 12, 10, 1,
       {{-0.5f, 1.5f, -0.5f}, {-0.5f, 1.5f, 0.5f}, {0.5f, 1.5f, -0.5f}, {0.5f, 1.5f, 0.5f}}},
      {"cube top quad, no sections: only the cap", [](EditTest &t) {
         // Without sections no wall is built, so the surface count stays at 6. The cap still gets
         // four vertices of its own and the four old ones stay with the cube's sides, which makes
         // 8 + 4 = 12.
         QBObject *c = t.add_cube();
         select_surfaces({facing(c, 0, 1, 0)});
         return c;
       }, 0, 1, 0, 0, 12, 6, 1,
       {{-0.5f, 1.5f, -0.5f}, {-0.5f, 1.5f, 0.5f}, {0.5f, 1.5f, -0.5f}, {0.5f, 1.5f, 0.5f}}},
      {"two-quad strip: no wall on the shared edge", [](EditTest &t) {
         // The strip has six outer edges, hence 6 walls + 2 caps = 8 surfaces. The six vertices
         // are copied once each, so the caps stay joined along x 1, and those two corners appear
         // twice in the expected list.
         QBObject *q = t.add_two_quads();
         select_surfaces({surface_at(q, 0), surface_at(q, 1)});
         return q;
       }, 0, 0, 1, 1, 12, 8, 2,
       {{0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 0, 1}, {1, 1, 1}, {1, 1, 1}, {2, 0, 1}, {2, 1, 1}}},
      {"triangle in two rows", [](EditTest &t) {
         // Each row adds three vertices and three walls: 3 + 2 * 3 = 9 vertices and 2 * 3 + 1 = 7
         // surfaces.
         QBObject *o = t.add_triangle();
         select_surfaces({surface_at(o, 0)});
         return o;
       }, 0, 0, 2, 2, 9, 7, 1, {{0, 0, 2}, {0, 1, 2}, {1, 0, 2}}},
      {"open line: no closing wall, the line moves", [](EditTest &t) {
         // Three vertices in an open line have two edges, so two walls join the moved line, for 3
         // surfaces in all. A closed outline would have had a third wall from the last vertex to
         // the first.
         QBObject *o = t.add_line();
         select_surfaces({surface_at(o, 0)});
         return o;
       }, 0, 1, 0, 1, 6, 3, 1, {{0, 1, 0}, {1, 1, 0}, {2, 1, 0}}},
      {"onto the neighbour: existing vertices are reused", [](EditTest &t) {
         // The quad moved by 1 in x lands on the vertices at x 1 and x 2, which all exist, so the
         // count stays at 6. All four of its edges get a wall, since the neighbour is not
         // selected: 2 + 4 = 6 surfaces.
         QBObject *q = t.add_two_quads(t.qv);
         select_surfaces({surface_at(q, 0)});  // the quad between x 0 and 1
         return q;
       }, 1, 0, 0, 1, 6, 6, 1, {{1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}}},
      {"onto the neighbour in two rows: its far edge is found too", [](EditTest &t) {
         // The first row falls at x 0.5 and 1.5, where there is nothing, and adds four vertices.
         // The second lands on existing ones, so the total is 6 + 4 = 10. Two rows of four walls
         // on top of the two quads also give 10 surfaces.
         QBObject *q = t.add_two_quads(t.qv);
         select_surfaces({surface_at(q, 0)});
         return q;
       }, 1, 0, 0, 2, 10, 10, 1, {{1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}}},
  };
  for (const ExtrudeCase &c : cases) {
    SCOPED_TRACE(c.name);
    // The steps of the previous row go first, before the objects they were recorded for are
    // deleted.
    clear_all_undos();
    // Reads the head of the list afresh each time, because object_delete takes the object out of
    // the world. Walking on through the next pointer would read a freed list item.
    for (listitem *k; (k = world->children);) object_delete((QBObject *)k->data);
    clear_selection();
    QBObject *o = c.build(*this);
    // Taken after build has made and selected the fixture, so this is the state that undo has to
    // return to.
    SceneSnapshot before = take_scene_snapshot();
    int steps = undo_count;
    EXPECT_EQ(run_command({"extrude_dist", std::to_string(c.x), std::to_string(c.y), std::to_string(c.z),
                           std::to_string(c.sections)}),
              "");
    // Exactly one step, however many vertices, walls and caps the command makes, so that a single
    // undo takes back the whole extrusion.
    EXPECT_EQ(undo_count, steps + 1);
    EXPECT_EQ(o->geom.numvert, c.vertices);
    EXPECT_EQ(o->geom.numsurface, c.surfaces);
    EXPECT_EQ(selection_get_num_surfaces(), c.caps);
    EXPECT_EQ(selected_corner_positions(), c.cap_corners);
    EXPECT_TRUE(said(edit_messages, "extrude done."));
    EXPECT_EQ(tree_inconsistency(world), "");
    expect_undo_redo(before, take_scene_snapshot());
  }
}

TEST_F(EditTest, ExtrudeRowsAndWalls) {
  QBObject *o = add_triangle();
  select_surfaces({surface_at(o, 0)});
  ASSERT_EQ(selected_extrude_dist(0, 0, 3, 3), 1);
  // Rows at z 1, 2 and 3 (the last exactly at the offset) over the three
  // original corners.
  EXPECT_EQ(zs(o), (std::vector<float>{0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3}));
  // Three edges in three rows make nine walls, and the one cap brings the total to 10.
  EXPECT_EQ(o->geom.numsurface, 3 * 3 + 1);
  // Every wall is a polygon quad with texture coordinates 0, 0.
  int walls = 0;
  for (listitem *l = o->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    // The cap is the only surface left selected, so whatever is not selected must be a wall.
    if (s->flags & SURFACE_SELECTED) continue;
    walls++;
    EXPECT_EQ(s->numvert, 4);
    EXPECT_EQ(s->type, SURFACE_POLYGON);
    for (listitem *c = s->svlist; c; c = c->next) EXPECT_EQ(((SVertex *)c->data)->u, 0);
  }
  EXPECT_EQ(walls, 9);
  // The cap keeps the texture coordinates of the corners it came from.
  listitem *selected = qb_selection_get_surfaces();
  Surface *cap = (Surface *)selected->data;
  // Frees the list that was handed out, not the surfaces in it, so cap can still be read below.
  list_free(&selected);
  std::vector<float> us;
  for (listitem *c = cap->svlist; c; c = c->next) us.push_back(((SVertex *)c->data)->u);
  // Not sorted, unlike the positions: the cap must also keep its corners in the order of the
  // original triangle.
  EXPECT_EQ(us, (std::vector<float>{0, 0.25f, 0.5f}));
}

// With all six faces selected, each edge of the cube lies between two selected surfaces. No edge
// is left on the outside to build a wall from, and the extrusion has to fail without a trace.
TEST_F(EditTest, ExtrudeWithoutExternalEdgesRecordsNothing) {
  QBObject *c = add_cube();
  select_mode_raw_and_clear(SELECT_MODE_SURFACE);
  listitem *all = list_clone(c->geom.surfacelist);
  qb_selection_select_surfacelist(all);
  list_free(&all);
  SceneSnapshot before = take_scene_snapshot();
  EXPECT_EQ(selected_extrude_dist(0, 1, 0, 1), 0);
  EXPECT_TRUE(said(edit_dialogs, "Extrude failed: There are no external surface edges."));
  ASSERT_FALSE(edit_messages.empty());
  EXPECT_EQ(edit_messages.back(), "extrude failed: no external surface edges");  // not "extruding..."
  EXPECT_EQ(undo_count, 0);
  EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
}

TEST_F(EditTest, ExtrudeRefusals) {
  QBObject *q = add_two_quads();
  // Nothing whole selected.
  select_mode_raw_and_clear(SELECT_MODE_SURFACE);
  EXPECT_EQ(selected_extrude_dist(0, 1, 0, 1), 0);
  EXPECT_TRUE(said(edit_dialogs, "Extrude: no WHOLE surfaces selected."));
  selected_extrude_normal_dist(1, 1);
  EXPECT_TRUE(said(edit_messages, "extrude along normals: no whole surfaces selected"));
  // Numbers it cannot use: refused before a step exists.
  select_surfaces({surface_at(q, 0)});
  SceneSnapshot before = take_scene_snapshot();
  // Drops the dialog of the refusal above, so that the count further down covers just the six bad
  // commands.
  edit_dialogs.clear();
  // Each row has one bad value among good ones, so a refusal can be traced to that value. The last
  // row needs 1001 to stay above QB_EXTRUDE_MAX_SECTIONS.
  const char *bad[][4] = {{"nan", "0", "0", "1"}, {"0", "inf", "0", "1"}, {"0", "1", "0", "1001"}};
  for (auto &words : bad) {
    // A refused command returns the same text as a successful one, so the refusal has to be read
    // from the dialogs and the undo count.
    EXPECT_EQ(run_command({"extrude_dist", words[0], words[1], words[2], words[3]}), "");
  }
  EXPECT_EQ(run_command({"extrude_normal_dist", "nan", "1"}), "");
  EXPECT_EQ(run_command({"extrude_normal_dist", "1", "1e30"}), "");
  EXPECT_EQ(run_command({"extrude_normal_dist", "1", "-inf"}), "");
  // Three rows of the table and three calls along the normals, with one dialog each.
  EXPECT_EQ(edit_dialogs.size(), 6u);
  EXPECT_EQ(undo_count, 0);
  EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
  // The extrude tool reports what was not recorded.
  Point3 a{0, 0, 0}, b{0, 0, NAN};
  // The offset is the way from a to b, so the NaN in b alone makes it unusable.
  EXPECT_EQ(extrude_selected(&a, &b, 1), 0);
  EXPECT_EQ(edit_messages.back(), "extrude cancelled");
  // The largest count is accepted.
  EXPECT_EQ(selected_extrude_dist(0, 0, 1, QB_EXTRUDE_MAX_SECTIONS), 1);
  // The unselected quad, four walls for each section, and the cap.
  EXPECT_EQ(q->geom.numsurface, 1 + 4 * QB_EXTRUDE_MAX_SECTIONS + 1);
}

// Selecting an object stands for selecting all its surfaces: both quads of the strip become caps.
// The step also switches the select mode, so undo has to restore the mode along with the geometry.
TEST_F(EditTest, ExtrudeInObjectModeSelectsTheCapsInSurfaceMode) {
  QBObject *q = add_two_quads();
  select_objects({q});
  SceneSnapshot before = take_scene_snapshot();
  Point3 start{0, 0, 0}, end{0, 0, 1};
  ASSERT_EQ(extrude_selected(&start, &end, 1), 1);
  EXPECT_EQ(qb_get_select_mode(), SELECT_MODE_SURFACE);
  EXPECT_EQ(selection_get_num_surfaces(), 2);
  EXPECT_EQ(undo_count, 1);
  UNDO();
  EXPECT_EQ(qb_get_select_mode(), SELECT_MODE_OBJECT);
  EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
}

TEST_F(EditTest, ExtrudeAlongNormals) {
  // A flat quad facing +z: the cap lies the distance above it, parallel.
  QBObject *o = add_object("quad", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
  // Guards the fixture: if the winding made the quad face -z, the cap would land at z -2 and the
  // failures below would mislead.
  ASSERT_GT(surface_at(o, 0)->normal.z, 0.99f);
  select_surfaces({surface_at(o, 0)});
  SceneSnapshot before = take_scene_snapshot();
  selected_extrude_normal_dist(2, 1);
  EXPECT_EQ(undo_count, 1);
  EXPECT_EQ(selected_corner_positions(),
            (std::vector<Position>{{0, 0, 2}, {0, 1, 2}, {1, 0, 2}, {1, 1, 2}}));
  EXPECT_EQ(o->geom.numsurface, 5);
  expect_undo_redo(before, take_scene_snapshot());
}

TEST_F(EditTest, ExtrudeAlongNormalsInRowsMakesOneVertexPerVertexAndRow) {
  QBObject *o = add_object("quad", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
  select_surfaces({surface_at(o, 0)});
  // The fraction of the section count is dropped, not rounded: 3.9 gives rows at z 1, 2 and 3,
  // where four rows would stand 0.75 apart.
  selected_extrude_normal_dist(3, 3.9f);  // three rows
  // A corner belongs to several walls and to the cap, and all of them must share the one vertex
  // made for it in that row.
  EXPECT_EQ(o->geom.numvert, 4 + 4 * 3);
  EXPECT_EQ(o->geom.numsurface, 4 * 3 + 1);
  EXPECT_EQ(zs(o), (std::vector<float>{0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3}));
}

TEST_F(EditTest, ExtrudeAlongNormalsNeverCapturesAVertexThatWasThere) {
  // A loose vertex sits exactly where a fixed placeholder offset of the
  // original algorithm would have put a new vertex.
  QBObject *o = add_object("quad", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.1f, 0.1f, 0.1f}},
                           {{0, 1, 2, 3}});
  Vertex *loose = (Vertex *)list_last_item(o->geom.vertexlist);
  select_surfaces({surface_at(o, 0)});
  SceneSnapshot before = take_scene_snapshot();
  selected_extrude_normal_dist(1, 1);
  EXPECT_EQ(loose->x, 0.1f);
  EXPECT_EQ(loose->z, 0.1f);
  // The loose vertex is counted beside the four originals and four new ones. Had it been taken for
  // one of the new corners, the total would fall short of 9.
  EXPECT_EQ(o->geom.numvert, 5 + 4);
  expect_undo_redo(before, take_scene_snapshot());
}

TEST_F(EditTest, ExtrudeAlongNormalsOfTwoQuadsAtAnAngle) {
  // Two quads meeting at a right angle along x: the shared vertices go
  // along the mean of both normals, the others along their own quad's.
  QBObject *o = add_object("bent",
                           {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {1, 1, 0}, {0, 1, 0}},
                           {{0, 1, 2, 3}, {1, 0, 5, 4}});
  Surface *floor = surface_at(o, 0), *wall = surface_at(o, 1);
  // The expected positions below depend on these directions, so the test stops here if the winding
  // gives others.
  ASSERT_LT(floor->normal.y, -0.99f);
  ASSERT_LT(wall->normal.z, -0.99f);
  select_surfaces({floor, wall});
  selected_extrude_normal_dist(1, 1);
  std::vector<Position> caps = selected_corner_positions();
  // The mean of (0, -1, 0) and (0, 0, -1), brought back to unit length, has y and z of about
  // -0.707. At distance 1 that is where the shared vertices end, as they start at y 0 and z 0.
  float h = (float)(1 / std::sqrt(2.0));
  // Shared corners: each counted for two caps and two walls -> (0, -1, -1)/sqrt 2.
  int shared = 0;
  for (const Position &p : caps)
    if (std::fabs(p[1] + h) < 1e-6f && std::fabs(p[2] + h) < 1e-6f) shared++;
  EXPECT_EQ(shared, 4);  // two vertices, each a corner of both caps
}

TEST(ExtrudeHelpers, PositionsAndLinks) {
  Geometry g;
  build_cube(g);
  Surface *bottom = g.s[0];  // corners 0 2 3 1
  // The result is the place in the surface's corner list, not the number of the vertex: vertex 3
  // is the third corner, hence 2.
  EXPECT_EQ(surface_vertex_index(bottom, g.v[3]), 2);
  EXPECT_EQ(surface_vertex_index(bottom, g.v[7]), -1);
  EXPECT_EQ(point_in_surface(g.v[1], bottom), 1);
  EXPECT_EQ(point_in_surface(g.v[7], bottom), 0);
  EXPECT_EQ(surface_points_are_linked(bottom, g.v[0], g.v[2]), 1);
  EXPECT_EQ(surface_points_are_linked(bottom, g.v[1], g.v[0]), 1);  // the closing edge
  // Both are corners, but they lie across the diagonal. Only neighbours in the corner list count
  // as linked.
  EXPECT_EQ(surface_points_are_linked(bottom, g.v[0], g.v[3]), 0);
  // Changes the surface in place, so the checks that need a closed polygon have to come before
  // this.
  surface_set_type(bottom, SURFACE_LINE);
  EXPECT_EQ(surface_points_are_linked(bottom, g.v[1], g.v[0]), 0);  // an open line has none
  listitem *list = nullptr;
  // An empty list has no vertex that could disagree, so it passes.
  EXPECT_EQ(vertices_owned_by_same_object(list), 1);
  list_add_item(&list, g.v[0]);
  list_add_item(&list, g.v[5]);
  EXPECT_EQ(vertices_owned_by_same_object(list), 1);
  Vertex *stray = new_vertex();  // in no object
  list_add_item(&list, stray);
  EXPECT_EQ(vertices_owned_by_same_object(list), 0);
  list_free(&list);
  vertex_free(stray);
}

TEST(ExtrudeHelpers, CopiesAndLinkSurfaces) {
  Geometry g;
  build_cube(g);
  listitem *old_vertices = nullptr, *surfaces = nullptr;
  // In the corner order of the bottom face. The copies come out in the same order, and the helpers
  // below pair old and new vertices by their place in the two lists.
  for (int i : {0, 2, 3, 1}) list_add_item(&old_vertices, g.v[(size_t)i]);
  list_add_item(&surfaces, g.s[0]);
  g.v[0]->flags |= VERTEX_SELECTED;
  Point3 down{0, 1, 0};
  listitem *copies = copy_pointlist(old_vertices, &down);
  ASSERT_EQ(list_count(copies), 4);
  Vertex *c0 = (Vertex *)copies->data;
  // The offset is subtracted: a y of +1 moves the copy down.
  EXPECT_EQ(c0->y, -1);
  EXPECT_EQ(c0->x, g.v[0]->x);
  EXPECT_TRUE(c0->flags & VERTEX_SELECTED);  // every field copied
  EXPECT_EQ(c0->scratch, nullptr);

  listitem *copied = copy_surfacelist(surfaces, old_vertices, copies);
  ASSERT_EQ(list_count(copied), 1);
  Surface *cs = (Surface *)copied->data;
  ASSERT_EQ(cs->numvert, 4);
  // The copied surface keeps the corner order but refers to the new vertices.
  EXPECT_EQ(((SVertex *)cs->svlist->data)->vertex, c0);

  listitem *links = create_link_surfaces(surfaces, old_vertices, copies);
  ASSERT_EQ(list_count(links), 4);  // one per edge of the quad
  Surface *first = (Surface *)links->data;
  // Edge 0 -> 2: corners 2, 2', 0', 0.
  std::vector<Vertex *> got;
  for (listitem *c = first->svlist; c; c = c->next) got.push_back(((SVertex *)c->data)->vertex);
  EXPECT_EQ(got, (std::vector<Vertex *>{g.v[2], (Vertex *)copies->next->data, c0, g.v[0]}));
  // A counterpart at the same place is left out: a triangle.
  Point3 none{0, 0, 0};
  listitem *same = copy_pointlist(old_vertices, &none);
  listitem *flat = create_link_surfaces(surfaces, old_vertices, same);
  // With a zero offset both counterparts coincide with their originals, so this wall is left with
  // corners 2 and 0 alone.
  EXPECT_EQ(((Surface *)flat->data)->numvert, 2);
  // Surfaces are freed before the vertices they refer to. The last two lists hold parts of g, so
  // only the lists themselves are freed.
  qb_surfacelist_free(&flat);
  qb_vertexlist_free(&same);
  qb_surfacelist_free(&links);
  qb_surfacelist_free(&copied);
  qb_vertexlist_free(&copies);
  list_free(&old_vertices);
  list_free(&surfaces);
}

TEST_F(EditTest, EscapeCancelsALongExtrusionAndLeavesTheSceneAsItWas) {
  // 2,500 quads: long enough for the progress bar and the Escape poll.
  const int oldx = prefs_meshx, oldy = prefs_meshy;
  prefs_meshx = prefs_meshy = 50;
  QBObject *o = create_regular_mesh(0);
  // The mesh size is a global preference, so it is put back as soon as the mesh exists and later
  // tests do not inherit it.
  prefs_meshx = oldx, prefs_meshy = oldy;
  object_add_child(world, o);
  select_mode_raw_and_clear(SELECT_MODE_SURFACE);
  qb_selection_select_surfacelist(o->geom.surfacelist);
  find_bounding_box();
  SceneSnapshot before = take_scene_snapshot();
  with_escape_pressed([] { EXPECT_EQ(selected_extrude_dist(0, 1, 0, 1), 0); });
  EXPECT_TRUE(said(edit_messages, "operation cancelled."));
  EXPECT_EQ(undo_count, 0);
  // Whatever was built before the cancel must be gone again, not just left out of the undo list.
  EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
  EXPECT_EQ(tree_inconsistency(world), "");
}
