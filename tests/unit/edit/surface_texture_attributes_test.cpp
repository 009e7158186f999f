// Surface attributes (material, shading, sides, type) and object textures
// as undo steps; texture offsets and repeats.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "edit_fixtures.h"
#include "quib/image.h"
#include "quib/subdivision.h"
#include "quib/surface_attributes.h"
#include "quib/texture.h"
#include "quib/texture_attributes.h"

namespace {

// Fixture for attribute and texture commands. The tests read the last recorded step from
// `edit_undo_label`, so it must start out empty in each of them.
class AttributeTest : public EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    // Cleared after the base set-up, so a later comparison with "" shows that the test itself
    // recorded no step.
    edit_undo_label.clear();
  }

 public:
  // Textures "t0.png" ... up to `count` in the table; their ids.
  static std::vector<int> textures(int count) {
    // The table is only filled up, never emptied: with two textures present and a count of 3, just
    // "t2.png" is added. Tests must therefore not take `count` as the size of the table.
    while (qb_get_num_textures() < count) {
      std::string name = "t" + std::to_string(qb_get_num_textures()) + ".png";
      qb_append_texture(new_qbimage(name.c_str()), 0);
    }
    std::vector<int> ids;
    for (int i = 0; i < count; i++) ids.push_back(i);
    return ids;
  }
  // Folds the flag and the index into one number, so an index left behind on an object without a
  // texture is not mistaken for a texture.
  static int texture_of(QBObject *o) { return o->has_texture ? o->texture_index : -1; }
};

// ---- Surface attributes ----

TEST_F(AttributeTest, SetColOnTwoTrianglesUndoesEachOwnMaterial) {
  QBObject *o = add_object("tris", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {1, 3, 2}});
  Surface *a = surface_at(o, 0), *b = surface_at(o, 1);
  // Two different starting materials, so an undo that gave both surfaces one common value would
  // fail.
  surface_set_col(a, 1);
  surface_set_col(b, 2);
  select_surfaces({a, b});
  selected_set_surface_col_index(3);
  EXPECT_EQ(edit_undo_label, "set surface material");
  EXPECT_EQ(a->col, 3);
  EXPECT_EQ(b->col, 3);
  EXPECT_TRUE(said(edit_messages, "col set on surfaces: 2"));
  UNDO();
  EXPECT_EQ(a->col, 1);
  EXPECT_EQ(b->col, 2);
  REDO();
  EXPECT_EQ(a->col, 3);
  EXPECT_EQ(b->col, 3);
}

// Runs each setter through the same round: set, check the label, check selected and unselected
// surfaces through the getter, then undo and redo. `before` is what fresh quads hold. 65535 is the
// highest material number accepted, as the next test has 65536 refused.
TEST_F(AttributeTest, EachAttributeIsSetUndoneAndRedone) {
  struct Case {
    const char *step;
    std::function<void()> run;
    std::function<int(Surface *)> get;
    int before, after;
  } cases[] = {
      {"set surface shading", [] { selected_set_surface_shading(0); }, surface_get_shading, 1, 0},
      {"set surface sides", [] { selected_set_surface_twosided(0); }, surface_get_twosided, 1, 0},
      {"set surface type", [] { selected_set_surface_type(SURFACE_CLOSED_LINE); }, surface_get_type, 0, 1},
      {"set surface material", [] { selected_set_surface_col_index(65535); }, qb_surface_get_col, 1, 65535},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.step);
    // Each case needs new objects, since the `before` values hold only for surfaces no earlier
    // case has changed.
    clear_world();
    QBObject *q = add_two_quads();
    // A twin that stays unselected. Its surfaces must keep `before`, which catches a command that
    // reaches past the selection.
    QBObject *other = add_two_quads();
    select_objects({q});
    SceneSnapshot before = take_scene_snapshot();
    c.run();
    EXPECT_EQ(edit_undo_label, c.step);
    for (listitem *l = q->geom.surfacelist; l; l = l->next) EXPECT_EQ(c.get((Surface *)l->data), c.after);
    for (listitem *l = other->geom.surfacelist; l; l = l->next) EXPECT_EQ(c.get((Surface *)l->data), c.before);
    expect_undo_redo(before, take_scene_snapshot());
  }
}

