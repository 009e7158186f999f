// The shared undo steps one by one: what they restore, what they own, and
// how they behave when recorded from inside another step.
#include <string>
#include <vector>

#include "model/feedback.h"
#include "shell/object_commands.h"
#include "selection_fixtures.h"

namespace {

int world_replaced_calls = 0;
void count_world_replaced(void) { world_replaced_calls++; }

std::vector<QBObject *> children_of(QBObject *o) {
  std::vector<QBObject *> out;
  for (listitem *k = o->children; k; k = k->next) out.push_back((QBObject *)k->data);
  return out;
}

}  // namespace

TEST_F(SelectionTest, AddObjectlistPutsTheObjectsFirstInOrderAndUndoes) {
  build_scene();
  select_mode_raw_and_clear(SELECT_MODE_OBJECT);
  qb_select_object(quads);
  SceneSnapshot before = take_scene_snapshot();
  QBObject *a = create_regular_cube(), *b = create_regular_cube();
  listitem *list = nullptr;
  list_add_item(&list, a);
  list_add_item(&list, b);
  EXPECT_EQ(add_undoable_world_add_objectlist("add two", list), 1);
  list_free(&list);  // the caller's list stays the caller's
  std::vector<QBObject *> kids = children_of(world);
  ASSERT_EQ(kids.size(), 4u);
  EXPECT_EQ(kids[0], a);
  EXPECT_EQ(kids[1], b);
  EXPECT_EQ(selection_get_num_objects(), 2);
  SceneSnapshot after = take_scene_snapshot();
  UNDO();
  EXPECT_EQ(children_of(world).size(), 2u);
  EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
  REDO();
  EXPECT_EQ(scene_difference(take_scene_snapshot(), after), "");
  UNDO();  // left undone: the redo stack owns the two objects and frees them
}

TEST_F(SelectionTest, AddObjectSelectsItAloneAndUndoForgetsItsMarks) {
  build_scene();
  select_mode_raw_and_clear(SELECT_MODE_OBJECT);
  qb_select_object(cube_a);
  QBObject *c = create_regular_cube();
  EXPECT_EQ(add_undoable_world_add_object("add box", c), 1);
  EXPECT_EQ(selection_get_num_objects(), 1);
  EXPECT_EQ(get_current_object(), c);
  UNDO();
  EXPECT_FALSE(c->flags & OBJECT_SELECTED);
  EXPECT_TRUE(cube_a->flags & OBJECT_SELECTED);
  REDO();  // counted again, not skipped as "already selected"
  EXPECT_EQ(selection_get_num_objects(), 1);
  EXPECT_TRUE(c->flags & OBJECT_SELECTED);
}

TEST_F(SelectionTest, WholeWorldStepSwapsWorldsAndLetsGoOfTheOldOne) {
  build_scene();
  surface_at(quads, 1)->flags |= SURFACE_HIDDEN;
  qv[2]->flags |= VERTEX_SEAM;
  select_mode_raw_and_clear(SELECT_MODE_OBJECT);
  SceneSnapshot before = take_scene_snapshot();
  auto saved = model_feedback.world_replaced;
  model_feedback.world_replaced = count_world_replaced;
  world_replaced_calls = 0;

  EXPECT_EQ(add_undoable_all("change everything"), 1);
  QBWorld *live = qb_get_world();
  object_delete(group);
  Point3 p = {7, 7, 7};
  vertex_set_point(qv[0], &p);
  qb_select_object(quads);
  EXPECT_EQ(get_current_object(), quads);
  SceneSnapshot after = take_scene_snapshot();

  for (int round = 0; round < 3; round++) {
    UNDO();
    EXPECT_NE(qb_get_world(), live);
    EXPECT_EQ(get_current_object(), nullptr);  // quads belongs to the world that left
    EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
    REDO();
    EXPECT_EQ(qb_get_world(), live);
    EXPECT_EQ(scene_difference(take_scene_snapshot(), after), "");
    EXPECT_EQ(get_current_object(), quads);
  }
  EXPECT_EQ(world_replaced_calls, 6);
  model_feedback.world_replaced = saved;
  world = qb_get_world();
}

TEST_F(SelectionTest, WholeWorldStepDestroysOlderSteps) {
  build_scene();
  select_all();
  select_all();
  EXPECT_EQ(undo_count, 2);
  add_undoable_all("all");
  EXPECT_EQ(undo_count, 1);
  UNDO();
  EXPECT_EQ(undo_count, 0);
  EXPECT_EQ(redo_count, 1);
  world = qb_get_world();
}

namespace {

// An operation as the editing operations build it: adds a vertex and a
// surface, removes a surface, and changes another surface's corners.
class TestGeometryStep : public UndoableModifyGeometry {
 public:
  QBObject *object;
  Surface *gone, *made = nullptr, *changed;
  Vertex *added = nullptr;
  TestGeometryStep(QBObject *o, Surface *remove, Surface *rewire) : object(o), gone(remove), changed(rewire) {}
  void execute() override {
    record_selection();
    clear_selection();
    backup_svlists(changed_list());
    surface_reverse_normal(changed);
    object_remove_surface(object, gone);
    list_add_item(&removed_surfaces, gone);
    added = object_add_new_vertex(object, new_point());
    list_add_item(&added_vertices, added);
    made = new_surface();
    Vertex *a = (Vertex *)object->geom.vertexlist->data;
    surface_add_tri_refs(made, a, added, (Vertex *)object->geom.vertexlist->next->data);
    object_add_surface(object, made);
    list_add_item(&added_surfaces, made);
  }

