// Scaling and sizing the selection, mapping boxes, moving to a point and
// scaling whole objects: positions after the step, the form of the step
// (exact inverse or recorded positions), undo and redo.
#include <cmath>
#include <functional>

#include "edit_fixtures.h"
#include "quib/scale.h"
#include "quib/translate.h"

namespace {

Point3 box_size(void) {
  Point3 s{0, 0, 0};
  qb_selection_get_bounding_box_size(&s);
  return s;
}

Point3 box_centre(void) {
  Point3 c{0, 0, 0};
  qb_selection_get_bounding_box_centre(&c);
  return c;
}

}  // namespace

class ScaleTest : public EditTest {
 protected:
  QBObject *box = nullptr;

  // A 2 x 3 x 5 box with its minimum corner at (1, 1, 1), selected as an object.
  void SetUp() override {
    EditTest::SetUp();
    box = add_cube("box");
    object_scale(box, 2, 3, 5);
    Point3 d{2, 2.5f, 3.5f};
    translate_object(box, &d);
    select_objects({box});
  }

  // Vertex mode with the box's vertices at that coordinate selected.
  void select_face(int axis, float at) {
    select_mode_raw_and_clear(SELECT_MODE_VERTEX);
    listitem *face = nullptr;
    for (listitem *l = box->geom.vertexlist; l; l = l->next) {
      Vertex *v = (Vertex *)l->data;
      if ((axis == 0 ? v->x : axis == 1 ? v->y : v->z) == at) list_add_item(&face, v);
    }
    qb_selection_select_vertexlist(face);
    list_free(&face);
  }
};

TEST_F(ScaleTest, ScaleTable) {
  struct Case {
    std::vector<std::string> command;
    const char *label;
    Point3 size;  // of the box afterwards
  };
  const Case cases[] = {
      {{"scale", "2", "1", "1"}, "scale selection", {4, 3, 5}},
      {{"scale", "0", "1", "1"}, "scale selected", {0, 3, 5}},
      {{"scale", "-1", "0.5", "1"}, "scale selection", {2, 1.5f, 5}},
      {{"size_to", "4", "-1", "0"}, "size-to", {4, 3, 0}},  // factors 2, 1, 0
      {{"size_to", "1", "6", "10"}, "size to", {1, 6, 10}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command[0] + " " + c.command[1] + " " + c.command[2] + " " + c.command[3]);
    SceneSnapshot before = take_scene_snapshot();
    Point3 centre = box_centre();
    EXPECT_EQ(run_command(c.command), "");
    EXPECT_EQ(edit_undo_label, c.label);
    Point3 s = box_size();
    EXPECT_EQ(s.x, c.size.x);
    EXPECT_EQ(s.y, c.size.y);
    EXPECT_EQ(s.z, c.size.z);
    Point3 now = box_centre();
    EXPECT_EQ(now.x, centre.x);  // about the box's centre
    EXPECT_EQ(now.z, centre.z);
    // Factors that are powers of two, and recorded positions, undo exactly.
    expect_undo_redo(before, take_scene_snapshot());
    UNDO();
  }
}

TEST_F(ScaleTest, ZeroFactorInObjectModeRecordsTheLocationsToo) {
  Point3 away{7, 7, 7};
  qb_object_set_centre(box, &away);
  SceneSnapshot before = take_scene_snapshot();
  run_command({"scale", "0", "0", "3"});
  EXPECT_NE(box->loc.x, 7);  // the location scaled with it
  expect_undo_redo(before, take_scene_snapshot());
}

TEST_F(ScaleTest, UndoOfAnInvertibleScaleIsItsInverse) {
  std::vector<Position> start = positions(box);
  run_command({"scale", "3", "0.7", "-1.3"});
  UNDO();
  expect_near(positions(box), start, 1e-5f);
}

TEST_F(ScaleTest, SizeToKeepsAFlatAxis) {
  select_face(2, 1);  // the four vertices of one face: flat on z
  run_command({"size_to", "4", "6", "9"});
  Point3 s = box_size();
  EXPECT_EQ(s.x, 4);
  EXPECT_EQ(s.y, 6);
  EXPECT_EQ(s.z, 0);
  EXPECT_EQ(edit_undo_label, "size to");
}

// A face flat but for rounding noise sized to a real depth: the factor on
// that axis is some 5e7, whose inverse cannot give the positions back, so
// the step keeps them: undo and redo give back exactly the scenes before
// and after.
TEST_F(ScaleTest, SizeToFromRoundingNoiseUndoesAndRedoesExactly) {
  const float z = 0.3141f, noise = std::nextafter(0.3141f, 1.0f);
  QBObject *face = add_object("face", {{0, 0, z}, {1, 0, noise}, {1, 1, z}, {0, 1, noise}}, {{0, 1, 2, 3}});
  select_surfaces({object_get_surface_at(face, 0)});
  const SceneSnapshot before = take_scene_snapshot();
  run_command({"size_to", "2.3", "3.7", "4.9"});
  EXPECT_NEAR(box_size().z, 4.9, 1e-5);
  const SceneSnapshot after = take_scene_snapshot();
  expect_undo_redo(before, after);
  expect_undo_redo(before, after);
}

