// Rotation of the selection, alignment of objects and vertices, and object
// centres: positions after the step, undo and redo, and the refusals.
#include <cmath>

#include "edit_fixtures.h"
#include "quib/align.h"
#include "quib/rotate.h"
#include "quib/translate.h"
#include "view/draw_tools.h"

namespace {

Position at(const Vertex *v) { return {v->x, v->y, v->z}; }

}  // namespace

class RotateTest : public EditTest {
 protected:
  QBObject *line = nullptr;
  Vertex *left = nullptr, *right = nullptr, *up = nullptr;

  // An open line from (-1, 0, 0) over (1, 0, 0) to (0, 1, 0); the first two
  // selected, so the box centre is the origin.
  void SetUp() override {
    EditTest::SetUp();
    line = add_object("line", {{-1, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, SURFACE_LINE);
    left = (Vertex *)list_get_item(line->geom.vertexlist, 0);
    right = (Vertex *)list_get_item(line->geom.vertexlist, 1);
    up = (Vertex *)list_get_item(line->geom.vertexlist, 2);
    select_vertices({left, right});
  }
};

TEST_F(RotateTest, RotateAxisAngleTable) {
  struct Case {
    const char *axis, *angle;
    Position right_after;
    const char *label;
  };
  const Case cases[] = {
      {"1", "90", {0, 0, 1}, "rotate selected"},    // -90 about y
      {"0", "90", {1, 0, 0}, "rotate selected"},    // +90 about x: on the axis
      {"2", "90", {0, -1, 0}, "rotate selected"},   // -90 about z
      {"7", "180", {-1, 0, 0}, "rotate selected"},  // any other axis is z
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.axis) + " " + c.angle);
    EXPECT_EQ(run_command({"rotate_axis_angle", c.axis, c.angle}), "");
    EXPECT_EQ(edit_undo_label, c.label);
    expect_near({at(right)}, {c.right_after}, 1e-6f);
    EXPECT_EQ(at(up), (Position{0, 1, 0}));  // not selected
    UNDO();
    expect_near({at(right), at(left)}, {{1, 0, 0}, {-1, 0, 0}}, 1e-6f);
  }
}

TEST_F(RotateTest, ThreeAnglesUndoExactlyWhateverTheAngles) {
  for (auto angles : {std::vector<const char *>{"0", "0", "90"}, {"30", "40", "0"}, {"10", "-70", "125"}}) {
    SCOPED_TRACE(std::string(angles[0]) + " " + angles[1] + " " + angles[2]);
    run_command({"rotate", angles[0], angles[1], angles[2]});
    EXPECT_EQ(edit_undo_label, "rotate selection");
    EXPECT_GT(std::fabs(right->x - 1) + std::fabs(right->y) + std::fabs(right->z), 1e-3f);
    UNDO();
    expect_near({at(right), at(left)}, {{1, 0, 0}, {-1, 0, 0}}, 1e-6f);
    REDO();
    UNDO();
    expect_near({at(right), at(left)}, {{1, 0, 0}, {-1, 0, 0}}, 1e-6f);
  }
}

TEST_F(RotateTest, RotateAboutAPoint) {
  select_vertices({right});
  run_command({"rotate_about", "0", "0", "180", "2", "0", "0"});
  EXPECT_EQ(edit_undo_label, "rotate about");
  expect_near({at(right)}, {{3, 0, 0}}, 1e-6f);
  // About the box centre: a single vertex stays where it is.
  run_command({"rotate", "0", "0", "90"});
  expect_near({at(right)}, {{3, 0, 0}}, 1e-6f);
}