 private:
  listitem *changed_list() {
    static listitem node;
    node = {changed, nullptr};
    return &node;
  }
  static Point3 *new_point() {
    static Point3 p = {3, 3, 3};
    return &p;
  }
};

}  // namespace

TEST_F(SelectionTest, GeometryStepRestoresTheSurfaceListAndOwnsTheRightSide) {
  build_scene();
  select_mode_raw_and_clear(SELECT_MODE_SURFACE);
  listitem *l = nullptr;
  list_add_item(&l, surface_at(quads, 0));
  qb_selection_select_surfacelist(l);
  list_free(&l);
  SceneSnapshot before = take_scene_snapshot();
  Surface *first = surface_at(quads, 0), *second = surface_at(quads, 1);
  auto *step = new TestGeometryStep(quads, first, second);
  ASSERT_EQ(add_undoable("geometry", step), 1);
  EXPECT_EQ(selection_get_num_surfaces(), 0);
  SceneSnapshot after = take_scene_snapshot();
  UNDO();
  EXPECT_EQ(surface_at(quads, 0), first);  // the removed surface first again
  EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
  REDO();
  EXPECT_EQ(scene_difference(take_scene_snapshot(), after), "");
  UNDO();
  // Destroyed while undone: the sanitizer build checks that the added
  // vertex and surface are freed and the live ones are not.
  clear_all_redos();
  EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
  // And destroyed while applied.
  ASSERT_EQ(add_undoable("geometry", new TestGeometryStep(quads, surface_at(quads, 0), surface_at(quads, 1))), 1);
  clear_all_undos();
  EXPECT_EQ(quads->geom.numsurface, 2);
}

TEST_F(SelectionTest, VertexPositionsAndTextureCoordinatesTakeTheirAfterValuesOnce) {
  build_scene();
  EXPECT_EQ(add_undoable_vertex_positions("nothing", nullptr), 1);
  UNDO();  // only refreshes

  Surface *s = surface_at(quads, 0);
  SVertex *c0 = (SVertex *)s->svlist->data;
  listitem *surfaces = nullptr;
  list_add_item(&surfaces, s);
  float u0 = c0->u;
  ASSERT_EQ(add_undo_texture_coords("uv", surfaces, nullptr), 1);
  c0->u = 0.25f;
  UNDO();
  EXPECT_EQ(c0->u, u0);
  c0->u = 0.75f;  // changed behind the step's back: not its after value
  REDO();
  EXPECT_EQ(c0->u, 0.25f);
  UNDO();
  REDO();
  EXPECT_EQ(c0->u, 0.25f);

  // A vertex in the corner list stands for every corner at it.
  listitem *vertices = nullptr;
  list_add_item(&vertices, qv[1]);  // b: a corner of both quads
  ASSERT_EQ(add_undo_texture_coords("uv at b", nullptr, vertices), 1);
  SVertex *b1 = surface_get_svertex(surface_at(quads, 0), qv[1]);
  SVertex *b2 = surface_get_svertex(surface_at(quads, 1), qv[1]);
  float old1 = b1->v, old2 = b2->v;
  b1->v = b2->v = 9;
  UNDO();
  EXPECT_EQ(b1->v, old1);
  EXPECT_EQ(b2->v, old2);
  list_free(&vertices);
  list_free(&surfaces);
}

namespace {

// A step whose execute calls the shared "add" functions, as a plug-in's
// operation may.
class NestingStep : public Undoable {
 public:
  int selection_result = -1, object_result = -1, all_result = -1;
  QBObject *object;
  explicit NestingStep(QBObject *o) : object(o) {}
  void execute() override {
    selection_result = add_undoable_change_selection("inner selection");
    set_new_select_mode(SELECT_MODE_SURFACE);
    object_result = add_undoable_world_add_object("inner add", object);
    all_result = add_undoable_all("inner all");
  }
  void undo() override {}
};

}  // namespace

TEST_F(SelectionTest, SharedStepsInsideARunningStepRecordNothing) {
  build_scene();
  select_mode_raw_and_clear(SELECT_MODE_OBJECT);
  QBObject *spare = create_regular_cube();
  auto *step = new NestingStep(spare);
  ASSERT_EQ(add_undoable("outer", step), 1);
  EXPECT_EQ(step->selection_result, 1);  // the change may go ahead
  EXPECT_EQ(step->object_result, 0);     // refused: the object stays the caller's
  EXPECT_EQ(step->all_result, 0);
  EXPECT_EQ(qb_get_select_mode(), SELECT_MODE_SURFACE);  // changed, no step of its own
  EXPECT_EQ(undo_count, 1);
  EXPECT_EQ(spare->parent, nullptr);
  object_free(spare);
}

TEST_F(SelectionTest, ClearAllLeavesNoCurrentObjectOrSelection) {
  build_scene();
  select_mode_raw_and_clear(SELECT_MODE_OBJECT);
  qb_select_object(quads);
  ASSERT_EQ(get_current_object(), quads);
  command_clear_all();
  EXPECT_EQ(get_current_object(), nullptr);
  EXPECT_TRUE(nothing_is_selected());
  world = qb_get_world();
}
