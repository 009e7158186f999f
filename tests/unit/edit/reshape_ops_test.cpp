// The reshaping operations on small fixtures with exact counts and
// positions: insert vertex, mirror and object mirror, quadrangulate, remove
// surfaces, revolve, slice, smooth, the snaps, spherize, spike and spline;
// their refusals, and undo and redo back to the scenes around each step.
#include <cmath>

#include "edit_fixtures.h"
#include "model/geometry_store.h"
#include "quib/edge.h"
#include "quib/group.h"
#include "quib/insert_vertex.h"
#include "quib/mirror.h"
#include "quib/pref_values.h"
#include "quib/quadrangulate.h"
#include "quib/remove_surfaces.h"
#include "quib/revolve.h"
#include "quib/slice.h"
#include "quib/spike.h"
#include "quib/spline.h"
#include "quib/vertex_moves.h"
#include "scene_snapshot.h"

namespace {

// Runs the reshaping commands on objects of a few vertices and compares counts, positions,
// messages and undo steps with values worked out by hand. A test builds an object in the world,
// selects part of it, and then calls the command, mostly through step_round_trip, which takes
// scene snapshots on both sides and plays undo and redo between them. Refusal tests look instead
// for a dialog or message and an undo label that is still empty, which relies on SetUp clearing
// it. The commands read global preferences, so the fixture saves those the tests change and puts
// them back afterwards.
class ReshapeTest : public EditTest {
 protected:
  double saved_grid = 0, saved_spike = 0, saved_degs = 0, saved_offset = 0;
  int saved_steps = 0, saved_segments = 0;
  void SetUp() override {
    EditTest::SetUp();
    saved_grid = prefs_grid;
    // The label is global and would otherwise still hold the name of an earlier test's step.
    // Cleared here, an empty label at the end of a refusal test means that no step was named
    // during that test.
    edit_undo_label.clear();
    saved_spike = prefs_spike_factor;
    saved_degs = prefs_revolve_degs;
    saved_offset = prefs_revolve_offset;
    saved_steps = prefs_spline_steps;
    saved_segments = prefs_revolve_segments;
  }
  void TearDown() override {
    // The tests leave extreme values behind, such as a grid of 0 or 30000 spline steps. Without
    // this they would reach the next test in the same process.
    prefs_grid = saved_grid;
    prefs_spike_factor = saved_spike;
    prefs_revolve_degs = saved_degs;
    prefs_revolve_offset = saved_offset;
    prefs_spline_steps = saved_steps;
    prefs_revolve_segments = saved_segments;
    EditTest::TearDown();
  }

