// The release of a vertex-level drag: the step is recorded first, and only
// then do the pending offsets become positions; a refused step leaves the
// scene as it was before the drag.
#include <gtest/gtest.h>

#include <functional>

#include "edit_fixtures.h"
#include "quib/list.h"
#include "quib/selection.h"
#include "quib/undo.h"
#include "view/selection_drag.h"

namespace {

// Runs `f` while another step is being recorded: any step it asks for is
// refused.
void inside_a_step(std::function<void()> f) {
  struct Outer : Undoable {
    std::function<void()> f;
    void execute() override { f(); }
    void undo() override {}
  };
  auto *outer = new Outer;
  outer->f = std::move(f);
  add_undoable("outer", outer);
}

class SelectionDragTest : public EditTest {
 protected:
  // A cube with its first vertex selected and, as a drag gives them, the
  // pending offset on it.
  QBObject *dragged_cube(Point3 offset) {
    QBObject *c = add_cube();
    Vertex *v = (Vertex *)c->geom.vertexlist->data;
    select_vertices({v});
    v->flags |= VERTEX_MARKED;
    v->pending = offset;
    return c;
  }
  static bool no_pending(QBObject *o) {
    for (listitem *l = o->geom.vertexlist; l; l = l->next) {
      const Point3 &p = ((Vertex *)l->data)->pending;
      if (p.x != 0 || p.y != 0 || p.z != 0) return false;
    }
    return true;
  }
};

TEST_F(SelectionDragTest, AMoveIsRecordedThenFolded) {
  const Point3 offset{0.5f, 0, 0};
  QBObject *c = dragged_cube(offset);
  Vertex *v = (Vertex *)c->geom.vertexlist->data;
  const float x = v->x;
  SceneSnapshot before = take_scene_snapshot();
  listitem *objects = qb_selection_get_part_selected_objects();
  EXPECT_EQ(selection_drag_commit_vertex_move(objects, offset), 1);
  EXPECT_EQ(v->x, x + 0.5f);
  EXPECT_TRUE(no_pending(c));
  EXPECT_EQ(edit_undo_label, "move selection");
  SceneSnapshot after = take_scene_snapshot();
  expect_undo_redo(before, after);
  list_free(&objects);
}

TEST_F(SelectionDragTest, ARefusedStepLeavesNothingMoved) {
  struct Case {
    const char *name;
    std::function<int(listitem *)> commit;
  } cases[] = {
      {"move", [](listitem *o) { return selection_drag_commit_vertex_move(o, Point3{0.5f, 0, 0}); }},
      {"rotation",
       [](listitem *o) { return selection_drag_commit_vertex_rotation(o, 45, 0, Point3{0, 0, 0}); }},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    clear_world();
    QBObject *c = dragged_cube(Point3{0.5f, 0, 0});
    // Before the drag: the positions without the pending offset.
    SceneSnapshot before = take_scene_snapshot();
    const int undos = undo_count;
    listitem *objects = qb_selection_get_part_selected_objects();
    int recorded = -1;
    inside_a_step([&] { recorded = k.commit(objects); });
    EXPECT_EQ(recorded, 0);
    EXPECT_TRUE(no_pending(c)) << "the drag's offsets are dropped";
    EXPECT_EQ(scene_difference(before, take_scene_snapshot()), "");
    EXPECT_EQ(undo_count, undos + 1) << "only the outer step";
    list_free(&objects);
  }
}

TEST_F(SelectionDragTest, ARotationIsRecordedThenFolded) {
  QBObject *c = dragged_cube(Point3{0, 0, 0});
  Vertex *v = (Vertex *)c->geom.vertexlist->data;
  // A quarter turn about z (face 0) through the origin, as the drag's
  // pending offset gives it.
  const Point3 turned{v->y, -v->x, v->z};
  v->pending = Point3{turned.x - v->x, turned.y - v->y, 0};
  SceneSnapshot before = take_scene_snapshot();
  listitem *objects = qb_selection_get_part_selected_objects();
  EXPECT_EQ(selection_drag_commit_vertex_rotation(objects, 90, 0, Point3{0, 0, 0}), 1);
  EXPECT_NEAR(v->x, turned.x, 1e-6);
  EXPECT_NEAR(v->y, turned.y, 1e-6);
  EXPECT_TRUE(no_pending(c));
  EXPECT_EQ(edit_undo_label, "rotate selected");
  UNDO();
  EXPECT_EQ(scene_difference(take_scene_snapshot(), before, 1e-5f), "");
  list_free(&objects);
}

}  // namespace