// Two kinds of refusal: a number out of range with an object selected, and a valid command with
// nothing selected. Neither may record a step or alter the scene.
TEST_F(AttributeTest, NumbersOutOfRangeAndEmptySelectionsRecordNothing) {
  QBObject *q = add_two_quads();
  // The numbers lie just outside the range where the limits are known, for instance 65536 for
  // materials. The texture count is itself the first id past the end of the table, and it is read
  // when the lambda runs.
  std::function<void()> refused[] = {
      [] { selected_set_surface_col_index(-1); },  [] { selected_set_surface_col_index(65536); },
      [] { selected_set_surface_type(3); },        [] { selected_set_surface_type(-1); },
      [] { selected_texture_set(-2); },            [] { selected_texture_set(qb_get_num_textures()); },
  };
  select_objects({q});
  SceneSnapshot before = take_scene_snapshot();
  for (auto &run : refused) {
    // Emptied before each run, so the size of 1 means exactly one message per refusal and not a
    // running total.
    edit_messages.clear();
    run();
    EXPECT_EQ(edit_messages.size(), 1u);
  }
  clear_selection();
  selected_set_surface_shading(0);
  EXPECT_TRUE(said(edit_messages, "No surfaces selected"));
  selected_texture_off();
  EXPECT_TRUE(said(edit_messages, "No objects selected"));
  EXPECT_EQ(edit_undo_label, "");
  // The first snapshot was taken with `q` selected, so the same selection is put back before the
  // two are compared.
  select_objects({q});
  EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
}

// A material change is written straight into the existing subdivided copy and leaves the dirty
// flag clear. A type change sets the flag instead, so the copy has to be built again.
TEST_F(AttributeTest, TypeRebuildsSubdividedCopiesMaterialOnlyRefreshesThem) {
  QBObject *c = add_cube();
  qb_object_set_subdivision_level(c, 1);
  QBObject *copy = qb_object_get_subdivision(c);
  // Both are assertions that stop the test: `copy` is dereferenced below, and the later flag
  // checks mean nothing unless the flag starts out clear.
  ASSERT_NE(copy, nullptr);
  ASSERT_FALSE(c->flags & OBJECT_SUBDIV_DIRTY);
  select_objects({c});
  selected_set_surface_col_index(5);
  // Reads through the pointer fetched earlier, so this also relies on the material change keeping
  // the same copy object.
  for (listitem *l = copy->geom.surfacelist; l; l = l->next) EXPECT_EQ(((Surface *)l->data)->col, 5);
  EXPECT_FALSE(c->flags & OBJECT_SUBDIV_DIRTY);
  // Undone with another selection: the copies still follow.
  clear_selection();
  UNDO();
  for (listitem *l = copy->geom.surfacelist; l; l = l->next) EXPECT_EQ(((Surface *)l->data)->col, 1);
  select_objects({c});
  selected_set_surface_type(SURFACE_LINE);
  EXPECT_TRUE(c->flags & OBJECT_SUBDIV_DIRTY);
}

// ---- Textures ----

TEST_F(AttributeTest, SetTextureUndoGivesEachObjectItsOwnTexture) {
  textures(3);
  build_scene();
  object_texture_set(quads, 1);
  object_texture_set(cube_a, 2);
  select_objects({quads, cube_a});
  SceneSnapshot before = take_scene_snapshot();
  selected_texture_set(0);
  EXPECT_EQ(edit_undo_label, "set texture");
  EXPECT_EQ(texture_of(quads), 0);
  EXPECT_EQ(texture_of(cube_a), 0);
  expect_undo_redo(before, take_scene_snapshot());
  // This undo works on the same step again, so the helper above must have left it redone.
  UNDO();
  EXPECT_EQ(texture_of(quads), 1);
  EXPECT_EQ(texture_of(cube_a), 2);
}

// Only the group is selected, yet the textures sit on the cubes in it. The command has to go down
// to each of them and remember the old texture of each separately.
TEST_F(AttributeTest, NoTextureOnAGroupClearsEveryLeafAndUndoRestoresEach) {
  textures(3);
  build_scene();
  object_texture_set(cube_a, 1);
  object_texture_set(cube_b, 2);
  select_objects({group}, SELECT_MODE_GROUP);
  selected_texture_off();
  EXPECT_EQ(edit_undo_label, "clear texture");
  EXPECT_EQ(texture_of(cube_a), -1);
  EXPECT_EQ(texture_of(cube_b), -1);
  UNDO();
  EXPECT_EQ(texture_of(cube_a), 1);
  EXPECT_EQ(texture_of(cube_b), 2);
}

