// The create tools without a view: line drawing click by click (steps,
// names, ending, undo, and the drawing ending cleanly when its step or its
// object goes), the corner rule of dragged primitives, a click with a
// primitive tool and a light.
#include <cmath>
#include <string>

#include "edit_fixtures.h"
#include "quib/draw_mode.h"
#include "quib/hierarchy.h"
#include "quib/pref_values.h"
#include "shell/linked_vars.h"
#include "view/draw_tools.h"
#include "view/mouse_state.h"

namespace {

class DrawToolTest : public EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    draw_mode = DRAW_MODE_POLYGON;
  }
  void TearDown() override {
    cancel_draw_object();
    draw_mode = DRAW_MODE_MOVE;
    EditTest::TearDown();
  }
  static void click(float x, float y, int button = 1, int mode = DRAW_MODE_POLYGON) {
    Point3 p = {x, y, 0};
    draw_line_release(mode, 0, &p, button);
  }
};

}  // namespace

TEST_F(DrawToolTest, ThreeClicksAndTheRightButtonMakeAPolygon) {
  const int steps = undo_count;
  click(0, 0);
  EXPECT_EQ(edit_undo_label, "new object");
  click(1, 0);
  EXPECT_EQ(edit_undo_label, "add vertex");
  click(1, 1);
  ASSERT_NE(draw_object_in_progress(), nullptr);
  click(5, 5, 3);
  EXPECT_EQ(edit_undo_label, "end object drawing");
  EXPECT_EQ(undo_count, steps + 4);
  EXPECT_EQ(draw_object_in_progress(), nullptr);
  EXPECT_EQ(draw_mode, DRAW_MODE_LINE_DONE);
  ASSERT_EQ(world->numchildren, 1);
  QBObject *o = (QBObject *)world->children->data;
  EXPECT_STREQ(o->name, "poly");
  ASSERT_EQ(o->geom.numsurface, 1);
  Surface *s = surface_at(o, 0);
  EXPECT_EQ(s->numvert, 3);
  EXPECT_EQ(s->type, SURFACE_POLYGON);
  EXPECT_TRUE(o->flags & OBJECT_SELECTED);
  // Texture coordinates of the front projection: the corners differ.
  SVertex *a = (SVertex *)s->svlist->data, *c = (SVertex *)list_last_item(s->svlist);
  EXPECT_NE(a->u, c->u);
  EXPECT_NE(a->v, c->v);
  EXPECT_EQ(selection_count_mismatch(), "");
  // Each step undoes and redoes to the exact scene.
  SceneSnapshot done = take_scene_snapshot();
  for (int i = 0; i < 4; i++) UNDO();
  EXPECT_EQ(world->numchildren, 0);
  for (int i = 0; i < 4; i++) REDO();
  EXPECT_EQ(scene_difference(take_scene_snapshot(), done), "");
  EXPECT_EQ(draw_object_in_progress(), nullptr);
}

TEST_F(DrawToolTest, LineToolsNameAndTypeTheirObjects) {
  struct Case {
    int mode;
    const char *name;
    int type;
  } cases[] = {{DRAW_MODE_POLYLINE, "polyline", SURFACE_CLOSED_LINE}, {DRAW_MODE_LINE, "line", SURFACE_LINE}};
  for (const Case &c : cases) {
    clear_world();
    click(0, 0, 1, c.mode);
    click(2, 0, 1, c.mode);
    // A second click on the last vertex ends the drawing like the right button.
    click(2, 0, 1, c.mode);
    EXPECT_EQ(edit_undo_label, "end object drawing");
    QBObject *o = (QBObject *)world->children->data;
    EXPECT_STREQ(o->name, c.name);
    EXPECT_EQ(surface_at(o, 0)->type, c.type);
    EXPECT_EQ(surface_at(o, 0)->numvert, 2);
  }
  // drawmode_preserve keeps the tool.
  clear_world();
  draw_mode = DRAW_MODE_LINE;
  drawmode_preserve = 1;
  click(0, 0, 1, DRAW_MODE_LINE);
  click(0, 0, 3, DRAW_MODE_LINE);
  drawmode_preserve = 0;
  EXPECT_EQ(draw_mode, DRAW_MODE_LINE);
  // The right button without a drawing only returns to "move".
  const int steps = undo_count;
  click(0, 0, 3);
  EXPECT_EQ(undo_count, steps);
  EXPECT_EQ(draw_mode, DRAW_MODE_LINE_DONE);
}

TEST_F(DrawToolTest, UndoDuringADrawing) {
  click(0, 0);
  click(1, 0);
  click(1, 1);
  QBObject *o = draw_object_in_progress();
  ASSERT_NE(o, nullptr);
  // Undoing the last vertex keeps the drawing going.
  UNDO();
  EXPECT_EQ(surface_at(o, 0)->numvert, 2);
  ASSERT_EQ(draw_object_in_progress(), o);
  click(2, 2);
  EXPECT_EQ(surface_at(o, 0)->numvert, 3);
  // An unrelated step undone: the drawing survives.
  add_undoable_change_selection("select");
  UNDO();
  EXPECT_EQ(draw_object_in_progress(), o);
  // Undoing down to the start step ends the drawing; a click starts anew.
  UNDO();
  UNDO();
  UNDO();
  EXPECT_EQ(world->numchildren, 0);
  EXPECT_EQ(draw_object_in_progress(), nullptr);
  click(3, 3);
  ASSERT_NE(draw_object_in_progress(), nullptr);
  EXPECT_EQ(surface_at(draw_object_in_progress(), 0)->numvert, 1);
  // Redo after the new start is gone: a new step cleared the redo stack.
  EXPECT_EQ(world->numchildren, 1);
}

