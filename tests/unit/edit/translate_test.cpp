// Moving the selection (every select mode), moving objects, and welding:
// positions after the step, undo and redo, and the refusals.
#include <cmath>
#include <functional>

#include "edit_fixtures.h"
#include "quib/translate.h"
#include "quib/weld.h"

namespace {

// These tests run move and weld operations on small scenes and check vertex positions, object
// locations, selection counts and reported messages. Most follow one path: build objects, select
// through the fixture, take a snapshot, run the step, then let the fixture undo and redo it
// against the snapshots from before and after. Commands go either through `run_command`, as typed
// text, or straight to the C function behind them. The recorded messages, dialogs and `undo_count`
// are shared state, so table tests reset what they count before each case. This helper reads a
// vertex's current position so that it can be compared as one value.
Position at(const Vertex *v) { return {v->x, v->y, v->z}; }

}  // namespace

// The scene is built once and shared by all cases, so each case has to leave it exactly as it
// found it.
TEST_F(EditTest, MoveBySelectModeTable) {
  struct Case {
    const char *name;
    std::function<void(EditTest &)> select;
    std::vector<Position> quads_after;  // the strip's vertices, sorted
    // The largest x of each cube after a move of 3 along x: 0.5 if it stayed, 0.5 + 3 = 3.5 if it
    // moved once, 6.5 if it moved twice.
    float cube_a_x, cube_b_x;           // a vertex x of each cube (from 0.5)
  };
  build_scene();
  const Case cases[] = {
      {"vertex mode: the selected vertex", [](EditTest &t) { select_vertices({t.qv[0]}); },
       {{0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}, {3, 0, 0}}, 0.5f, 0.5f},
      {"surface mode: a shared vertex moves once", [](EditTest &t) {
         // The two quads share an edge at x = 1. Moved once, its vertices land at 4; moved once
         // per surface they would land at 7.
         select_surfaces({surface_at(t.quads, 0), surface_at(t.quads, 1)});
       }, {{3, 0, 0}, {3, 1, 0}, {4, 0, 0}, {4, 1, 0}, {5, 0, 0}, {5, 1, 0}}, 0.5f, 0.5f},
      {"object mode: the selected cube", [](EditTest &t) { select_objects({t.cube_a}); },
       {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}}, 3.5f, 0.5f},
      {"group mode: the group carries each cube once", [](EditTest &t) {
         select_objects({t.group}, SELECT_MODE_GROUP);
       }, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}}, 3.5f, 3.5f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the steps of the previous case, so that the count of 1 below stands for this move
    // alone.
    clear_all_undos();
    c.select(*this);
    float ax = 0, bx = 0;
    auto max_x = [](QBObject *o) {
      float m = -1e9f;
      for (const Position &p : positions(o)) m = std::max(m, p[0]);
      return m;
    };
    SceneSnapshot before = take_scene_snapshot();
    // A copy, because the move changes the group's own `loc` in place.
    Point3 loc_before = group->loc;
    EXPECT_EQ(run_command({"move", "3", "0", "0"}), "");
    EXPECT_EQ(undo_count, 1);
    EXPECT_EQ(positions(quads), c.quads_after);
    ax = max_x(cube_a);
    bx = max_x(cube_b);
    EXPECT_EQ(ax, c.cube_a_x);
    EXPECT_EQ(bx, c.cube_b_x);
    // The group's `loc` shifts only when the group itself was selected, which is the one case
    // where both cubes move. Moving a single child leaves it alone.
    if (c.cube_a_x != 0.5f && c.cube_b_x != 0.5f) EXPECT_EQ(group->loc.x, loc_before.x + 3);
    else EXPECT_EQ(group->loc.x, loc_before.x);
    EXPECT_TRUE(said(edit_messages, "move done"));
    // The second snapshot is an argument, so it is taken before the undo inside the helper runs.
    // The helper ends with the step redone.
    expect_undo_redo(before, take_scene_snapshot());
    // Takes the redone move back, so the next case starts from the original positions.
    UNDO();
  }
}