  // The corners run counter-clockwise seen from +z, so the normal is +z and the centre is the
  // origin. The slice and spike tests check the sign of normal.z and the smooth test halves the
  // coordinates, so a change of order or place here breaks them.
  QBObject *add_square() {
    return add_object("square", {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, {{0, 1, 2, 3}});
  }
  // Runs the command; with a step recorded checks its name and its undo
  // and redo against the scenes around it.
  template <typename F>
  void step_round_trip(const char *name, F command) {
    // Taken after the caller has made its selection, so the state that undo must return to is the
    // one the command started from. The command has to record a step: one that refuses leaves the
    // old label and fails the name check.
    SceneSnapshot before = take_scene_snapshot();
    command();
    EXPECT_EQ(edit_undo_label, name);
    SceneSnapshot after = take_scene_snapshot();
    // The scene is left with the step redone, so callers go on to count the results of the command
    // and may undo it once more themselves.
    expect_undo_redo(before, after);
  }
  // Every surface of the object faces away from the object's middle.
  static void expect_outward(QBObject *o) {
    // The normals and centres are worked out again from the corner order, so the check sees the
    // winding as it is now and not a stored normal. The mean of the vertices stands for the
    // middle, which suits convex shapes like those used here. For the wedge it is (0.5, 0.75, 1).
    object_calc_normals_force(o);
    Point3 mid{0, 0, 0};
    for (listitem *l = o->geom.vertexlist; l; l = l->next) {
      Vertex *v = (Vertex *)l->data;
      mid = Point3{mid.x + v->x / o->geom.numvert, mid.y + v->y / o->geom.numvert, mid.z + v->z / o->geom.numvert};
    }
    for (listitem *l = o->geom.surfacelist; l; l = l->next) {
      Surface *s = (Surface *)l->data;
      Point3 d{s->centre.x - mid.x, s->centre.y - mid.y, s->centre.z - mid.z};
      EXPECT_GT(d.x * s->normal.x + d.y * s->normal.y + d.z * s->normal.z, 0);
    }
  }
};

// ---- Insert vertex ----

TEST_F(ReshapeTest, InsertVertexOnASharedEdgeMakesOneVertexForBoth) {
  Vertex *v[6];
  QBObject *o = add_two_quads(v);
  select_vertices({v[1], v[2]});
  step_round_trip("insert vertex", [] { selected_insert_vertex(); });
  // The two quads have six vertices, and the shared edge gets one more. A separate vertex for each
  // quad would give 8 and split the mesh along the edge, though each quad would still count five
  // corners.
  EXPECT_EQ(o->geom.numvert, 7);
  for (listitem *l = o->geom.surfacelist; l; l = l->next) EXPECT_EQ(((Surface *)l->data)->numvert, 5);
  EXPECT_TRUE(said(edit_messages, "1 new vertices inserted"));
  EXPECT_EQ(selection_get_num_vertices(), 3);  // the new one joins the selection
  Point3 mid{1, 0.5f, 0};
  EXPECT_NE(object_find_vertex_point(o, &mid), nullptr);
  clear_selection();
  selected_insert_vertex();
  EXPECT_TRUE(said(edit_messages, "insert vertex: no edges found"));
}

// ---- Mirror ----

TEST_F(ReshapeTest, MirrorOnEachAxisKeepsNormalsOutwardAndTwiceGivesTheStart) {
  for (int axis = 0; axis < 3; axis++) {
    SCOPED_TRACE(axis);
    clear_world();
    // A box off the axes, so that the flip moves it about its own centre.
    QBObject *o = add_object("wedge", {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {0, 0, 4}}, {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}});
    expect_outward(o);
    select_objects({o});
    std::vector<Position> start = positions(o);
    step_round_trip(axis == 0 ? "flip X" : axis == 1 ? "flip Y" : "flip Z", [axis] { selected_mirror(axis); });
    std::vector<Position> flipped = positions(o);
    // The wedge has no mirror symmetry, so its set of positions changes with each flip. A cube
    // flipped about its centre would give the same set and the check could not tell a flip from no
    // flip.
    EXPECT_NE(flipped, start);
    // The wedge's box reaches from 0 to 2, 3 and 4 on x, y and z, which is axis + 2. A flip about
    // the middle of the box keeps the points within that range, while one about the origin would
    // make them negative.
    for (const Position &p : flipped) EXPECT_TRUE(p[axis] >= 0 && p[axis] <= (float)(axis + 2)) << p[axis];
    // Mirroring the positions alone turns the winding inside out. This holds only if the command
    // also reverses the corner order of the surfaces.
    expect_outward(o);
    // The box is the same after the first flip, so the second uses the same plane. Halves and
    // small whole numbers are exact in float, so the start can be compared without a tolerance.
    selected_mirror(axis);
    EXPECT_EQ(positions(o), start);
    expect_outward(o);
  }
}

// In object mode a picked object that has a child counts the child in the
// selection box, but the flip moves only the picked object: the box after
// the flip is not the box before, and undo must flip about the plane the
// step used, not about the new box's middle.
TEST_F(ReshapeTest, MirrorUndoFlipsAboutThePlaneOfTheStepWhenTheBoxChanges) {
  QBObject *parent = add_cube("parent");
  QBObject *child = create_regular_cube();
  Point3 up{0, 4, 0};
  // The vertices themselves are moved, which puts the child at y 3.5 to 4.5, clear of the parent
  // at -0.5 to 0.5. The joint box is then lopsided about the parent, as the test needs.
  for (listitem *l = child->geom.vertexlist; l; l = l->next) qb_vertex_translate((Vertex *)l->data, &up);
  object_add_child(parent, child);
  for (int axis = 0; axis < 3; axis++) {
    SCOPED_TRACE(axis);
    select_mode_raw_and_clear(SELECT_MODE_OBJECT);
    listitem *items = nullptr;
    list_add_item(&items, parent);
    selection_alter(items, 0, 0);
    list_free(&items);
    ASSERT_TRUE(parent->flags & OBJECT_SELECTED);
    const std::vector<Position> start = positions(parent);
    step_round_trip(axis == 0 ? "flip X" : axis == 1 ? "flip Y" : "flip Z", [axis] { selected_mirror(axis); });
    if (axis == 1)  // y -0.5..0.5 flips about 2 (the middle of -0.5..4.5) to 3.5..4.5
      for (const Position &p : positions(parent)) EXPECT_TRUE(p[1] == 3.5f || p[1] == 4.5f) << p[1];
    // After the flip on y the parent lies where the child does, at 3.5 to 4.5, so the box's middle
    // is now 4. Flipping about 4 would leave the parent up there; only the step's own plane at 2
    // brings it back to -0.5 to 0.5.
    UNDO();
    EXPECT_EQ(positions(parent), start);
  }
}

TEST_F(ReshapeTest, MirrorRefusesAnAxisOutsideTheTable) {
  QBObject *o = add_cube();
  select_objects({o});
  // One value below and one above the accepted range for each command, so four calls and four
  // dialogs. An object is selected, so the refusal comes from the number and not from an empty
  // selection, which gives a message instead.
  for (int axis : {-1, 3}) selected_mirror(axis);
  for (int side : {-1, 9}) selected_object_mirror(side);
  EXPECT_EQ(edit_dialogs.size(), 4u);
  EXPECT_EQ(edit_undo_label, "");
  clear_selection();
  selected_mirror(0);
  EXPECT_TRUE(said(edit_messages, "nothing selected"));
}

TEST_F(ReshapeTest, ObjectMirrorClosesAHalfCubeOnTheSharedSeam) {
  // The half x <= 0 of the cube [-1, 1]^3, open at x = 0 (the box's maximum x).
  QBObject *o = add_object("half",
                           {{-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {0, -1, -1}, {0, 1, -1}, {0, 1, 1}, {0, -1, 1}},
                           {{0, 3, 2, 1}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}});
  expect_outward(o);
  EXPECT_EQ(qb_object_is_closed(o), 0);
  select_objects({o});
  step_round_trip("Mirror geometry", [] { selected_object_mirror(0); });
  // The four vertices on x = 0 serve both halves, so only the four at x = -1 get a mirror image: 8
  // + 4 = 12. The five faces double to 10. Copied seam vertices would give 16 and leave the two
  // halves unjoined, so the object would not be closed.
  EXPECT_EQ(o->geom.numvert, 12);
  EXPECT_EQ(o->geom.numsurface, 10);
  EXPECT_EQ(qb_object_is_closed(o), 1);
  expect_outward(o);
  // Side 6: the plane x = 0 through the origin gives the same here.
  clear_world();
  o = add_object("half", {{-1, -1, -1}, {-1, 1, -1}, {0, 1, -1}, {0, -1, -1}}, {{0, 1, 2, 3}});
  select_objects({o});
  selected_object_mirror(6);
  // Two of the four corners lie on the plane and are shared, so two new ones at x = 1 make six.
  // The positions come back sorted, not in list order.
  EXPECT_EQ(positions(o), (std::vector<Position>{{-1, -1, -1}, {-1, 1, -1}, {0, -1, -1}, {0, 1, -1}, {1, -1, -1}, {1, 1, -1}}));
}

// ---- Quadrangulate ----

TEST_F(ReshapeTest, QuadFromTwoTrianglesSharingAnEdge) {
  // (p, q, r) and (r, q, s) give (p, q, s, r).
  QBObject *o = add_object("pair", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {2, 1, 3}});
  select_surfaces({object_get_surface_at(o, 0), object_get_surface_at(o, 1)});
  step_round_trip("quadrangulate", [] { selected_quad_from_triangle_pair(); });
  ASSERT_EQ(o->geom.numsurface, 1);
  Surface *q = object_get_surface_at(o, 0);
  // The order 0, 1, 3, 2 goes round the unit square: (0, 0), (1, 0), (1, 1), (0, 1). Taking the
  // vertices as 0, 1, 2, 3 would give an outline that crosses itself.
  std::vector<Vertex *> want = {object_get_vertex_at(o, 0), object_get_vertex_at(o, 1), object_get_vertex_at(o, 3),
                                object_get_vertex_at(o, 2)};
  for (int i = 0; i < 4; i++) EXPECT_EQ(surface_get_vertex(q, i), want[(size_t)i]);
  EXPECT_TRUE(said(edit_messages, "Quad created"));
}

