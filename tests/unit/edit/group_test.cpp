// Grouping and ungrouping the selection as undoable steps, hiding and
// locking by handle, and the current object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/feedback.h"
#include "object_fixtures.h"
#include "quib/command.h"
#include "quib/delete.h"
#include "quib/group.h"
#include "quib/hide_lock.h"
#include "quib/selection.h"
#include "quib/undo.h"

namespace {

// The feedback hooks are plain function pointers and cannot carry the fixture with them, so they
// reach its text through this pointer. SetUp must set it before it installs keep_message.
std::string *messages;
// The bar closes each message, so a test can compare the whole text and notice a second message or
// a different order.
void keep_message(const char *text) { *messages += std::string(text) + "|"; }

// Starts each test with cubes a, b, c and d in the world, nothing selected and no steps to undo.
// Messages and dialogs both end up in said, so a test on said does not tell which of the two was
// used.
class GroupTest : public SceneTest {
 protected:
  std::string said;
  void (*previous_message)(const char *) = nullptr;
  void (*previous_dialog)(const char *) = nullptr;
  void SetUp() override {
    SceneTest::SetUp();
    // Several tests compare undo_count with 0, which holds only if nothing is left from an earlier
    // test.
    clear_all_undos();
    clear_all_redos();
    clear_selection();
    messages = &said;
    // The hooks are shared by the whole program, so the old ones are kept here and TearDown puts
    // them back.
    previous_message = model_feedback.message;
    previous_dialog = model_feedback.dialog;
    model_feedback.message = keep_message;
    model_feedback.dialog = keep_message;
    for (const char *n : {"a", "b", "c", "d"}) add_cube(n);
    // Anything reported while the cubes were added is dropped, so the tests see only the messages
    // of their own calls.
    said.clear();
  }
  void TearDown() override {
    // The hooks go back before the clean-up below and before the fixture dies, as keep_message
    // writes into said.
    model_feedback.message = previous_message;
    model_feedback.dialog = previous_dialog;
    clear_selection();
    // The steps can hold objects that are out of the scene, so they are dropped while the world
    // still stands, ahead of the base class.
    clear_all_undos();
    clear_all_redos();
    SceneTest::TearDown();
  }
  // Looks the name up afresh on each call, so it follows renames, and gives null when no object
  // has the name.
  QBObject *named(const char *n) { return find_named_object(n, nullptr); }
  // A group "holder" at the end of the world holding one cube "e".
  QBObject *add_holder_with_cube(QBObject **e) {
    QBObject *holder = (QBObject *)qb_new_group();
    qb_object_set_name(holder, "holder");
    object_add_child(world, holder);
    *e = add_cube("e");
    // add_cube has put the cube into the world, so it has to leave that list before the holder
    // takes it. Otherwise it would be the child of two parents.
    object_remove_child_nocleanup(world, *e);
    object_add_child(holder, *e);
    return holder;
  }
  void select(std::vector<const char *> names) {
    // Each call replaces the selection instead of adding to it.
    clear_selection();
    for (const char *n : names) qb_select_object(named(n));
  }
};

TEST_F(GroupTest, GroupUndoRedo) {
  // Selected out of order on purpose: the group must list its children in tree order, b c d, and
  // stand where the first of them stood.
  select({"b", "d", "c"});
  group_selected_objects();
  EXPECT_EQ(scene_tree(world), "a group(b c d)");
  QBObject *g = named("group");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->type, OBJECT_TYPE_GROUP);
  EXPECT_EQ(selection_get_num_objects(), 1);
  EXPECT_TRUE(g->flags & OBJECT_SELECTED);
  EXPECT_TRUE(hier_has_changed());
  EXPECT_NE(said.find("group created"), std::string::npos);
  UNDO();
  EXPECT_EQ(scene_tree(world), "a b c d");
  // Undo gives back the old selection as well, not just the tree.
  EXPECT_EQ(selection_get_num_objects(), 3);
  REDO();
  EXPECT_EQ(scene_tree(world), "a group(b c d)");
  EXPECT_EQ(named("group"), g);  // the same group object comes back
  EXPECT_EQ(tree_inconsistency(world), "");
}

TEST_F(GroupTest, GroupNeedsTwoObjects) {
  struct Case {
    std::vector<const char *> selected;
    const char *message;
  } cases[] = {
      {{}, "Group: select two or more objects|"},
      {{"a"}, "Group: select two or more objects|"},
  };
  for (const Case &c : cases) {
    select(c.selected);
    said.clear();
    group_selected_objects();
    EXPECT_EQ(said, c.message);
    EXPECT_EQ(scene_tree(world), "a b c d");
    EXPECT_EQ(undo_count, 0);
  }
}