// One selected surface is enough to change the texture of the whole object, because textures
// belong to objects and not to surfaces.
TEST_F(AttributeTest, TextureCommandsInSurfaceModeReachTheObjectsOfTheSelection) {
  textures(2);
  QBObject *q = add_two_quads();
  select_surfaces({surface_at(q, 0)});
  selected_texture_set(1);
  EXPECT_EQ(texture_of(q), 1);
}

TEST_F(AttributeTest, TextureFoundByNameIsOneStepAndAMissingOneNone) {
  textures(2);
  QBObject *q = add_two_quads();
  object_texture_set(q, 0);
  char model[] = "/nonexistent/model.qb", name[] = "missing.png";
  // A return of 1 goes with a file that was not found. The object keeps texture 0 and no label is
  // recorded.
  EXPECT_EQ(command_search_and_set_texture_undoable(q, model, name), 1);
  EXPECT_EQ(texture_of(q), 0);
  EXPECT_EQ(edit_undo_label, "");

  // The step as the command records it once the texture is set.
  std::vector<ObjectTextureState> states = object_texture_states(q);
  // The states must be taken before this line. Taken after it, they would hold texture 1 and the
  // undo would have nothing to go back to.
  object_texture_set(q, 1);
  add_undoable("set texture", new UndoableObjectTextureSet(q, states));
  UNDO();
  EXPECT_EQ(texture_of(q), 0);
  REDO();
  EXPECT_EQ(texture_of(q), 1);
}

// Repeats and offsets report an empty selection on standard output, not through `edit_messages`,
// which is why the output is captured here.
TEST_F(AttributeTest, OffsetsAndRepeatsNeedSelectedObjects) {
  build_scene();
  testing::internal::CaptureStdout();
  selected_set_texture_repeats(2, 3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "No objects selected\n");
  // The repeat is still 1 after the refused call, so the message is not just printed beside a
  // change.
  EXPECT_EQ(cube_a->texture_repeat[0], 1);
  select_objects({group}, SELECT_MODE_GROUP);
  selected_set_texture_repeats(2, 3);
  // 0.5 and 0.25 are exact in binary floating point, so the comparisons below can ask for
  // equality.
  selected_set_texture_offsets(0.5f, 0.25f);
  for (QBObject *o : {cube_a, cube_b}) {
    EXPECT_EQ(o->texture_repeat[0], 2);
    EXPECT_EQ(o->texture_repeat[1], 3);
    EXPECT_EQ(o->texture_offset[0], 0.5f);
    EXPECT_EQ(o->texture_offset[1], 0.25f);
  }
  // The quads are outside the selected group and must keep their repeat of 1.
  EXPECT_EQ(quads->texture_repeat[0], 1);
}

// The message depends on the object: a textured one is reported with its texture name, an
// untextured one with its vertex and surface counts.
TEST_F(AttributeTest, PickingATexturedObjectNamesItsTexture) {
  textures(2);
  build_scene();
  object_texture_set(quads, 1);
  select_mode_raw_and_clear(SELECT_MODE_OBJECT);
  // Cleared after the mode change, because the final comparison covers the whole message list and
  // must hold only what the picks produce.
  edit_messages.clear();
  for (QBObject *o : {quads, cube_a}) {
    listitem *items = nullptr;
    // Each pick hands over a list of one object. The list is only a carrier and is freed at once,
    // while the object lives on in the scene.
    list_add_item(&items, o);
    selection_alter(items, 0, 0);
    list_free(&items);
  }
  // (each replacing pick clears first: "nothing selected" in between)
  edit_messages.erase(std::remove(edit_messages.begin(), edit_messages.end(), "nothing selected"), edit_messages.end());
  // The name is looked up by id, so the expected text follows whatever the table holds at position
  // 1.
  std::string texture = texture_id_to_name(1);
  EXPECT_EQ(edit_messages, (std::vector<std::string>{"Object 'quads' has texture '" + texture + "'",
                                                     "Object 'a' selected (Vertices 8, Surfaces 6)"}));
}

}  // namespace