TEST_F(ReshapeTest, QuadrangulateATriangulatedGridBackToItsQuads) {
  // A 2 x 2 grid of unit quads, each cut along its diagonal.
  std::vector<Position> points;
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 3; x++) points.push_back({(float)x, (float)y, 0});
  QBObject *o = qb_new_object();
  for (const Position &p : points) object_add_vertex(o, new_vertex_set(p[0], p[1], p[2]));
  std::vector<std::vector<int>> quads;
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 2; x++) {
      // Points are numbered row by row, three to a row, so the cell at x = 1, y = 1 has a = 4, b =
      // 5, c = 8 and d = 7. Both triangles keep the quad's direction round and share the edge a to
      // c.
      int a = y * 3 + x, b = a + 1, c = a + 4, d = a + 3;
      quads.push_back({a, b, c, d});
      for (std::vector<int> t : {std::vector<int>{a, b, c}, std::vector<int>{a, c, d}}) {
        Surface *s = new_surface();
        for (int i : t) surface_add_vertex(s, object_get_vertex_at(o, i), 0, 0);
        object_add_surface(o, s);
      }
    }
  object_add_child(world, o);
  object_calc_normals_force(o);
  for (int k = 0; k < 4; k++) {
    // The two triangles of quad k are the last two of the list.
    int n = o->geom.numsurface;
    // The count is read again each round because two triangles become one quad: 8, 7, 6, 5 and at
    // last 4. The picks rely on the new quad not landing in the last two places, where the next
    // round would take it for a triangle.
    select_surfaces({object_get_surface_at(o, n - 2), object_get_surface_at(o, n - 1)});
    selected_quad_from_triangle_pair();
  }
  ASSERT_EQ(o->geom.numsurface, 4);
  for (listitem *l = o->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    ASSERT_EQ(s->numvert, 4);
    std::vector<int> got;
    for (int i = 0; i < 4; i++) got.push_back(qb_object_get_vertex_index(o, surface_get_vertex(s, i)));
    bool found = false;
    for (const auto &q : quads)
      for (int r = 0; r < 4; r++) {
        bool same = true;
        // A quad may start at any of its corners, so the four rotations are tried. For example 4,
        // 3, 0, 1 matches 0, 1, 4, 3 at r = 2. A quad wound the other way matches none of them.
        for (int i = 0; i < 4; i++) same = same && got[(size_t)i] == q[(size_t)((i + r) % 4)];
        found = found || same;
      }
    EXPECT_TRUE(found);
    EXPECT_NEAR(s->normal.z, 1, 1e-6);
  }
}

