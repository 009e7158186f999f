// The object tree: removing children (with the clean-up of empty parents),
// moving children, ancestry, lights, ungrouping, and the object commands
// with live and dead handles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "object_fixtures.h"
#include "model/feedback.h"
#include "quib/command.h"
#include "model/selection/selection_walk.h"
#include "quib/selection.h"
#include "quib/undo_steps.h"
#include "scene_snapshot.h"

namespace {

std::vector<std::string> child_names(QBObject *o) {
  std::vector<std::string> v;
  for (listitem *l = o->children; l; l = l->next) v.push_back(((QBObject *)l->data)->name);
  return v;
}

using HierarchyTest = SceneTest;

TEST_F(HierarchyTest, RemovingTheLastChildDeletesAnEmptyGroupButNotTheWorld) {
  QBObject *a, *b;
  QBObject *g = add_group(&a, &b);
  object_remove_child(g, a);
  object_add_child(world, a);
  EXPECT_TRUE(object_exists(g));
  object_remove_child(g, b);
  EXPECT_FALSE(object_exists(g));
  EXPECT_FALSE(qb_entity_exists(g));
  object_add_child(world, b);
  EXPECT_EQ(child_names(world), (std::vector<std::string>{"a", "b"}));
  object_remove_child(nullptr, a);  // null parent: the world
  object_remove_child(world, b);
  EXPECT_TRUE(object_exists(world));
  EXPECT_EQ(world->numchildren, 0);
  object_free(a);
  object_free(b);
}

TEST_F(HierarchyTest, DeletingAGroupDeletesItsChildrenOnce) {
  QBObject *a, *b;
  QBObject *g = add_group(&a, &b);
  add_cube("other");
  object_delete(g);
  EXPECT_FALSE(qb_entity_exists(a));
  EXPECT_FALSE(qb_entity_exists(b));
  EXPECT_EQ(child_names(world), (std::vector<std::string>{"other"}));
}

TEST_F(HierarchyTest, MovingWithinTheParent) {
  struct Case {
    int (*move)(QBObject *);
    const char *which;
    std::vector<std::string> want;
  } cases[] = {
      {object_move_up, "b", {"b", "a", "c"}},   {object_move_up, "a", {"a", "b", "c"}},
      {object_move_down, "b", {"a", "c", "b"}}, {object_move_down, "c", {"a", "b", "c"}},
      {object_move_to_head, "c", {"c", "a", "b"}}, {object_move_to_tail, "a", {"b", "c", "a"}},
  };
  for (const Case &c : cases) {
    for (const char *n : {"a", "b", "c"}) add_cube(n);
    hier_reset_changed_flag();
    EXPECT_EQ(c.move(find_named_object(c.which, nullptr)), 1);
    EXPECT_EQ(child_names(world), c.want) << c.which;
    EXPECT_TRUE(hier_has_changed());
    EXPECT_EQ(tree_inconsistency(world), "");
    while (world->children) object_delete((QBObject *)world->children->data);
  }
  EXPECT_EQ(object_move_up(world), 1);  // no parent: nothing happens
  EXPECT_EQ(object_get_postion_in_parentlist(world), -1);
}

TEST_F(HierarchyTest, AncestryAndTopAncestor) {
  QBObject *a, *b;
  QBObject *g = add_group(&a, &b);
  EXPECT_TRUE(qb_object_is_descentdent_of(a, g));
  EXPECT_TRUE(qb_object_is_descentdent_of(a, world));
  EXPECT_FALSE(qb_object_is_descentdent_of(a, a));
  EXPECT_FALSE(qb_object_is_descentdent_of(g, a));
  EXPECT_TRUE(qb_object_is_descentdent_of(a, nullptr));
  EXPECT_EQ(object_top_ancestor(a), g);
  EXPECT_EQ(object_top_ancestor(g), g);
  EXPECT_EQ(object_top_ancestor(world), nullptr);
  EXPECT_EQ(object_get_postion_in_parentlist(b), 1);
}

TEST_F(HierarchyTest, ReparentAndUngroup) {
  QBObject *a, *b;
  QBObject *g = add_group(&a, &b);
  QBObject *c = add_cube("c");
  object_reparent(c, g);
  EXPECT_EQ(child_names(g), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(c->parent, g);
  EXPECT_EQ(object_ungroup(g), nullptr);
  EXPECT_FALSE(qb_entity_exists(g));
  EXPECT_EQ(child_names(world), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(HierarchyTest, ScanLightsFindsThemInTreeOrder) {
  QBObject *g = add_group();
  QBObject *l1 = new_object(OBJECT_TYPE_LIGHT), *l2 = new_object(OBJECT_TYPE_LIGHT);
  object_add_child(world, l2);
  object_add_child(g, l1);  // g comes before l2 in the world's children
  register_light(l2);
  register_light(l1);
  listitem *lights = scan_lights();
  ASSERT_EQ(list_count(lights), 2);
  EXPECT_EQ(lights->data, l1);
  EXPECT_EQ(lights->next->data, l2);
  object_delete(l1);
  EXPECT_EQ(list_count(qb_get_lights_list()), 1);
  EXPECT_TRUE(objectlist_contains_light(world->children));
}

// Every handle of a handle list is followed by one blank, the last too.
TEST_F(HierarchyTest, SelectedObjectsAreAHandleList) {
  QBObject *a = add_cube("a"), *b = add_cube("b");
  clear_selection();
  EXPECT_EQ(run_command({"get_selected_objects"}), "");
  qb_select_object(a);
  EXPECT_EQ(run_command({"get_selected_objects"}), entity_handle(a) + " ");
  qb_select_object(b);
  const std::string both = run_command({"get_selected_objects"});
  EXPECT_TRUE(both == entity_handle(a) + " " + entity_handle(b) + " " ||
              both == entity_handle(b) + " " + entity_handle(a) + " ")
      << both;
  EXPECT_EQ(run_command({"object_get_children", entity_handle(world)}),
            entity_handle(a) + " " + entity_handle(b) + " ");
  clear_selection();
}

TEST_F(HierarchyTest, ObjectCommandsAnswerForLiveObjectsOnly) {
  QBObject *c = add_cube("box");
  std::string h = entity_handle(c);
  EXPECT_EQ(run_command({"object_get_name", h}), "box");
  EXPECT_EQ(run_command({"object_get_type", h}), "poly");
  EXPECT_EQ(run_command({"object_get_info", h}), "poly true false false false false");
  EXPECT_EQ(run_command({"object_get_centre", h}), "0 0 0");
  EXPECT_EQ(run_command({"object_find_bound", h}),
            "0.500000 0.500000 0.500000 -0.500000 -0.500000 -0.500000 ");
  EXPECT_EQ(run_command({"object_is_hidden", h}), "false");
  EXPECT_EQ(run_command({"get_world"}), entity_handle(world));
  EXPECT_EQ(run_command({"object_get_children", entity_handle(world)}), h + " ");
  run_command({"object_set_name", h, "crate"});
  EXPECT_STREQ(c->name, "crate");
  std::string vertices = run_command({"object_get_vertices", h});
  std::string first_vertex = vertices.substr(0, vertices.find(' '));

  // A detached object is alive but no longer in the scene: nothing answers.
  object_remove_child(world, c);
  EXPECT_EQ(run_command({"object_get_name", h}), "");
  run_command({"object_set_name", h, "ghost"});
  EXPECT_STREQ(c->name, "crate");
  object_free(c);
  // Deleted: the handles are refused before any handler runs.
  for (const char *cmd : {"object_get_name", "object_is_hidden", "object_find_bound",
                          "object_move_up", "object_move_down"})
    EXPECT_EQ(run_command({cmd, h}), "") << cmd;
  EXPECT_EQ(run_command({"object_get_name", first_vertex}), "");
  EXPECT_EQ(world->numchildren, 0);
}

TEST_F(HierarchyTest, NewCubeAndHierarchyFlagCommands) {
  std::string first = run_command({"new_cube"}), second = run_command({"new_cube"});
  EXPECT_NE(first, second);
  EXPECT_EQ(world->numchildren, 2);
  EXPECT_EQ(run_command({"object_get_name", second}), "box");
  EXPECT_EQ(run_command({"hier_has_changed"}), "true");
  run_command({"hier_reset_changed_flag"});
  EXPECT_EQ(run_command({"hier_has_changed"}), "false");
  run_command({"object_move_down", first});
  EXPECT_EQ(run_command({"hier_has_changed"}), "true");
  EXPECT_EQ(run_command({"object_get_children", entity_handle(world)}), second + " " + first + " ");
}

}  // namespace

namespace {

class ReparentTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    clear_all_undos();
    clear_all_redos();
    // world: a b group(c d)
    add_cube("a");
    add_cube("b");
    QBObject *g = (QBObject *)qb_new_group();
    qb_object_set_name(g, "group");
    object_add_child(world, g);
    for (const char *n : {"c", "d"}) {
      QBObject *o = create_regular_cube();
      qb_object_set_name(o, n);
      object_add_child(g, o);
    }
  }
  void TearDown() override {
    clear_all_undos();
    clear_all_redos();
    SceneTest::TearDown();
  }
  QBObject *named(const char *n) { return n ? find_named_object(n, nullptr) : world; }
};

TEST_F(ReparentTest, DragAndDropUndoRedo) {
  struct Case {
    const char *dragged, *target;  // null target: the world
    const char *want;
  } cases[] = {
      {"a", "b", "b a group(c d)"},        // onto a following sibling: after it
      {"b", "a", "b a group(c d)"},        // onto a sibling before it: in front of it
      {"a", "a", "a b group(c d)"},        // onto itself: no change
      {"a", "d", "b group(c a d)"},        // into another parent at the target's place
      {"d", nullptr, "d a b group(c)"},    // onto the world: first child
  };
  for (const Case &c : cases) {
    std::string before = scene_tree(world);
    int steps = undo_count;
    command_object_reparent(named(c.dragged), named(c.target));
    EXPECT_EQ(scene_tree(world), c.want) << c.dragged;
    EXPECT_EQ(undo_count, steps + 1);
    EXPECT_EQ(tree_inconsistency(world), "");
    UNDO();
    EXPECT_EQ(scene_tree(world), before) << "undo " << c.dragged;
    REDO();
    EXPECT_EQ(scene_tree(world), c.want) << "redo " << c.dragged;
    UNDO();
    EXPECT_EQ(tree_inconsistency(world), "");
  }
}

// In group mode only top-level objects are selected: a selected object
// dragged into a group leaves the selection, and undo gives it back with its
// place in the order (a later step's record of the selection sees top-level
// objects only, so undoing it lost the one left selected below: a selection
// count of 12 against 13 marks in the random round trip).
TEST_F(ReparentTest, ASelectedObjectMovedIntoAGroupLeavesTheGroupSelection) {
  selection_set_mode_raw(SELECT_MODE_GROUP);
  clear_selection();
  QBObject *a = named("a"), *b = named("b");
  qb_select_object(b);
  qb_select_object(a);
  const int a_order = a->selection_order, b_order = b->selection_order;
  ASSERT_EQ(qb_get_selection()->numobjects, 2);
  command_object_reparent(a, named("d"));
  EXPECT_EQ(scene_tree(world), "b group(c a d)");
  EXPECT_FALSE(object_is_selected_flag(a));
  EXPECT_TRUE(object_is_selected_flag(b));
  EXPECT_EQ(qb_get_selection()->numobjects, 1);
  UNDO();
  EXPECT_EQ(scene_tree(world), "a b group(c d)");
  EXPECT_TRUE(object_is_selected_flag(a));
  EXPECT_EQ(a->selection_order, a_order);
  EXPECT_EQ(b->selection_order, b_order);
  EXPECT_EQ(qb_get_selection()->numobjects, 2);
  REDO();
  EXPECT_FALSE(object_is_selected_flag(a));
  EXPECT_EQ(qb_get_selection()->numobjects, 1);
  // Back onto the world: nothing to give back, the selection stays.
  command_object_reparent(a, nullptr);
  EXPECT_FALSE(object_is_selected_flag(a));
  EXPECT_EQ(qb_get_selection()->numobjects, 1);
  clear_selection();
}

// A group dragged into another group is unselected (in group mode the
// other group, its new top-level ancestor, goes with it): inside the step,
// so that undo gives back the selection as it was in every mode, and redo
// takes it again.
TEST_F(ReparentTest, UndoGivesBackTheSelectionADraggedGroupLost) {
  // world: a b group(c d) h(e)
  QBObject *h = (QBObject *)qb_new_group();
  qb_object_set_name(h, "h");
  object_add_child(world, h);
  QBObject *e = create_regular_cube();
  qb_object_set_name(e, "e");
  object_add_child(h, e);
  for (int mode : {SELECT_MODE_GROUP, SELECT_MODE_OBJECT, SELECT_MODE_SURFACE, SELECT_MODE_VERTEX}) {
    selection_set_mode_raw(mode);
    clear_selection();
    testing::internal::CaptureStdout();
    select_all();
    clear_all_undos();
    SceneSnapshot before = take_scene_snapshot();
    command_object_reparent(named("group"), e);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(scene_tree(world), "a b h(group(c d) e)") << mode;
    SceneSnapshot after = take_scene_snapshot();
    EXPECT_NE(scene_difference(before, after), "") << "mode " << mode << ": something was unselected";
    EXPECT_EQ(selection_count_mismatch(), "") << mode;
    UNDO();
    EXPECT_EQ(scene_difference(before, take_scene_snapshot()), "") << "undo, mode " << mode;
    EXPECT_EQ(selection_count_mismatch(), "") << mode;
    REDO();
    EXPECT_EQ(scene_difference(after, take_scene_snapshot()), "") << "redo, mode " << mode;
    UNDO();
  }
  clear_selection();
}

// In group mode an object a command left selected below the top level is
// counted in the selection: a step's record of the selection keeps it, so
// undoing a later change gives it back with its order number.
TEST_F(ReparentTest, ASelectionRecordInGroupModeKeepsANestedSelectedObject) {
  selection_set_mode_raw(SELECT_MODE_GROUP);
  clear_selection();
  QBObject *b = named("b"), *c = named("c");
  qb_select_object(b);
  c->flags |= OBJECT_SELECTED;  // as a command may leave it
  c->selection_order = qb_get_selection()->numobjects++;
  const int b_order = b->selection_order, c_order = c->selection_order;
  SceneSnapshot before = take_scene_snapshot();
  add_undoable_change_selection("change selection");
  clear_selection();
  EXPECT_FALSE(object_is_selected_flag(c));
  UNDO();
  EXPECT_EQ(scene_difference(before, take_scene_snapshot()), "");
  EXPECT_TRUE(object_is_selected_flag(c));
  EXPECT_FALSE(object_is_selected_flag(named("group")));  // not widened to its group
  EXPECT_EQ(c->selection_order, c_order);
  EXPECT_EQ(b->selection_order, b_order);
  EXPECT_EQ(qb_get_selection()->numobjects, 2);
  EXPECT_EQ(selection_count_mismatch(), "");
  clear_selection();
}

TEST_F(ReparentTest, AnAncestorOfTheTargetIsRefused) {
  std::string messages;
  auto keep = model_feedback.message;
  static std::string *seen;
  seen = &messages;
  model_feedback.message = [](const char *text) { *seen += text; };
  command_object_reparent(named("group"), named("c"));
  command_object_reparent(world, named("a"));
  model_feedback.message = keep;
  EXPECT_EQ(scene_tree(world), "a b group(c d)");
  EXPECT_EQ(undo_count, 0);
  EXPECT_EQ(messages, "Hierarchy: cannot reparent ancestorHierarchy: cannot reparent ancestor");
}

TEST_F(ReparentTest, DeadHandlesChangeNothing) {
  QBObject *a = named("a");
  object_remove_child(world, a);  // detached: no longer in the scene
  command_object_reparent(a, named("b"));
  command_object_reparent(named("b"), a);
  EXPECT_EQ(scene_tree(world), "b group(c d)");
  object_free(a);
}

}  // namespace