TEST_F(RotateTest, RotateFullAxisAngle) {
  // Words: axis, centre, angle. The matrix of an axis and an angle turns
  // the other way from the right-hand rule (vector.h).
  EXPECT_EQ(run_command({"rotate_full_axis_angle", "0", "0", "1", "0", "0", "0", "90"}), "");
  EXPECT_EQ(edit_undo_label, "rotate about axis");
  expect_near({at(right), at(left)}, {{0, -1, 0}, {0, 1, 0}}, 1e-6f);
  UNDO();
  expect_near({at(right), at(left)}, {{1, 0, 0}, {-1, 0, 0}}, 1e-6f);
  // Too few words, or words that are not numbers: a message, nothing recorded.
  int steps = undo_count;
  run_command({"rotate_full_axis_angle", "0", "0", "1", "0", "0", "0"});
  run_command({"rotate_full_axis_angle", "0", "0", "1", "0", "zero", "0", "90"});
  run_command({"rotate_full_axis_angle", "0", "0", "1", "0", "0", "0", "nan"});
  EXPECT_EQ(edit_dialogs.size(), 3u);
  EXPECT_EQ(undo_count, steps);
  expect_near({at(right)}, {{1, 0, 0}}, 1e-6f);
}

TEST_F(RotateTest, RotateRefusesNumbersThatAreNotFinite) {
  SceneSnapshot before = take_scene_snapshot();
  run_command({"rotate", "nan", "0", "0"});
  run_command({"rotate_about", "0", "0", "90", "inf", "0", "0"});
  run_command({"rotate_axis_angle", "nan", "90"});
  Point3 centre{0, 0, 0};
  EXPECT_EQ(rotate_selected(INFINITY, 2, &centre), 0);
  EXPECT_EQ(edit_dialogs.size(), 4u);
  EXPECT_EQ(undo_count, 0);
  EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
}

TEST_F(RotateTest, RotatedAlreadyTurnsOnlyOnUndoAndRedo) {
  Point3 centre{0, 0, 0};
  // The drag turned the selection live (view axis 3: +a about z).
  set_global_matrix_rotate(0, 0, (float)(M_PI / 2));
  rotate_selected_with_global_matrix(&centre);
  Position turned = at(right);
  ASSERT_EQ(rotate_selected_rotated_already(90, 3, &centre), 1);
  EXPECT_EQ(at(right), turned);
  UNDO();
  expect_near({at(right)}, {{1, 0, 0}}, 1e-6f);
  REDO();
  expect_near({at(right)}, {turned}, 1e-6f);
  // An axis outside 0..5 turns nothing.
  Position now = at(right);
  ASSERT_EQ(rotate_selected(90, 9, &centre), 1);
  EXPECT_EQ(at(right), now);
}

TEST_F(RotateTest, RotateObjectsAndGroups) {
  build_scene();  // quads, and a group of cubes a and b
  Point3 loc_a = cube_a->loc;
  // Object mode: the cube turns with its location about the origin.
  select_objects({cube_a});
  Point3 d{2, 0, 0};
  translate_object(cube_a, &d);
  run_command({"rotate_about", "0", "0", "180", "0", "0", "0"});
  EXPECT_NEAR(cube_a->loc.x, -(loc_a.x + 2), 1e-6f);
  UNDO();
  EXPECT_NEAR(cube_a->loc.x, loc_a.x + 2, 1e-6f);
  // Group mode: the group and both cubes turn once.
  select_objects({group}, SELECT_MODE_GROUP);
  Point3 b_before = cube_b->loc;
  run_command({"rotate_about", "0", "180", "0", "0", "0", "0"});
  EXPECT_NEAR(cube_b->loc.x, -b_before.x, 1e-6f);
  EXPECT_NEAR(cube_a->loc.x, -(loc_a.x + 2), 1e-6f);
  EXPECT_EQ(positions(quads)[0], (Position{0, 0, 0}));  // not in the group
}

// ---- Alignment ----