TEST_F(ReshapeTest, QuadrangulateRefusals) {
  // The first two triangles share the edge 1 to 2. The last triangle meets the second at vertex 3
  // alone, which is the pair refused without a dialog.
  QBObject *o = add_object("o", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {5, 5, 5}},
                           {{0, 1, 2}, {2, 1, 3}, {0, 1, 3, 2}, {4, 0, 3}});
  QBObject *other = add_triangle();
  struct Case {
    std::vector<Surface *> surfaces;
    const char *dialog;  // "" for a silent refusal
  };
  Surface *s0 = object_get_surface_at(o, 0), *s1 = object_get_surface_at(o, 1), *quad = object_get_surface_at(o, 2),
          *s3 = object_get_surface_at(o, 3), *t = object_get_surface_at(other, 0);
  for (const Case &c : {Case{{s0}, "Quadrangulate - select two triangles that share a single edge (two vertices)."},
                        Case{{s0, t}, "Quadrangulate - both triangles must be in the same object.\n"},
                        Case{{s0, quad}, "Quadrangulate - both surfaces must be triangles"}, Case{{s1, s3}, ""}}) {
    // Emptied for each case, since the silent refusal is proved by the list still being empty
    // after the call.
    edit_dialogs.clear();
    select_mode_raw_and_clear(SELECT_MODE_SURFACE);
    listitem *list = nullptr;
    for (Surface *s : c.surfaces) list_add_item(&list, s);
    qb_selection_select_surfacelist(list);
    list_free(&list);
    selected_quad_from_triangle_pair();
    if (*c.dialog)
      EXPECT_TRUE(said(edit_dialogs, c.dialog)) << c.dialog;
    else
      EXPECT_TRUE(edit_dialogs.empty());
  }
  EXPECT_EQ(o->geom.numsurface, 4);
  EXPECT_EQ(edit_undo_label, "");
}

// ---- Remove surfaces ----

TEST_F(ReshapeTest, RemoveSurfacesKeepsTheVertices) {
  QBObject *o = add_cube();
  select_surfaces({object_get_surface_at(o, 0), object_get_surface_at(o, 3)});
  step_round_trip("remove surfaces", [] { selected_remove_surfaces(); });
  EXPECT_EQ(o->geom.numsurface, 4);
  // A cube corner belongs to three faces, so with two faces gone it is still used by at least one,
  // and all 8 remain.
  EXPECT_EQ(o->geom.numvert, 8);
  EXPECT_TRUE(said(edit_messages, "surfaces deleted: 2"));
  clear_selection();
  selected_remove_surfaces();
  EXPECT_TRUE(said(edit_messages, "no whole surfaces selected"));
}

// ---- Revolve ----

TEST_F(ReshapeTest, RevolveAThreePointLineAFullTurnClosesOnTheOutline) {
  QBObject *o = add_object("line", {{1, 0, 0}, {1, 1, 0}, {1, 2, 0}}, {{0, 1, 2}}, SURFACE_LINE);
  Vertex *own = object_get_vertex_at(o, 0);
  select_objects({o});
  prefs_revolve_segments = 8;
  prefs_revolve_degs = 360;
  prefs_revolve_offset = 0;
  SceneSnapshot before = take_scene_snapshot();
  ASSERT_EQ(rotate_form_selected_objects(1), 1);
  EXPECT_EQ(edit_undo_label, "revolve");
  // The line has two lengths and each sweeps one quad per step, 2 x 8 = 16. The line surface
  // itself is gone, as the check below that every surface is a four-cornered polygon shows.
  EXPECT_EQ(o->geom.numsurface, 16);
  EXPECT_EQ(o->geom.numvert, 3 * 8);  // the last step is the outline itself
  int uses_own = 0;
  for (listitem *l = o->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    EXPECT_EQ(s->numvert, 4);
    EXPECT_EQ(s->type, SURFACE_POLYGON);
    EXPECT_TRUE(s->flags & SURFACE_SMOOTH);
    uses_own += surface_contains_vertex(s, own);
  }
  // The vertex is at the end of the line, so it borders one quad in the first step and one in the
  // last. Had the turn ended on copies of the outline at 360 degrees, the count would be 1 and the
  // seam would be open.
  EXPECT_EQ(uses_own, 2);  // the first and the closing link
  // Every vertex lies on the unit circle about y.
  for (listitem *l = o->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    EXPECT_NEAR(v->x * v->x + v->z * v->z, 1, 1e-5);
  }
  expect_world_undo_redo(before, take_scene_snapshot());
}

TEST_F(ReshapeTest, RevolveWithOffsetClimbsAndStaysOpen) {
  QBObject *o = add_object("line", {{1, 0, 0}, {2, 0, 0}}, {{0, 1}}, SURFACE_LINE);
  select_objects({o});
  ASSERT_EQ(rotate_form_selected_objects_param(1, 720, 8, 1), 1);
  EXPECT_EQ(o->geom.numsurface, 8);
  // The turns are whole, but the last ring is higher than the outline and cannot be joined to it.
  // So there are 8 steps and 9 rings of two vertices.
  EXPECT_EQ(o->geom.numvert, 2 * 9);
  float top = -1;
  for (listitem *l = o->geom.vertexlist; l; l = l->next) top = std::max(top, ((Vertex *)l->data)->y);
  // The offset is the rise for one full turn: 720 degrees is two turns, so an offset of 1 ends at
  // height 2. A rise for each step would end at 8.
  EXPECT_FLOAT_EQ(top, 2);
}