TEST_F(ScaleTest, NothingSelected) {
  select_mode_raw_and_clear(SELECT_MODE_SURFACE);
  run_command({"scale", "2", "2", "2"});
  run_command({"size_to", "2", "2", "2"});
  run_command({"move_to", "0", "0", "0"});
  EXPECT_TRUE(said(edit_messages, "scale: nothing selected"));
  EXPECT_TRUE(said(edit_messages, "size to: nothing selected"));
  EXPECT_TRUE(said(edit_messages, "move to: nothing selected"));
  EXPECT_EQ(undo_count, 0);
  run_command({"scale", "nan", "1", "1"});
  EXPECT_EQ(edit_dialogs.size(), 1u);
}

TEST_F(ScaleTest, MoveToPutsTheBoxCentreOnThePoint) {
  SceneSnapshot before = take_scene_snapshot();
  EXPECT_EQ(run_command({"move_to", "0", "0", "0"}), "");
  Point3 c = box_centre();
  EXPECT_EQ(c.x, 0);
  EXPECT_EQ(c.y, 0);
  EXPECT_EQ(c.z, 0);
  EXPECT_EQ(edit_undo_label, "move selection");
  EXPECT_EQ(undo_count, 1);
  expect_undo_redo(before, take_scene_snapshot());
}

TEST_F(ScaleTest, MapBoxOntoBox) {
  // A box flat on x mapped onto a box 4 wide: factor 4 on x.
  Point3 a1{2, 1, 1}, a2{2, 4, 6}, b1{0, 0, 0}, b2{4, 3, 5};
  select_face(0, 1);
  SceneSnapshot before = take_scene_snapshot();
  ASSERT_EQ(selected_scale_to_bound(&a1, &a2, &b1, &b2), 1);
  EXPECT_EQ(edit_undo_label, "size selection");
  // x: (1 - 2) * 4 + 2 = -2; y from 1..4 onto 0..3; z from 1..6 onto 0..5.
  Point3 lo, hi;
  qb_selection_get_bounding_box(&lo, &hi);
  EXPECT_EQ(lo.x, -2);
  EXPECT_EQ(lo.y, 0);
  EXPECT_EQ(hi.y, 3);
  EXPECT_EQ(hi.z, 5);
  expect_undo_redo(before, take_scene_snapshot());
  // The direct form maps without a step.
  UNDO();
  int steps = undo_count;
  selection_scale_to_bound(&a1, &a2, &b1, &b2);
  EXPECT_EQ(undo_count, steps);
  qb_selection_get_bounding_box(&lo, &hi);
  EXPECT_EQ(lo.x, -2);
  // Onto a flat box: a zero factor, recorded as positions.
  Point3 flat2{4, 3, 0};
  ASSERT_EQ(selected_scale_to_bound(&a1, &a2, &b1, &flat2), 1);
  EXPECT_EQ(edit_undo_label, "size selected");
}

TEST_F(EditTest, ScaleBySelectModeTable) {
  build_scene();
  struct Case {
    const char *name;
    std::function<void(EditTest &)> select;
    std::vector<Position> quads_after;
    float cube_a_max_x, cube_b_max_x;
  };
  const Case cases[] = {
      {"surface mode: the shared vertices once", [](EditTest &t) {
         select_surfaces({surface_at(t.quads, 0), surface_at(t.quads, 1)});
       }, {{-1, -0.5f, 0}, {-1, 1.5f, 0}, {1, -0.5f, 0}, {1, 1.5f, 0}, {3, -0.5f, 0}, {3, 1.5f, 0}}, 0.5f, 0.5f},
      {"object mode: a cube", [](EditTest &t) { select_objects({t.cube_a}); },
       {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}}, 1, 0.5f},
      {"group mode: each cube of the group once", [](EditTest &t) {
         select_objects({t.group}, SELECT_MODE_GROUP);
       }, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}}, 1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    c.select(*this);
    SceneSnapshot before = take_scene_snapshot();
    run_command({"scale", "2", "2", "2"});
    EXPECT_EQ(positions(quads), c.quads_after);
    EXPECT_EQ(positions(cube_a).back()[0], c.cube_a_max_x);
    EXPECT_EQ(positions(cube_b).back()[0], c.cube_b_max_x);
    expect_undo_redo(before, take_scene_snapshot());
    UNDO();
  }
}

TEST_F(EditTest, ObjectScaleAboutTheOrigin) {
  build_scene();
  Point3 d{1, 0, 0};
  translate_object(group, &d);
  float x = group->loc.x;
  object_scale(group, 2, 3, 1);
  EXPECT_EQ(group->loc.x, 2 * x);
  EXPECT_EQ(group->scale[0], 2);
  EXPECT_EQ(cube_a->scale[1], 3);
  EXPECT_EQ(positions(cube_a).back()[0], 3);  // (0.5 + 1) * 2
  Point3 half{0.5f, 1, 1};
  scale_object_point(cube_a, &half);
  EXPECT_EQ(positions(cube_a).back()[0], 1.5f);
  EXPECT_EQ(positions(cube_b).back()[0], 3);
}