TEST_F(EditTest, MoveInObjectModeMovesANestedSelectedObjectOnce) {
  // A polygon object with a child: both selected, the child moves with its
  // parent only.
  QBObject *parent = add_cube("parent"), *child = create_regular_cube();
  object_add_child(parent, child);
  select_mode_raw_and_clear(SELECT_MODE_OBJECT);
  listitem *both = nullptr;
  list_add_item(&both, parent);
  list_add_item(&both, child);
  // Both objects count as selected even though one is inside the other; the move has to sort out
  // the nesting.
  ASSERT_EQ(selection_select_objects(both), 2);
  list_free(&both);
  find_bounding_box();
  SceneSnapshot before = take_scene_snapshot();
  Point3 d{3, 0, 0};
  ASSERT_EQ(selected_translate(&d), 1);
  // Moving the child both with its parent and for its own selection would give it 6 instead of 3.
  EXPECT_EQ(parent->loc.x, 3);
  EXPECT_EQ(child->loc.x, 3);
  // Positions are sorted by x first, so the last one holds the largest x: 0.5 + 3.
  EXPECT_EQ(positions(child).back()[0], 3.5f);
  expect_undo_redo(before, take_scene_snapshot());
}

TEST_F(EditTest, MoveUndoMovesTheBoxBack) {
  build_scene();
  select_vertices({qv[4], qv[5]});
  Point3 box_before;
  qb_selection_get_bounding_box_centre(&box_before);
  Point3 d{0, 0, 2};
  ASSERT_EQ(selected_translate(&d), 1);
  Point3 box;
  qb_selection_get_bounding_box_centre(&box);
  // Both selected vertices move by 2 along z, so the centre of their box does too.
  EXPECT_EQ(box.z, box_before.z + 2);
  UNDO();
  qb_selection_get_bounding_box_centre(&box);
  EXPECT_EQ(box.z, box_before.z);
  EXPECT_TRUE(said(edit_messages, "undo move done"));
}

TEST_F(EditTest, MoveRecordedAfterADragIsNotAppliedTwice) {
  build_scene();
  select_vertices({qv[0]});
  Point3 d{0, 0, 1};
  selection_translate(&d);  // the drag moved it live
  find_bounding_box();
  // Taken after the live drag, this is the state that redo has to bring back.
  SceneSnapshot dragged = take_scene_snapshot();
  ASSERT_EQ(selected_translate_moved_already(&d), 1);
  // z is 1, not 2: recording the step does not add the distance again, yet the undo below takes
  // the dragged distance back.
  EXPECT_EQ(at(qv[0]), (Position{0, 0, 1}));
  UNDO();
  EXPECT_EQ(at(qv[0]), (Position{0, 0, 0}));
  REDO();
  EXPECT_EQ(at(qv[0]), (Position{0, 0, 1}));
  EXPECT_EQ(scene_difference(take_scene_snapshot(), dragged), "");
}

TEST_F(EditTest, MoveRefusesNumbersThatAreNotFinite) {
  build_scene();
  select_vertices({qv[0]});
  SceneSnapshot before = take_scene_snapshot();
  // 1e39 is an ordinary number as text but exceeds the float range (about 3.4e38), so it counts as
  // not finite once stored as a float.
  for (const char *bad : {"nan", "inf", "-inf", "1e39"}) {
    SCOPED_TRACE(bad);
    // Cleared for each value, so that exactly one dialog per refusal is checked.
    edit_dialogs.clear();
    run_command({"move", "0", bad, "0"});
    EXPECT_EQ(edit_dialogs.size(), 1u);
  }
  EXPECT_EQ(undo_count, 0);
  EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
  // Nothing selected: recorded, nothing moves.
  select_mode_raw_and_clear(SELECT_MODE_VERTEX);
  run_command({"move", "1", "0", "0"});
  // The refused moves recorded nothing, so this single step is the empty move.
  EXPECT_EQ(undo_count, 1);
  EXPECT_EQ(at(qv[0]), (Position{0, 0, 0}));
}