TEST_F(ReshapeTest, RevolveKeepsPolygonsAndCapsTheEnd) {
  // A triangle beside the y axis, a quarter turn in 2 steps: 3 side quads
  // per step and the reversed end cap.
  QBObject *o = add_object("tri", {{1, 0, 0}, {2, 0, 0}, {1, 1, 0}}, {{0, 1, 2}});
  select_objects({o});
  ASSERT_EQ(rotate_form_selected_objects_param(1, 90, 2, 0), 1);
  EXPECT_EQ(o->geom.numsurface, 1 + 2 * 3 + 1);
  // The triangle and its two turned copies make three rings of three vertices. The caps use the
  // vertices of the first and last rings and add none.
  EXPECT_EQ(o->geom.numvert, 3 * 3);
}

TEST_F(ReshapeTest, RevolveRefusals) {
  QBObject *o = add_line();
  select_objects({o});
  struct Case {
    float degrees;
    int segments;
    const char *dialog;
  };
  // NAN has a case of its own because every ordered comparison with it is false, so a range check
  // of the form "at or below 0" does not catch it.
  for (const Case &c : {Case{0, 8, "The setting 'revolve degrees' is out of range (should be above 0)"},
                        Case{-90, 8, "The setting 'revolve degrees' is out of range (should be above 0)"},
                        Case{360, 0, "The setting 'revolve segments' is out of range (should be 1 or more)"},
                        Case{NAN, 8, "Revolve: the values must be finite numbers."}}) {
    EXPECT_EQ(rotate_form_selected_objects_param(1, c.degrees, c.segments, 0), 0);
    EXPECT_TRUE(said(edit_dialogs, c.dialog)) << c.dialog;
  }
  EXPECT_EQ(o->geom.numsurface, 1);
  EXPECT_EQ(edit_undo_label, "");
}

// ---- Slice ----

TEST_F(ReshapeTest, SliceAQuadBetweenOppositeCorners) {
  QBObject *o = add_square();
  Vertex *a = object_get_vertex_at(o, 0), *c = object_get_vertex_at(o, 2);
  select_vertices({a, c});
  step_round_trip("slice surface", [] { selected_slice_surface_across_vertices(); });
  ASSERT_EQ(o->geom.numsurface, 2);
  for (listitem *l = o->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    EXPECT_EQ(s->numvert, 3);
    // Both halves must hold both ends of the cut, and their normals must still point to +z, so
    // each half keeps the direction of the square. The cut joins existing corners, which is why
    // the vertex count stays at 4.
    EXPECT_TRUE(surface_contains_vertex(s, a) && surface_contains_vertex(s, c));
    EXPECT_NEAR(s->normal.z, 1, 1e-6);
  }
  EXPECT_EQ(o->geom.numvert, 4);
}

TEST_F(ReshapeTest, SliceRefusesNeighboursAndThreeCorners) {
  const char *refusal =
      "slice-surface: ensure that two vertices are selected in each surface.  Each pair of vertices must not be "
      "adjacent in each surface.";
  QBObject *o = add_square();
  Vertex *v[4];
  for (int i = 0; i < 4; i++) v[i] = object_get_vertex_at(o, i);
  // Corners 0 and 1 are already joined by an edge, so a cut between them would leave a piece with
  // only two corners.
  select_vertices({v[0], v[1]});
  selected_slice_surface_across_vertices();
  EXPECT_TRUE(said(edit_dialogs, refusal));
  edit_dialogs.clear();
  select_vertices({v[0], v[1], v[2]});
  selected_slice_surface_across_vertices();
  EXPECT_TRUE(said(edit_dialogs, refusal));
  select_mode_raw_and_clear(SELECT_MODE_VERTEX);
  selected_slice_surface_across_vertices();
  EXPECT_TRUE(said(edit_dialogs,
                   "slice-surface: select two vertices in each surface to define where the surface will be split"));
  EXPECT_EQ(o->geom.numsurface, 1);
  EXPECT_EQ(edit_undo_label, "");
}

// ---- Smooth, snaps, spherize ----

TEST_F(ReshapeTest, SmoothMovesHalfwayToTheSurfaceCentre) {
  QBObject *o = add_square();
  select_surfaces({object_get_surface_at(o, 0)});
  step_round_trip("smooth vertices", [] { selected_smooth_vertices(); });
  // The centre of the square is the origin, so halfway there halves each coordinate: (-1, -1) goes
  // to (-0.5, -0.5).
  expect_near(positions(o), {{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}}, 1e-6f);
}