TEST_F(EditTest, AlignObjectsByLocationOnX) {
  QBObject *a = add_cube("a"), *b = add_cube("b"), *c = add_cube("c");
  Point3 da{5, 1, 0}, db{-2, 3, 4}, dc{7, -1, 2};
  translate_object(a, &da);
  translate_object(b, &db);
  translate_object(c, &dc);
  select_mode_raw_and_clear(SELECT_MODE_OBJECT);
  for (QBObject *o : {a, b, c}) qb_select_object(o);  // a first
  SceneSnapshot before = take_scene_snapshot();
  EXPECT_EQ(run_command({"align_objects", "1", "0", "0", "3"}), "");
  EXPECT_EQ(edit_undo_label, "align objects");
  EXPECT_EQ(b->loc.x, 5);
  EXPECT_EQ(c->loc.x, 5);
  EXPECT_EQ(b->loc.y, 3);
  EXPECT_EQ(c->loc.z, 2);
  EXPECT_EQ(positions(b).back()[0], 5.5f);  // the geometry moves with it
  EXPECT_TRUE(said(edit_messages, "move-objects done"));
  expect_undo_redo(before, take_scene_snapshot());
}

TEST_F(EditTest, AlignObjectsByBound) {
  QBObject *a = add_cube("a"), *b = add_cube("b");
  QBObject *empty = qb_new_object();
  object_add_child(world, empty);
  Point3 da{0, 2, 0}, db{0, -5, 0};
  translate_object(a, &da);
  translate_object(b, &db);
  select_mode_raw_and_clear(SELECT_MODE_OBJECT);
  for (QBObject *o : {a, empty, b}) qb_select_object(o);
  // Kind 1: minimum corners; the empty object is left where it is.
  run_command({"align_objects", "0", "1", "0", "1"});
  EXPECT_EQ(positions(b).front()[1], 1.5f);
  EXPECT_EQ(empty->loc.y, 0);
  UNDO();
  // Kind 2: the middles.
  run_command({"align_objects", "0", "1", "0", "2"});
  EXPECT_EQ(b->loc.y, 2);
  UNDO();
  // An empty first object: a message, nothing recorded.
  select_mode_raw_and_clear(SELECT_MODE_OBJECT);
  for (QBObject *o : {empty, a, b}) qb_select_object(o);
  int steps = undo_count;
  run_command({"align_objects", "1", "1", "1", "0"});
  EXPECT_TRUE(said(edit_dialogs, "Align: the first selected object has no geometry to align to."));
  EXPECT_EQ(undo_count, steps);
  // By location the empty first object still counts.
  run_command({"align_objects", "0", "1", "0", "3"});
  EXPECT_EQ(undo_count, steps + 1);
  EXPECT_EQ(b->loc.y, 0);
}

TEST_F(EditTest, AlignObjectsRefusals) {
  QBObject *a = add_cube("a"), *b = add_cube("b");
  select_mode_raw_and_clear(SELECT_MODE_OBJECT);
  qb_select_object(a);
  run_command({"align_objects", "1", "0", "0", "3"});
  EXPECT_TRUE(said(edit_dialogs,
                   "Align: select two or more objects.\nObjects will be aligned relative to the first that was selected"));
  qb_select_object(b);
  run_command({"align_objects", "0", "0", "0", "1"});
  EXPECT_TRUE(said(edit_dialogs, "Align: select one or more positions to be aligned."));
  run_command({"align_objects", "1", "0", "0"});
  run_command({"align_objects", "1", "0", "x", "3"});
  EXPECT_EQ(undo_count, 0);
  EXPECT_EQ(edit_dialogs.size(), 2u);
}

TEST_F(EditTest, AlignVerticesToAxis) {
  QBObject *a = add_cube("a");
  select_objects({a});
  SceneSnapshot before = take_scene_snapshot();
  EXPECT_EQ(run_command({"align_vertices_to_axis", "2"}), "");
  EXPECT_EQ(edit_undo_label, "align vertices");
  for (const Position &p : positions(a)) EXPECT_EQ(p[2], 0);
  EXPECT_TRUE(said(edit_messages, "8 vertices aligned to axis"));
  expect_undo_redo(before, take_scene_snapshot());
  // Nothing selected: an empty step and a count of 0.
  select_mode_raw_and_clear(SELECT_MODE_VERTEX);
  run_command({"align_vertices_to_axis", "0"});
  EXPECT_TRUE(said(edit_messages, "0 vertices aligned to axis"));
}

