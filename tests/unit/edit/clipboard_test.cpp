// The clipboard, duplication of the selection and duplication of one object
// in place: what each leaves in the world, that pasted objects are copies
// of their own, and undo and redo.
#include <string>
#include <vector>

#include "edit_fixtures.h"
#include "model/feedback.h"
#include "quib/clipboard.h"
#include "quib/hierarchy.h"

namespace {

class ClipboardTest : public EditTest {
 protected:
  void TearDown() override {
    clipboard_clear();
    EditTest::TearDown();
  }
};

}  // namespace

TEST_F(ClipboardTest, CutThenPasteGivesTheSceneBack) {
  add_cube();
  QBObject *tri = add_triangle();
  select_objects({tri});
  SceneSnapshot before = take_scene_snapshot();
  clipboard_cut();
  EXPECT_TRUE(said(edit_messages, "Selection cut to clipboard"));
  EXPECT_EQ(edit_undo_label, "delete");
  EXPECT_EQ(world->numchildren, 1);
  clipboard_paste();
  EXPECT_EQ(edit_undo_label, "paste");
  // The pasted triangle stands first among the children.
  EXPECT_STREQ(((QBObject *)world->children->data)->name, "triangle");
  object_move_to_tail((QBObject *)world->children->data);
  EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
}

TEST_F(ClipboardTest, EveryPasteAddsObjectsOfItsOwn) {
  QBObject *tri = add_triangle();
  select_surfaces({surface_at(tri, 0)});
  clipboard_copy();
  EXPECT_TRUE(said(edit_messages, "Selection copied to clipboard"));
  const int steps = undo_count;
  clipboard_paste();
  clipboard_paste();
  EXPECT_EQ(undo_count, steps + 2);
  ASSERT_EQ(world->numchildren, 3);
  QBObject *first = (QBObject *)world->children->data, *second = (QBObject *)world->children->next->data;
  ASSERT_TRUE(first != second && first != tri && second != tri);
  ASSERT_EQ(first->geom.numvert, 3);
  ASSERT_EQ(second->geom.numvert, 3);
  // Moving the vertices of one paste leaves the other and the original.
  Point3 up = {0, 0, 1};
  for (listitem *l = first->geom.vertexlist; l; l = l->next) qb_vertex_translate((Vertex *)l->data, &up);
  EXPECT_EQ(positions(second), positions(tri));
  EXPECT_NE(positions(first), positions(tri));
  // The clipboard still holds copies outside the scene.
  for (listitem *l = clipboard_get_objects(); l; l = l->next) EXPECT_FALSE(object_exists((QBObject *)l->data));
}

TEST_F(ClipboardTest, NothingToCopyCutOrPaste) {
  add_cube();
  const int steps = undo_count;
  clipboard_paste();
  clipboard_copy();
  clipboard_cut();
  run_command({"duplicate"});
  EXPECT_EQ(undo_count, steps);
  for (const char *text : {"clipboard empty", "select something to be copied to clipboard",
                           "select something to be cut to clipboard", "duplicate: select something first"})
    EXPECT_TRUE(said(edit_messages, text)) << text;
}

TEST_F(ClipboardTest, CutUndoneKeepsTheClipboard) {
  QBObject *cube = add_cube();
  select_vertices({vertex_at(cube, 0), vertex_at(cube, 1)});
  SceneSnapshot before = take_scene_snapshot();
  clipboard_cut();
  UNDO();
  EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
  ASSERT_EQ(list_count(clipboard_get_objects()), 1);
  EXPECT_EQ(((QBObject *)clipboard_get_objects()->data)->geom.numvert, 2);
}

TEST_F(ClipboardTest, DuplicateUnshiftedLiesOnTheOriginal) {
  const int saved = prefs_shift_duplicated;
  prefs_shift_duplicated = 0;
  QBObject *cube = add_cube();
  select_objects({cube});
  SceneSnapshot before = take_scene_snapshot();
  run_command({"duplicate"});
  prefs_shift_duplicated = saved;
  EXPECT_EQ(edit_undo_label, "duplicate");
  ASSERT_EQ(world->numchildren, 2);
  QBObject *copy = (QBObject *)world->children->data;
  EXPECT_NE(copy, cube);
  EXPECT_EQ(positions(copy), positions(cube));
  EXPECT_TRUE(copy->flags & OBJECT_SELECTED);
  EXPECT_FALSE(cube->flags & OBJECT_SELECTED);
  expect_undo_redo(before, take_scene_snapshot());
}

TEST_F(ClipboardTest, DuplicateInPlace) {
  build_scene();
  // The second child of the group: its copy becomes the third.
  QBObject *copy = object_duplicate_in_place(cube_b);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(edit_undo_label, "duplicate object in place");
  ASSERT_EQ(group->numchildren, 3);
  EXPECT_EQ(object_get_kid_at(group, 2), copy);
  EXPECT_EQ(positions(copy), positions(cube_b));
  UNDO();
  EXPECT_EQ(group->numchildren, 2);
  REDO();
  EXPECT_EQ(object_get_kid_at(group, 2), copy);
  UNDO();
  clear_all_redos();  // frees the copy, out of the scene
  EXPECT_EQ(tree_inconsistency(world), "");

  EXPECT_EQ(object_duplicate_in_place(world), nullptr);
  EXPECT_TRUE(said(edit_messages, "Can't duplicate the world object"));
}

TEST_F(ClipboardTest, DuplicateInPlaceTakesOnlyObjectsOfTheScene) {
  QBObject *tri = add_triangle();
  select_objects({tri});
  clipboard_copy();
  QBObject *outside = (QBObject *)clipboard_get_objects()->data;
  const int steps = undo_count;
  EXPECT_EQ(command_duplicate_object_in_place(outside), nullptr);
  EXPECT_EQ(undo_count, steps);
  EXPECT_FALSE(edit_dialogs.empty());
  // Through the command line: the handle of a live object works.
  EXPECT_EQ(run_command({"object_duplicate_in_place", entity_handle(tri)}), "");
  EXPECT_EQ(world->numchildren, 2);
}

// clipboard_objects (what greys Paste out) follows the clipboard: filled by
// copy and cut, refilled by paste, 0 once emptied; an interface watching it
// is told each time it changes.
TEST_F(ClipboardTest, ObjectCountFollowsTheClipboard) {
  static std::vector<int> seen;
  seen.clear();
  auto saved = model_feedback.linked_var_changed;
  model_feedback.linked_var_changed = [](void *address) {
    if (address == &clipboard_objects) seen.push_back(clipboard_objects);
  };
  clipboard_clear();
  seen.clear();
  EXPECT_EQ(clipboard_objects, 0);
  QBObject *cube = add_cube();
  QBObject *tri = add_triangle();
  clipboard_copy();  // nothing selected: the clipboard stays empty
  EXPECT_EQ(clipboard_objects, 0);
  select_objects({cube, tri});
  clipboard_copy();
  EXPECT_EQ(clipboard_objects, 2);
  clipboard_paste();
  EXPECT_EQ(clipboard_objects, 2);
  select_objects({tri});
  clipboard_cut();
  EXPECT_EQ(clipboard_objects, 1);
  clipboard_clear();
  EXPECT_EQ(clipboard_objects, 0);
  EXPECT_EQ(seen, (std::vector<int>{2, 1, 0}));
  model_feedback.linked_var_changed = saved;
}