TEST_F(ReshapeTest, SnapToFirstAndTogether) {
  QBObject *o = add_object("o", {{0, 0, 0}, {2, 0, 0}, {0, 4, 0}}, {{0, 1, 2}});
  Vertex *a = object_get_vertex_at(o, 0), *b = object_get_vertex_at(o, 1), *c = object_get_vertex_at(o, 2);
  // The second vertex of the object is picked first, so the result shows that the order of
  // selection decides the target and not the order of the object's list.
  select_vertices({b, a, c});
  step_round_trip("snap vertices to first", [] { selected_snap_to_first(); });
  expect_near(positions(o), {{2, 0, 0}, {2, 0, 0}, {2, 0, 0}}, 0);
  clear_world();
  o = add_object("o", {{0, 0, 0}, {2, 0, 0}, {0, 4, 0}}, {{0, 1, 2}});
  select_objects({o});
  step_round_trip("snap vertices together", [] { selected_snap_together(); });
  expect_near(positions(o), {{2.0f / 3, 4.0f / 3, 0}, {2.0f / 3, 4.0f / 3, 0}, {2.0f / 3, 4.0f / 3, 0}}, 1e-6f);
  select_vertices({object_get_vertex_at(o, 0)});
  selected_snap_together();
  selected_snap_to_first();
  EXPECT_TRUE(said(edit_dialogs, "select 2 or more vertices.\nall vertices will move to the average position"));
  EXPECT_TRUE(said(edit_dialogs,
                   "select 2 or more vertices.\nall vertices will move to the position of the first selected"));
}

TEST_F(ReshapeTest, SnapTogetherByDistanceClusters) {
  QBObject *o = add_object("o", {{0, 0, 0}, {0.05f, 0, 0}, {0.12f, 0, 0}}, {{0, 1, 2}});
  select_vertices({object_get_vertex_at(o, 0), object_get_vertex_at(o, 1), object_get_vertex_at(o, 2)});
  // Clusters are grown in the order the selection gives its vertices, so the expected result
  // depends on which end comes first. The list returned is the caller's to free.
  listitem *order = qb_selection_get_vertices_all();
  bool ascending = ((Vertex *)order->data)->x == 0;
  list_free(&order);
  step_round_trip("snap together by distance", [] { selected_snap_together_distance(0.1f); });
  EXPECT_TRUE(said(edit_messages, "vertices moved: 3 (2 clusters)"));
  if (ascending)
    expect_near(positions(o), {{0.025f, 0, 0}, {0.025f, 0, 0}, {0.12f, 0, 0}}, 1e-7f);
  else
    expect_near(positions(o), {{0, 0, 0}, {0.085f, 0, 0}, {0.085f, 0, 0}}, 1e-7f);
}

TEST_F(ReshapeTest, ClosestVerticesAndTheirMean) {
  QBObject *o = add_object("o", {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}}, {{0, 1, 2}}, SURFACE_LINE);
  Point3 at{0.5f, 0, 0}, mean{9, 9, 9};
  // Both 0 and 1 lie exactly 0.5 from the point, so a vertex right at the limit counts as near.
  // The mean starts at 9 to show that the call writes it, and with nothing found it is set to 0.
  listitem *near = vertexlist_get_closest(o->geom.vertexlist, &at, 0.5f, &mean);
  ASSERT_EQ(list_count(near), 2);
  EXPECT_EQ(near->data, object_get_vertex_at(o, 1));  // newest first
  EXPECT_FLOAT_EQ(mean.x, 0.5f);
  list_free(&near);
  Point3 far{10, 0, 0};
  EXPECT_EQ(vertexlist_get_closest(o->geom.vertexlist, &far, 1, &mean), nullptr);
  EXPECT_EQ(mean.x, 0);
}

TEST_F(ReshapeTest, SnapToGridRoundsHalvesAwayFromZero) {
  QBObject *o = add_object("o", {{0.25f, -0.25f, 0.74f}, {-1.3f, 2.6f, 0}}, {{0, 1}}, SURFACE_LINE);
  select_objects({o});
  prefs_grid = 0.5;
  step_round_trip("snap to grid", [] { selected_snap_to_grid(); });
  // In grid steps 0.25 is 0.5 and goes up to 1, giving 0.5, while -0.25 goes down to -1, giving
  // -0.5. Rounding by adding a half and taking the floor would send -0.25 to 0. Of the rest, 0.74
  // is 1.48 steps and gives 0.5, and -1.3 is -2.6 steps and gives -1.5.
  EXPECT_EQ(positions(o), (std::vector<Position>{{-1.5f, 2.5f, 0}, {0.5f, -0.5f, 0.5f}}));
  prefs_grid = 0;
  // The snap above has set the label, so it is cleared by hand before the check that a grid of 0
  // records no step.
  edit_undo_label.clear();
  selected_snap_to_grid();
  EXPECT_EQ(edit_dialogs.size(), 1u);
  EXPECT_EQ(edit_undo_label, "");
}