TEST_F(GroupTest, UngroupTwoGroupsSelectsAllTheirChildren) {
  select({"a", "b"});
  group_selected_objects();
  // A new group is called "group", so the first is renamed before the second is made. Otherwise
  // the lookup by name would be ambiguous.
  qb_object_set_name(named("group"), "first");
  select({"c", "d"});
  group_selected_objects();
  qb_object_set_name(named("group"), "second");
  QBObject *lone = (QBObject *)qb_new_group();
  qb_object_set_name(lone, "empty");
  object_add_child(world, lone);
  EXPECT_EQ(scene_tree(world), "first(a b) second(c d) empty");
  select({"first", "second", "empty"});
  said.clear();
  ungroup_selected_objects();
  // The freed children go to the end of the world in the order of their groups, and they alone are
  // selected. That makes four, although three groups were selected before.
  EXPECT_EQ(scene_tree(world), "empty a b c d");  // the childless group stays
  EXPECT_EQ(selection_get_num_objects(), 4);
  // The message counts the children set free, not the groups.
  EXPECT_NE(said.find("Ungrouped 4 objects"), std::string::npos);
  UNDO();
  EXPECT_EQ(scene_tree(world), "first(a b) second(c d) empty");  // each group back at its place
  REDO();
  EXPECT_EQ(scene_tree(world), "empty a b c d");
  EXPECT_EQ(tree_inconsistency(world), "");
}

TEST_F(GroupTest, UngroupWithNothingSelectedSaysSo) {
  ungroup_selected_objects();
  EXPECT_EQ(said, "Ungroup - no objects selected|");
  EXPECT_EQ(undo_count, 0);
}

TEST_F(GroupTest, HideAndLockDeselectFirst) {
  select({"a", "b"});
  run_command({"object_hide", entity_handle(named("a"))});
  EXPECT_EQ(run_command({"object_is_hidden", entity_handle(named("a"))}), "true");
  EXPECT_EQ(run_command({"object_is_selected", entity_handle(named("a"))}), "false");
  // Two objects were selected and one was hidden: only the hidden one leaves the selection.
  EXPECT_EQ(selection_get_num_objects(), 1);
  run_command({"object_lock", entity_handle(named("b"))});
  EXPECT_EQ(run_command({"object_get_info", entity_handle(named("b"))}), "poly false false true false false");
  run_command({"object_unhide", entity_handle(named("a"))});
  run_command({"object_unlock", entity_handle(named("b"))});
  EXPECT_EQ(run_command({"object_is_visible", entity_handle(named("a"))}), "true");
  // Locking and unlocking b has not touched its visibility.
  EXPECT_EQ(run_command({"object_is_visible", entity_handle(named("b"))}), "true");
}

TEST_F(GroupTest, CurrentObjectCommands) {
  // "0" is the handle that stands for no object, and the command gives it again once the current
  // object is deleted.
  EXPECT_EQ(run_command({"get_current_object"}), "0");
  select({"c"});
  selection_changed("test");
  EXPECT_EQ(run_command({"get_current_object"}), entity_handle(named("c")));
  run_command({"set_current_object_name", "crate"});
  run_command({"set_current_object_data", "payload"});
  run_command({"set_current_object_url", "file:///x"});
  QBObject *crate = named("crate");
  ASSERT_NE(crate, nullptr);
  EXPECT_STREQ(crate->data, "payload");
  EXPECT_STREQ(crate->url, "file:///x");
  clear_selection();
  object_delete(crate);  // the current object goes with it
  EXPECT_EQ(get_current_object(), nullptr);
  EXPECT_EQ(run_command({"get_current_object"}), "0");
  // Without a current object the command has nothing to rename, so no object may end up with this
  // name.
  run_command({"set_current_object_name", "ghost"});
  EXPECT_EQ(named("ghost"), nullptr);
}


TEST_F(GroupTest, GroupKeepsAnEmptiedParentForUndo) {
  QBObject *e = nullptr;
  QBObject *holder = add_holder_with_cube(&e);
  ASSERT_EQ(scene_tree(world), "a b c d holder(e)");
  listitem *list = nullptr;
  list_add_item(&list, named("b"));
  list_add_item(&list, e);
  // The two objects have different parents. The group takes the place of b, the first in the list,
  // and e is brought over from the holder, which leaves that one empty.
  add_undoable_group(list);
  // The caller keeps ownership of the list and frees it at once, so the undo and redo below cannot
  // depend on it.
  list_free(&list);
  EXPECT_EQ(scene_tree(world), "a group(b e) c d");  // the emptied holder is out of the scene
  QBObject *g = named("group");
  UNDO();
  EXPECT_EQ(scene_tree(world), "a b c d holder(e)");
  // The pointer is compared, not just the name: undo must bring back the same object, because
  // other steps may refer to it.
  EXPECT_EQ(named("holder"), holder);
  REDO();
  EXPECT_EQ(scene_tree(world), "a group(b e) c d");
  EXPECT_EQ(named("group"), g);
  EXPECT_EQ(tree_inconsistency(world), "");
  clear_all_undos();  // the step frees the holder it keeps
}

// A later step that deletes the group frees the grouped objects with it:
// dropping both steps must not look at them again (the sanitizer build
// catches a read of the freed objects).
TEST_F(GroupTest, ClearingTheStepsAfterTheGroupWasDeletedFreesEachObjectOnce) {
  QBObject *e = nullptr;
  add_holder_with_cube(&e);
  listitem *list = nullptr;
  list_add_item(&list, named("b"));
  list_add_item(&list, e);
  add_undoable_group(list);
  list_free(&list);
  select({"group"});
  // Deletes b and e along with the group. Two steps now know these objects, the grouping and the
  // deletion.
  delete_all_selected();
  EXPECT_EQ(scene_tree(world), "a c d");
  clear_all_undos();
  EXPECT_EQ(tree_inconsistency(world), "");
}