// ---- Object centres ----

TEST_F(EditTest, RecentreAndMincentreSwapLocationsOnly) {
  build_scene();
  Point3 d{2, 0, 0};
  translate_object(cube_a, &d);
  Point3 away{9, 9, 9};
  qb_object_set_centre(group, &away);
  qb_object_set_centre(cube_a, &away);
  select_objects({group}, SELECT_MODE_GROUP);
  SceneSnapshot before = take_scene_snapshot();
  std::vector<Position> geometry = positions(cube_a);

  run_command({"object_recentre"});
  EXPECT_EQ(edit_undo_label, "object recenter");
  EXPECT_EQ(cube_a->loc.x, 2);  // the centre of its bound
  EXPECT_EQ(positions(cube_a), geometry);
  expect_undo_redo(before, take_scene_snapshot());
  UNDO();

  run_command({"object_mincentre"});
  EXPECT_EQ(edit_undo_label, "object min-center");
  EXPECT_EQ(cube_a->loc.x, 1.5f);
  EXPECT_EQ(group->loc.x, -0.5f);  // the least of its children's
  // Undo puts back every location of the tree, the children's too.
  expect_undo_redo(before, take_scene_snapshot());
}

// A selected light is boxed at its location: when a centre step moves it
// (to the origin: it has no bound), the selection's box moves with it, on
// undo and redo too.
TEST_F(EditTest, CentresOfASelectedLightMoveTheSelectionBox) {
  Point3 at{0.375f, 1, -2};
  ASSERT_EQ(draw_light_at(&at), 1);
  for (const char *command : {"object_recentre", "object_mincentre"}) {
    SCOPED_TRACE(command);
    run_command({command});
    auto box_is_fresh = [] {
      SceneSnapshot kept = take_scene_snapshot();
      find_bounding_box();
      return scene_difference(take_scene_snapshot(), kept, 0);
    };
    EXPECT_EQ(box_is_fresh(), "");
    UNDO();
    EXPECT_EQ(box_is_fresh(), "");
    REDO();
    EXPECT_EQ(box_is_fresh(), "");
    UNDO();
  }
}

TEST(PointHelpers, DistanceAndNearest) {
  Point3 o{0, 0, 0}, a{3, 4, 0}, b{0, 0, 5}, c{1, 0, 0};
  EXPECT_EQ(points_dist(&o, &a), 5);
  listitem *list = nullptr;
  list_add_item(&list, &a);
  EXPECT_EQ(point_find_nearest(&o, list), &a);
  list_add_item(&list, &b);  // as near as a: the first wins
  EXPECT_EQ(point_find_nearest(&o, list), &a);
  list_add_item(&list, &c);
  EXPECT_EQ(point_find_nearest(&o, list), &c);
  list_free(&list);
}

TEST_F(EditTest, AnEmptyObjectsLocationAtTheFloatLimitStaysPut) {
  // object_calculate_mincentre gives an object without geometry the float
  // limit as location; turning or scaling it must not make it infinite.
  QBObject *group = qb_new_group(), *empty = qb_new_object(), *cube = create_regular_cube();
  object_add_child(world, group);
  object_add_child(group, empty);
  object_add_child(group, cube);
  object_calculate_mincentre(empty);
  ASSERT_EQ(empty->loc.x, 3.4028e38f);
  select_objects({group}, SELECT_MODE_GROUP);
  SceneSnapshot before = take_scene_snapshot();
  run_command({"rotate", "30", "40", "50"});
  run_command({"scale", "2", "3", "0.5"});
  EXPECT_EQ(empty->loc.x, 3.4028e38f);
  EXPECT_TRUE(std::isfinite(positions(cube).back()[0]));
  UNDO();
  UNDO();
  EXPECT_EQ(scene_difference(take_scene_snapshot(), before, 1e-5f), "");
}