TEST_F(ReshapeTest, SpherizeLeavesCubeCornersAndPushesOthersOut) {
  QBObject *cube = add_cube();
  select_objects({cube});
  std::vector<Position> start = positions(cube);
  step_round_trip("spherize", [] { selected_vertices_spherize(); });
  // The corners are all equally far from the centre and already lie on the sphere. They must stay
  // exactly where they were, yet the step is still recorded and counts all 8.
  EXPECT_EQ(positions(cube), start);
  EXPECT_TRUE(said(edit_messages, "8 vertices spherized"));
  // Points half-way out and one at the centre go onto the sphere of radius 2
  // (the one at the centre along +x).
  clear_world();
  QBObject *o = add_object("o", {{-2, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 0}}, {{0, 2, 1, 3, 4}});
  select_objects({o});
  selected_vertices_spherize();
  expect_near(positions(o), {{-2, 0, 0}, {0, -2, 0}, {0, 2, 0}, {2, 0, 0}, {2, 0, 0}}, 1e-6f);
  select_vertices({object_get_vertex_at(o, 0), object_get_vertex_at(o, 1)});
  selected_vertices_spherize();
  EXPECT_TRUE(said(edit_dialogs, "select 3 or more vertices"));
}

TEST_F(ReshapeTest, SnapObjectByVerticesMovesTheFirstOnesObject) {
  QBObject *a = add_object("a", {{0, 0, 0}, {1, 0, 0}}, {{0, 1}}, SURFACE_LINE);
  QBObject *b = add_object("b", {{5, 5, 5}, {6, 5, 5}}, {{0, 1}}, SURFACE_LINE);
  select_vertices({object_get_vertex_at(a, 1), object_get_vertex_at(b, 0)});
  step_round_trip("snap object by vertices", [] { allign_objects_using_2_vert(); });
  // The object of the first pick moves by the difference between the two picks, (5, 5, 5) - (1, 0,
  // 0) = (4, 5, 5), so its other vertex goes from the origin to (4, 5, 5).
  expect_near(positions(a), {{4, 5, 5}, {5, 5, 5}}, 0);
  select_vertices({object_get_vertex_at(a, 0), object_get_vertex_at(a, 1)});
  allign_objects_using_2_vert();
  EXPECT_TRUE(said(edit_dialogs, "both vertices must be in different objects\n"));
  select_vertices({object_get_vertex_at(a, 0)});
  allign_objects_using_2_vert();
  EXPECT_TRUE(said(edit_dialogs, "select two vertices - both of diff objects\n"));
}

// ---- Spike ----

TEST_F(ReshapeTest, SpikeRaisesAFanAlongTheNormal) {
  struct Case {
    double factor;
    float apex_z;
  };
  // A factor of 0 is allowed: the apex then lies in the plane of the square, and the four flat
  // triangles must still be made and face +z.
  for (const Case &c : {Case{0.2, 0.2f}, Case{0, 0}}) {
    SCOPED_TRACE(c.factor);
    clear_world();
    prefs_spike_factor = c.factor;
    QBObject *o = add_square();
    select_surfaces({object_get_surface_at(o, 0)});
    step_round_trip("spike surfaces", [] { selected_spike_surfaces(); });
    EXPECT_EQ(o->geom.numsurface, 4);
    EXPECT_EQ(o->geom.numvert, 5);
    Point3 apex{0, 0, c.apex_z};
    Vertex *top = object_find_vertex_point(o, &apex);
    ASSERT_NE(top, nullptr);
    for (listitem *l = o->geom.surfacelist; l; l = l->next) {
      Surface *s = (Surface *)l->data;
      EXPECT_EQ(s->numvert, 3);
      EXPECT_TRUE(surface_contains_vertex(s, top));
      EXPECT_GT(s->normal.z, 0);
    }
    // The square is replaced by its four triangles, and these take over its place in the
    // selection.
    EXPECT_EQ(selection_get_num_surfaces(), 4);
    EXPECT_TRUE(said(edit_messages, "surfaces spiked: 1"));
  }
  clear_selection();
  selected_spike_surfaces();
  EXPECT_TRUE(said(edit_dialogs, "Spike: no whole surfaces selected."));
}

// ---- Spline ----

TEST_F(ReshapeTest, SplineCountsAndEndPoints) {
  prefs_spline_steps = 4;
  QBObject *square = add_square();
  QBObject *line = add_line();
  select_surfaces({object_get_surface_at(square, 0), object_get_surface_at(line, 0)});
  SceneSnapshot before = take_scene_snapshot();
  spline_selected();
  EXPECT_EQ(edit_undo_label, "spline");
  Surface *s = object_get_surface_at(square, 0), *l = object_get_surface_at(line, 0);
  // A closed outline gets its corner count times the steps, 4 x 4 = 16, and the object's count of
  // 16 shows that the four old corners were dropped. The open line instead keeps its two ends, at
  // x = 0 and x = 2.
  EXPECT_EQ(s->numvert, 16);
  EXPECT_EQ(square->geom.numvert, 16);
  EXPECT_EQ(l->numvert, 6);
  EXPECT_EQ(surface_get_vertex(l, 0)->x, 0);
  EXPECT_EQ(surface_get_vertex(l, 5)->x, 2);
  // The closed outline's first point: the middle of the last and first
  // corners ((-1, 1) and (-1, -1)), its fourth u = 3/4 along the first segment.
  Vertex *p0 = surface_get_vertex(s, 0);
  EXPECT_FLOAT_EQ(p0->x, -1);
  EXPECT_FLOAT_EQ(p0->y, 0);
  EXPECT_EQ(selection_get_num_surfaces(), 2);
  EXPECT_TRUE(said(edit_messages, "surfaces splined: 2"));
  expect_world_undo_redo(before, take_scene_snapshot());
}