TEST_F(EditTest, ObjectMovers) {
  build_scene();
  Point3 to{5, 6, 7};
  translate_object_abs(group, &to);
  EXPECT_EQ(group->loc.x, 5);
  EXPECT_EQ(group->loc.z, 7);
  // Read after the absolute move, so it already includes the shift that `translate_object_zero`
  // takes back: the group goes from 5 to 0 and the cube by -5.
  Point3 cube_loc = cube_a->loc;
  translate_object_zero(group);
  EXPECT_EQ(group->loc.x, 0);
  EXPECT_EQ(cube_a->loc.x, cube_loc.x - 5);  // children follow
  listitem *objects = nullptr;
  list_add_item(&objects, cube_a);
  list_add_item(&objects, cube_b);
  Point3 d{1, 0, 0};
  float bx = cube_b->loc.x;
  translate_objectlist(objects, &d);
  EXPECT_EQ(cube_b->loc.x, bx + 1);
  list_free(&objects);
  Point3 p1{0, 0, 0}, p2{1, 1, 1};
  listitem *points = nullptr;
  // The list holds the addresses of the local points, so the move shows directly in `p1` and `p2`.
  list_add_item(&points, &p1);
  list_add_item(&points, &p2);
  Point3 e{0, 2, 0};
  translate_pointlist(points, &e);
  EXPECT_EQ(p1.y, 2);
  EXPECT_EQ(p2.y, 3);
  list_free(&points);
}

// ---- Weld ----

TEST_F(EditTest, WeldTable) {
  struct Case {
    const char *name;
    float gap;  // the second vertex's distance from the first
    int removed;
  };
  // Floats just above 1 are about 1.19e-7 apart, so 1 + 1e-7 is stored one step above 1 and 1 +
  // 1e-6 eight steps above, about 9.5e-7. The weld distance must lie between the two.
  const Case cases[] = {{"1e-7 apart weld", 1e-7f, 1}, {"1e-6 apart do not", 1e-6f, 0}, {"coincident", 0, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    clear_all_undos();
    // Always deletes the first child; the loop ends because each deletion takes that child off the
    // world's list.
    for (listitem *k; (k = world->children);) object_delete((QBObject *)k->data);
    // Two triangles side by side whose touching corners were not shared.
    QBObject *o = add_object("pair", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1 + c.gap, 0, 0}, {2, 0, 0}, {1, 1, 0}},
                             {{0, 1, 2}, {3, 4, 5}});
    select_objects({o});
    SceneSnapshot before = take_scene_snapshot();
    edit_dialogs.clear();
    EXPECT_EQ(run_command({"weld_vertices"}), "");
    // A step is recorded even when no vertex was close enough to weld.
    EXPECT_EQ(undo_count, 1);
    EXPECT_EQ(o->geom.numvert, 6 - c.removed);
    EXPECT_TRUE(said(edit_dialogs, "Removed " + std::to_string(c.removed) + " vertices"));
    // The object count covers the objects looked at, so it is 1 even when 0 vertices were welded.
    EXPECT_TRUE(said(edit_messages, "welded " + std::to_string(c.removed) + " verts in 1 objects"));
    EXPECT_EQ(tree_inconsistency(world), "");
    expect_undo_redo(before, take_scene_snapshot());
  }
}