TEST_F(GroupTest, UngroupUndoPutsTheGroupBackInPlace) {
  select({"b", "c"});
  group_selected_objects();
  ASSERT_EQ(scene_tree(world), "a group(b c) d");
  select({"group"});
  ungroup_selected_objects();
  // Ungrouping moves b and c behind d, so undo cannot simply wrap them where they are. It has to
  // put the group back between a and d.
  EXPECT_EQ(scene_tree(world), "a d b c");
  UNDO();
  EXPECT_EQ(scene_tree(world), "a group(b c) d");
  EXPECT_EQ(selection_get_num_objects(), 1);
}

// The names of the hidden (or locked) objects of the tree, in walk order.
std::string with_flag(QBObject *o, unsigned int bit, bool set) {
  std::string out;
  for (listitem *k = o->children; k; k = k->next) {
    QBObject *kid = (QBObject *)k->data;
    // Set chooses which state is listed: OBJECT_VISIBLE with false lists the hidden objects,
    // OBJECT_LOCKED with true the locked ones. Each name is followed by a space, the last one too.
    if (((kid->flags & bit) != 0) == set) out += std::string(kid->name) + " ";
    // Goes into the children whether or not the parent matched. A parent comes before its
    // children, as in "group a b ", and the object passed in is not listed itself.
    out += with_flag(kid, bit, set);
  }
  return out;
}

TEST_F(GroupTest, HideSelectedClearsTheSelectionAndUndoBringsItBack) {
  struct Case {
    void (*hide)(void);
    const char *hidden;
    int selected_after;
  } cases[] = {
      {hide_selected, "a b ", 0},
      {hide_unselected, "c d ", 2},
  };
  reset_hide_lock();
  for (const Case &c : cases) {
    select({"a", "b"});
    c.hide();
    EXPECT_EQ(with_flag(world, OBJECT_VISIBLE, false), c.hidden);
    // A flag, not a count: it is 1 although two objects are hidden.
    EXPECT_EQ(objects_are_hidden, 1);
    EXPECT_EQ(selection_get_num_objects(), c.selected_after);
    UNDO();
    EXPECT_EQ(with_flag(world, OBJECT_VISIBLE, false), "");
    EXPECT_EQ(objects_are_hidden, 0);
    EXPECT_EQ(selection_get_num_objects(), 2);
    EXPECT_TRUE(named("a")->flags & OBJECT_SELECTED);
    REDO();
    EXPECT_EQ(with_flag(world, OBJECT_VISIBLE, false), c.hidden);
    // Takes back the redo, so the next row starts with everything visible.
    UNDO();
  }
}

TEST_F(GroupTest, UndoOfShowAllHidesExactlyWhatWasHidden) {
  reset_hide_lock();
  // The states are set directly on the objects, so the single undo below has to take back show_all
  // and nothing else.
  object_set_visible(named("a"), 0);
  object_set_locked(named("b"), 1);
  clear_selection();
  show_all();
  EXPECT_EQ(with_flag(world, OBJECT_VISIBLE, false), "");
  EXPECT_EQ(objects_are_hidden, 0);
  EXPECT_NE(said.find("show all done"), std::string::npos);
  UNDO();
  EXPECT_EQ(with_flag(world, OBJECT_VISIBLE, false), "a ");  // locked b stays visible
  // Showing everything and undoing it both leave the lock on b alone.
  EXPECT_EQ(with_flag(world, OBJECT_LOCKED, true), "b ");
  EXPECT_EQ(objects_are_hidden, 1);
}

TEST_F(GroupTest, LockingAGroupLocksItsTreeAndUndoOfUnlockLocksItAgain) {
  reset_hide_lock();
  select({"a", "b"});
  group_selected_objects();
  select({"group"});
  lock_selected();
  // Only the group was selected, yet the lock reaches its children too.
  EXPECT_EQ(with_flag(world, OBJECT_LOCKED, true), "group a b ");
  EXPECT_EQ(objects_are_locked, 1);
  EXPECT_EQ(selection_get_num_objects(), 0);
  unlock_all();
  EXPECT_EQ(with_flag(world, OBJECT_LOCKED, true), "");
  EXPECT_EQ(objects_are_locked, 0);
  // The two undos run backwards through the steps: this one takes back the unlock and so locks all
  // three again, and the next takes back the lock itself.
  UNDO();
  EXPECT_EQ(with_flag(world, OBJECT_LOCKED, true), "group a b ");
  EXPECT_EQ(objects_are_locked, 1);
  UNDO();
  EXPECT_EQ(with_flag(world, OBJECT_LOCKED, true), "");
  // Locking had cleared the selection, so undoing the lock has to select the group again.
  EXPECT_TRUE(named("group")->flags & OBJECT_SELECTED);
}

}  // namespace