// The drawing's start step or object going away ends the drawing, with
// nothing recorded; the next click starts a new object instead of writing
// into freed memory.
TEST_F(DrawToolTest, DrawingEndsWhenItsStepOrObjectGoes) {
  struct Case {
    const char *name;
    std::function<void(EditTest &)> remove;
  } cases[] = {
      {"all undo steps cleared", [](EditTest &) { clear_all_undos(); }},
      {"start step trimmed off the bottom", [](EditTest &) {
         const int saved = prefs_undo_levels2;
         prefs_undo_levels2 = 1;
         add_undoable_change_selection("select");
         prefs_undo_levels2 = saved;
       }},
      {"object deleted", [](EditTest &t) {
         (void)t;
         object_delete((QBObject *)qb_get_world()->children->data);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    clear_world();
    click(0, 0);
    click(1, 0);
    c.remove(*this);
    const int steps = undo_count;
    click(4, 4);
    QBObject *o = draw_object_in_progress();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(surface_at(o, 0)->numvert, 1);
    EXPECT_EQ(undo_count, steps + 1);
    EXPECT_EQ(edit_undo_label, "new object");
    cancel_draw_object();
    EXPECT_EQ(tree_inconsistency(world), "");
  }
}

TEST(DrawToolCorner, CornerRule) {
  struct Case {
    const char *name;
    Point3 s, p;
    int code;
    bool solid, control;
    Point3 want;
  } cases[] = {
      {"flat, free", {0, 0, 0}, {2, 1, 0}, 0, false, false, {2, 1, 0}},
      {"flat, Control: a square of the mean side", {0, 0, 0}, {2, -1, 0}, 0, false, true, {1.5f, -1.5f, 0}},
      {"solid front view: depth the mean extent", {0, 0, 0}, {2, 1, 0}, 0, true, false, {2, 1, 1.5f}},
      {"solid behind the origin: depth negative", {0, 0, -1}, {2, 1, -1}, 3, true, false, {2, 1, -2.5f}},
      {"solid, Control: a cube", {1, 1, 1}, {3, -1, 1}, 0, true, true, {3, -1, 3}},
      {"side view: z and y in the plane", {0, 0, 0}, {0, 1, 3}, 1, true, false, {2, 1, 3}},
      {"top view: x and z in the plane", {0, 0, 0}, {1, 0, -3}, 2, false, true, {2, 0, -2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Point3 got = draw_tool_corner(c.s, c.p, c.code, c.solid, c.control);
    EXPECT_FLOAT_EQ(got.x, c.want.x);
    EXPECT_FLOAT_EQ(got.y, c.want.y);
    EXPECT_FLOAT_EQ(got.z, c.want.z);
  }
}

TEST_F(DrawToolTest, PrimitiveClickAndDragAndLight) {
  draw_mode = 28;
  Point3 s = {2, 1, 0};
  QBObject *box = draw_primitive_press(28, 0, s);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(edit_undo_label, "add box");
  draw_primitive_release(s, s);
  EXPECT_EQ(positions(box).front(), (Position{1.5f, 0.5f, -0.5f}));
  EXPECT_EQ(positions(box).back(), (Position{2.5f, 1.5f, 0.5f}));
  // A drag: the box from the start to the corner.
  QBObject *sphere = draw_primitive_press(DRAW_MODE_SPHERE, 0, s);
  ASSERT_NE(sphere, nullptr);
  const Point3 c = draw_tool_corner(s, Point3{4, 3, 0}, 0, true, false);
  draw_primitive_release(s, c);
  Point3 lo = {1e9f, 1e9f, 1e9f}, hi = {-1e9f, -1e9f, -1e9f};
  for (const Position &p : positions(sphere)) {
    lo = Point3{std::min(lo.x, p[0]), std::min(lo.y, p[1]), std::min(lo.z, p[2])};
    hi = Point3{std::max(hi.x, p[0]), std::max(hi.y, p[1]), std::max(hi.z, p[2])};
  }
  EXPECT_NEAR(hi.x - lo.x, 2, 1e-4);
  EXPECT_NEAR(hi.y - lo.y, 2, 1e-4);
  EXPECT_NEAR(hi.z - lo.z, 2, 1e-4);
  EXPECT_NEAR(lo.x, 2, 1e-4);
  UNDO();
  EXPECT_FALSE(object_exists(sphere));
  // Nothing for a mode that is no primitive tool.
  EXPECT_EQ(draw_primitive_press(DRAW_MODE_MOVE, 0, s), nullptr);
  Point3 where = {1, 2, 3};
  ASSERT_EQ(draw_light_at(&where), 1);
  EXPECT_EQ(edit_undo_label, "add light");
  QBObject *light = (QBObject *)list_last_item(world->children);
  EXPECT_EQ((Position{light->loc.x, light->loc.y, light->loc.z}), (Position{1, 2, 3}));
}