TEST_F(EditTest, WeldDropsTheSecondCornerOfASurface) {
  // A triangle two of whose corners coincide keeps one corner fewer.
  QBObject *o = add_object("tri", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
  // Points 1 and 2 both lie at (1, 0, 0). They are told apart by list place, which follows the
  // order given to `add_object`.
  Vertex *v1 = (Vertex *)list_get_item(o->geom.vertexlist, 1), *v2 = (Vertex *)list_get_item(o->geom.vertexlist, 2);
  select_vertices({v1, v2});
  SceneSnapshot before = take_scene_snapshot();
  command_weld_selected_vertices();
  Surface *s = surface_at(o, 0);
  // The four corners 0, 1, 2, 3 become three, since 1 and 2 would name the same vertex twice in a
  // row.
  EXPECT_EQ(s->numvert, 3);
  EXPECT_EQ(o->geom.numvert, 3);
  // The vertex the selection lists later survives, still selected.
  EXPECT_EQ(selection_get_num_vertices(), 1);
  EXPECT_EQ(selection_count_mismatch(), "");
  expect_undo_redo(before, take_scene_snapshot());
}

TEST_F(EditTest, WeldNeverJoinsDifferentObjects) {
  QBObject *a = add_object("a", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  QBObject *b = add_object("b", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  select_objects({a, b});
  command_weld_selected_vertices();
  // Every point of one object coincides with a point of the other, so a weld across objects would
  // leave fewer than 3 + 3.
  EXPECT_EQ(a->geom.numvert + b->geom.numvert, 6);
  EXPECT_TRUE(said(edit_messages, "welded 0 verts in 2 objects"));
}

TEST_F(EditTest, WeldInSurfaceModeKeepsTheSurfacesAndTheirSelection) {
  QBObject *o = add_object("pair", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}},
                           {{0, 1, 2}, {3, 4, 5}});
  Surface *first = surface_at(o, 0), *second = surface_at(o, 1);
  select_surfaces({first, second});
  SceneSnapshot before = take_scene_snapshot();
  command_weld_selected_vertices();
  EXPECT_EQ(o->geom.numvert, 5);
  EXPECT_EQ(surface_at(o, 0), first);  // the same surfaces, changed in place
  EXPECT_EQ(selection_get_num_surfaces(), 2);
  // Both now share one vertex at (1, 0, 0).
  Vertex *shared = ((SVertex *)first->svlist->next->data)->vertex;
  // Compares pointers, not positions: the two corners had equal positions before the weld as well.
  EXPECT_EQ(((SVertex *)second->svlist->data)->vertex, shared);
  expect_undo_redo(before, take_scene_snapshot());
}

TEST_F(EditTest, WeldRefusals) {
  build_scene();
  select_mode_raw_and_clear(SELECT_MODE_VERTEX);
  command_weld_selected_vertices();
  EXPECT_TRUE(said(edit_dialogs, "weld : nothing selected"));
  // With nothing selected the command stops before recording a step, unlike the empty object
  // below.
  EXPECT_EQ(undo_count, 0);
  // An object without vertices: recorded, nothing changes.
  QBObject *empty = qb_new_object();
  object_add_child(world, empty);
  select_objects({empty});
  command_weld_selected_vertices();
  EXPECT_TRUE(said(edit_dialogs, "weld : no vertices found"));
  EXPECT_EQ(undo_count, 1);
}

TEST_F(EditTest, WeldOfManyCoincidentPairs) {
  // 20,000 vertices in 10,000 coincident pairs, each pair's second corner
  // in its own triangle: found through the grid, not by every pair.
  QBObject *o = qb_new_object();
  object_add_child(world, o);
  std::vector<Vertex *> v;
  for (int i = 0; i < 10000; i++) {
    // Spreads the pairs over a 100 by 100 grid with spacing 1: i = 257 gives (57, 2), by integer
    // division. Only the two copies at one place are near enough to weld.
    float x = (float)(i % 100), y = (float)(i / 100);
    for (int k = 0; k < 2; k++) {
      v.push_back(new_vertex_set(x, y, 0));
      object_add_vertex_head(o, v.back());
    }
  }
  select_objects({o});
  command_weld_selected_vertices();
  EXPECT_EQ(o->geom.numvert, 10000);
}