TEST_F(ReshapeTest, SplineRefusesNoStepsAndTooManyCorners) {
  QBObject *o = add_triangle();
  select_surfaces({object_get_surface_at(o, 0)});
  prefs_spline_steps = 0;
  spline_selected();
  EXPECT_TRUE(said(edit_dialogs, "spline: the setting 'spline steps' must be 1 or more"));
  EXPECT_EQ(edit_undo_label, "");
  prefs_spline_steps = 30000;  // 90,000 corners
  spline_selected();
  // The triangle keeps its three corners, so the refusal comes before the surface is touched. The
  // call on the single surface below refuses the same number by returning 0.
  EXPECT_EQ(object_get_surface_at(o, 0)->numvert, 3);
  EXPECT_EQ(edit_dialogs.size(), 2u);
  EXPECT_EQ(surface_spline_steps(object_get_surface_at(o, 0), 30000), 0);
}

// Splining a selection of a mesh with shared corners gives each selected
// surface what splining it alone would, one surface after another: the
// same new vertices in the same order, and an old vertex goes only when no
// surface uses it any more.
TEST_F(ReshapeTest, SplineOfSharedMeshMatchesOneSurfaceAtATime) {
  prefs_spline_steps = 3;
  QBObject *a = add_quad_grid(world, "grid", 4);
  QBObject *b = add_quad_grid(world, "grid", 4);
  const std::vector<int> picked = {0, 1, 2, 5, 6, 10, 15};
  std::vector<Surface *> in_a, in_b;
  for (int i : picked) {
    // The surfaces are held by pointer before either grid is changed, so the later calls do not
    // depend on places in a list. This works because a spline reshapes a surface in place, as the
    // unchanged count of 16 shows.
    in_a.push_back(object_get_surface_at(a, i));
    in_b.push_back(object_get_surface_at(b, i));
  }
  select_mode_raw_and_clear(SELECT_MODE_SURFACE);
  listitem *chosen = nullptr;
  for (Surface *s : in_a) list_add_item(&chosen, s);
  qb_selection_select_surfacelist(chosen);
  list_free(&chosen);
  spline_selected();
  EXPECT_EQ(edit_undo_label, "spline");
  for (Surface *s : in_b) EXPECT_EQ(surface_spline_steps(s, 3), 1);
  // Normals are worked out afresh on both grids so that the comparison is of the splined geometry.
  // The selection is left out because only the first grid has one.
  object_calc_normals_force(a);
  object_calc_normals_force(b);
  EXPECT_EQ(scene_difference(without_selection(take_scene_snapshot(a)), without_selection(take_scene_snapshot(b))),
            "");
  EXPECT_EQ(a->geom.numsurface, 16);
  EXPECT_TRUE(said(edit_messages, "surfaces splined: 7"));
}

// Escape while the outlines are worked out: nothing changes and no step is
// recorded.
TEST_F(ReshapeTest, SplineEscapeLeavesTheSceneAndRecordsNothing) {
  prefs_spline_steps = 4;
  QBObject *o = add_quad_grid(world, "grid", 50);
  select_every_surface(o);
  SceneSnapshot before = take_scene_snapshot();
  const int steps = undo_count;
  with_escape_pressed([] { spline_selected(); });
  EXPECT_EQ(undo_count, steps);
  EXPECT_EQ(edit_undo_label, "");
  EXPECT_EQ(edit_messages.back(), "spline cancelled");
  // The selection is compared too here, since a cancelled spline must leave the surfaces selected
  // as they were.
  EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
  EXPECT_EQ(selection_count_mismatch(), "");
}

}  // namespace

// A corner naming a vertex that another object's list holds: the spline
// leaves that vertex to its object.
TEST_F(ReshapeTest, SplineLeavesAVertexAnotherObjectHolds) {
  prefs_spline_steps = 3;
  QBObject *a = add_quad_grid(world, "grid", 1);
  QBObject *b = add_quad_grid(world, "other", 1);
  Surface *s = object_get_surface_at(a, 0);
  Vertex *foreign = static_cast<Vertex *>(b->geom.vertexlist->data);
  // The corner is pointed at the other grid's vertex by writing the field directly, so the vertex
  // stays in the list of b, which is still its owner.
  static_cast<SVertex *>(s->svlist->data)->vertex = foreign;
  select_mode_raw_and_clear(SELECT_MODE_SURFACE);
  listitem *chosen = nullptr;
  list_add_item(&chosen, s);
  qb_selection_select_surfacelist(chosen);
  list_free(&chosen);
  spline_selected();
  EXPECT_TRUE(said(edit_messages, "surfaces splined: 1"));
  // After the spline no corner of a uses this vertex, which is when an old vertex is normally
  // removed. It must still be in b's list of four, alive and owned by b, or b's own quad would
  // point at a freed vertex.
  EXPECT_EQ(b->geom.numvert, 4);
  EXPECT_TRUE(geom_is_live(foreign, GEOM_VERTEX));
  EXPECT_EQ(foreign->owner, b);
}
