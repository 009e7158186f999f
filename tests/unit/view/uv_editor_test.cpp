// The texture-coordinate editor's state and commands, without its window.
#include <gtest/gtest.h>

#include <cmath>

#include "edit_fixtures.h"
#include "quib/command.h"
#include "quib/undo.h"
#include "view/uv/uv_commands.h"
#include "view/uv/uv_edit_model.h"

namespace {

// Gives each test a fresh strip and a model that the uv_ commands reach through the global
// uv_edit_model. A test opens the model with open_on_strip, runs commands, and reads the model's
// box, the corners or the command result.
class UVEditorTest : public EditTest {
 protected:
  UVEditModel model;
  QBObject *quads = nullptr;  // two quads side by side, coordinates 0..1 by 0..0.5

  void SetUp() override {
    EditTest::SetUp();
    quads = add_object("strip", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {0, 1, 0}},
                       {{0, 1, 4, 5}, {1, 2, 3, 4}});
    // u is x / 2 and v is y / 2, so the quads meet at u = 0.5 and the whole strip is centred on
    // (0.5, 0.25). The expected numbers in the tests start from this.
    set_uvs({0, 0.5f, 1, 1, 0.5f, 0}, {0, 0, 0, 0.5f, 0.5f, 0.5f});
    uv_edit_model = &model;
  }
  void TearDown() override {
    // The model is a member of the fixture and dies with it, so the global must not keep pointing
    // at it.
    uv_edit_model = nullptr;
    EditTest::TearDown();
  }
  // Coordinates by vertex index, the same at every corner of the vertex.
  void set_uvs(std::vector<float> u, std::vector<float> v) {
    std::vector<Vertex *> verts;
    for (listitem *l = quads->geom.vertexlist; l; l = l->next) verts.push_back((Vertex *)l->data);
    for (listitem *s = quads->geom.surfacelist; s; s = s->next)
      for (listitem *c = ((Surface *)s->data)->svlist; c; c = c->next) {
        SVertex *sv = (SVertex *)c->data;
        // A corner knows its vertex but not the vertex's index, so the index is found by its place
        // in the object's list. u and v need one entry for each vertex.
        size_t i = (size_t)(std::find(verts.begin(), verts.end(), sv->vertex) - verts.begin());
        sv->u = u[i];
        sv->v = v[i];
      }
  }
  Surface *surface(int i) { return (Surface *)list_get_item(quads->geom.surfacelist, i); }
  // Opens on the strip as the current object with no whole surface
  // selected (the mode changed under it without converting).
  void open_on_strip() {
    select_objects({quads});
    selection_changed("test");
    // The raw switch leaves the object selected, but in vertex mode it no longer counts as whole
    // surfaces. The two asserts below hold this starting point, without which rebuild would not
    // take the current object path.
    selection_set_mode_raw(SELECT_MODE_VERTEX);
    ASSERT_EQ(get_current_object(), quads);
    listitem *whole = qb_selection_get_whole_surfaces_all();
    ASSERT_EQ(whole, nullptr);
    model.rebuild();
  }
  // A command that set no result gives null, which is read here as an empty string.
  static std::string result() {
    const char *r = command_result_get();
    return r ? r : "";
  }
};

TEST_F(UVEditorTest, WithNothingSelectedTheCurrentObjectIsEditedWhole) {
  open_on_strip();
  EXPECT_EQ(model.object, quads);
  EXPECT_EQ(model.edited.size(), 2u);
  EXPECT_EQ(model.selected_surfaces.size(), 2u);  // everything selected
  EXPECT_EQ(model.info_label(), "Editing 2 surfaces of object: 'strip', Surfaces selected in TCE: 2");
  EXPECT_TRUE(model.box.valid);
  EXPECT_EQ(model.box.max_u, 1);

  // A selected surface takes precedence over the current object: only the second quad is edited,
  // and its u starts at 0.5.
  select_surfaces({surface(1)});
  model.rebuild();
  ASSERT_EQ(model.edited.size(), 1u);
  EXPECT_EQ(model.edited[0], surface(1));
  EXPECT_EQ(model.box.min_u, 0.5f);
}

TEST_F(UVEditorTest, SnapToEdgesStretchesEachAxisOntoTheSquare) {
  // u 0.2 .. 0.4 and every v 0.5: u maps onto 0 .. 1; v's extent of 0 counts
  // as 0.5, so every v goes to 0.
  set_uvs({0.2f, 0.3f, 0.4f, 0.4f, 0.3f, 0.2f}, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
  open_on_strip();
  uv_snap_to_edges(3);
  EXPECT_EQ(edit_undo_label, "size texture coords");
  for (SVertex *c : model.selection_corners()) {
    // 0.2, 0.3 and 0.4 become 0, 0.5 and 1, which is x / 2 for the vertices at x = 0, 1 and 2.
    EXPECT_NEAR(c->u, (c->vertex->x) / 2, 1e-6);
    EXPECT_EQ(c->v, 0);
  }
  UNDO();
  EXPECT_EQ(model.box.min_u, 0.2f);  // the undo refreshed the box
}

TEST_F(UVEditorTest, BoxQueriesAndCommandsWithoutSelectionOrEditor) {
  open_on_strip();
  command_result_clear();
  uv_get_bb_centre();
  EXPECT_EQ(result(), "0.5 0.25");
  // With nothing selected the box has no extent to report, so the query answers "0 0" and the
  // three commands below must not record a step.
  uv_clear_selection();
  command_result_clear();
  uv_get_bb_centre();
  EXPECT_EQ(result(), "0 0");
  int undos = undo_count;
  uv_move_relative(1, 1);
  uv_size_to(1, 1);
  uv_snap_to_side("left");
  EXPECT_EQ(undo_count, undos);

  // Without an editor a command only says so, while a query still leaves a result that its caller
  // can parse.
  uv_edit_model = nullptr;
  edit_messages.clear();
  uv_flip(1);
  command_result_clear();
  uv_get_bb_size();
  EXPECT_EQ(result(), "0 0");
  EXPECT_TRUE(said(edit_messages, "The texture coordinate editor is not open"));
  EXPECT_EQ(undo_count, undos);
}

TEST_F(UVEditorTest, MovesSizesAndSnapsAreUndoableSteps) {
  // The four numbers are the box after the command, starting from 0..1 by 0..0.5. Sizing and
  // rotating work about the centre (0.5, 0.25): a width of 2 gives 0.5 - 1 .. 0.5 + 1, and a
  // quarter turn swaps the half extents, so u becomes 0.5 - 0.25 .. 0.5 + 0.25. Moving to (1, 1)
  // puts the centre there.
  struct Case {
    const char *name;
    void (*run)();
    float min_u, min_v, max_u, max_v;
  } cases[] = {
      {"move texture coords", [] { uv_move_relative(0.25f, -0.5f); }, 0.25f, -0.5f, 1.25f, 0},
      {"move texture coords", [] { uv_move_to(1, 1); }, 0.5f, 0.75f, 1.5f, 1.25f},
      {"move texture coords", [] { uv_snap_to_side("top"); }, 0, 0.5f, 1, 1},
      {"size-to texture coords", [] { uv_size_to(2, 1); }, -0.5f, -0.25f, 1.5f, 0.75f},
      {"flip texture coords", [] { uv_flip(0); }, 0, 0, 1, 0.5f},
      {"rotate texture coords", [] { uv_rotate(90); }, 0.25f, -0.25f, 0.75f, 0.75f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    open_on_strip();
    SceneSnapshot before = take_scene_snapshot();
    c.run();
    EXPECT_EQ(edit_undo_label, c.name);
    EXPECT_NEAR(model.box.min_u, c.min_u, 1e-6);
    EXPECT_NEAR(model.box.min_v, c.min_v, 1e-6);
    EXPECT_NEAR(model.box.max_u, c.max_u, 1e-6);
    EXPECT_NEAR(model.box.max_v, c.max_v, 1e-6);
    SceneSnapshot after = take_scene_snapshot();
    expect_undo_redo(before, after);
    // Each case expects the strip's first coordinates, so the step is taken back before the next
    // one.
    UNDO();
  }
}

TEST_F(UVEditorTest, SizeToKeepsAnAxisWithoutExtent) {
  // Every v is the same, so the box has no height and a factor of 3 / 0 would not be finite. The
  // width is still halved.
  set_uvs({0, 0.5f, 1, 1, 0.5f, 0}, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
  open_on_strip();
  uv_size_to(0.5f, 3);
  for (SVertex *c : model.selection_corners()) {
    EXPECT_TRUE(std::isfinite(c->v));
    EXPECT_EQ(c->v, 0.5f);
  }
  EXPECT_NEAR(model.box.max_u - model.box.min_u, 0.5f, 1e-6);
}

TEST_F(UVEditorTest, ControlDragOfACornerHandleScalesBothAxesByTheMeanAboutTheCentre) {
  open_on_strip();
  // At 100 pixels for the square, a drag of 50 pixels is 0.5 in texture coordinates.
  model.tex_w = model.tex_h = 100;
  // Bottom-right handle dragged 50 pixels right and 0 down with Control:
  // doubled, u grows by 1 (factor 2), v by 0 (factor 1): both 1.5.
  model.resize(10, 50, 0, 1);
  EXPECT_EQ(edit_undo_label, "resize texture coords");
  // The half extents 0.5 and 0.25 times 1.5 give 0.75 and 0.375.
  EXPECT_NEAR(model.box.min_u, 0.5f - 0.75f, 1e-6);
  EXPECT_NEAR(model.box.max_u, 0.5f + 0.75f, 1e-6);
  EXPECT_NEAR(model.box.min_v, 0.25f - 0.375f, 1e-6);
  EXPECT_NEAR(model.box.max_v, 0.25f + 0.375f, 1e-6);
  // Without Control the left handle keeps the right side where it was.
  UNDO();
  model.resize(4, 50, 0, 0);
  // The left side moves by 50 / 100, from 0 to 0.5, with no doubling.
  EXPECT_NEAR(model.box.min_u, 0.5f, 1e-6);
  EXPECT_NEAR(model.box.max_u, 1, 1e-6);
}

TEST_F(UVEditorTest, SelectModeSwitchesCarryTheSelectionOver) {
  open_on_strip();
  model.selected_surfaces = {surface(0)};
  uv_selectmode(1);
  // Only the four corners of the selected quad, although it shares two vertices with the other
  // one: corners belong to a surface, not to a vertex.
  EXPECT_EQ(model.selected_corners.size(), 4u);
  // Corners of both surfaces: each surface once.
  model.selected_corners.push_back((SVertex *)surface(1)->svlist->data);
  // Two corners of the same quad, so that a conversion without a check for duplicates would list
  // it twice.
  model.selected_corners.push_back((SVertex *)surface(1)->svlist->next->data);
  uv_selectmode(0);
  ASSERT_EQ(model.selected_surfaces.size(), 2u);
  EXPECT_NE(model.selected_surfaces[0], model.selected_surfaces[1]);
  command_result_clear();
  uv_get_selected_surfaces();
  EXPECT_EQ(result(), "2");
}

TEST_F(UVEditorTest, SnapTogetherNeedsCornersAndMeetsAtTheirMean) {
  open_on_strip();
  edit_messages.clear();
  uv_snap_together();  // surface mode: no corners selected
  EXPECT_TRUE(said(edit_messages, "select some svs first"));
  uv_selectmode(1);
  // a lies at (0, 0) and b at (1, 0.5), so their mean is (0.5, 0.25).
  SVertex *a = (SVertex *)surface(0)->svlist->data, *b = (SVertex *)surface(1)->svlist->next->next->data;
  model.selected_corners = {a, b};
  // Assigning the vector directly leaves the box as it was, so it is computed again by hand.
  model.compute_box();
  uv_snap_together();
  EXPECT_EQ(edit_undo_label, "snap texture coords");
  EXPECT_EQ(a->u, b->u);
  EXPECT_EQ(a->v, b->v);
  EXPECT_FLOAT_EQ(a->u, 0.5f);
  EXPECT_FLOAT_EQ(a->v, 0.25f);
}

TEST_F(UVEditorTest, PickingByClickAndBand) {
  open_on_strip();
  model.tex_w = model.tex_h = 101;  // (W - 1) * u: pixel 100 is u = 1
  model.centre_x = model.centre_y = 50.5f;
  float x, y;
  model.uv_to_window(0.25f, 0.25f, &x, &y);  // inside the first quad
  // The same point given twice is a click; two different points are a band. The last two arguments
  // add to the selection or remove from it, and with both 0 the pick replaces it.
  model.pick(x, y, x, y, 0, 0);
  ASSERT_EQ(model.selected_surfaces.size(), 1u);
  EXPECT_EQ(model.selected_surfaces[0], surface(0));
  model.uv_to_window(0.75f, 0.25f, &x, &y);
  model.pick(x, y, x, y, 1, 0);  // Shift adds
  EXPECT_EQ(model.selected_surfaces.size(), 2u);
  model.pick(x, y, x, y, 0, 1);  // Shift with button 3 removes
  ASSERT_EQ(model.selected_surfaces.size(), 1u);
  EXPECT_EQ(model.selected_surfaces[0], surface(0));
  model.uv_to_window(0.25f, 0.9f, &x, &y);  // above both: a click on nothing
  model.pick(x, y, x, y, 0, 0);
  EXPECT_TRUE(model.selected_surfaces.empty());
  EXPECT_FALSE(model.box.valid);

  // A band over the right half in corner mode takes the corners there.
  uv_selectmode(1);
  float x0, y0, x1, y1;
  // The band spans u 0.6 to 1.1 and v -0.1 to 0.6. That takes in the corners at (1, 0) and (1,
  // 0.5) and leaves out those on the shared edge at u = 0.5.
  model.uv_to_window(0.6f, 0.6f, &x0, &y0);
  model.uv_to_window(1.1f, -0.1f, &x1, &y1);
  model.pick(x0, y0, x1, y1, 0, 0);
  EXPECT_EQ(model.selected_corners.size(), 2u);
  for (SVertex *c : model.selected_corners) EXPECT_EQ(c->u, 1);
}

TEST_F(UVEditorTest, UnwrapIsTwoStepsAndFillsTheSquare) {
  open_on_strip();
  uv_do_lscm();
  EXPECT_EQ(edit_undo_label, "size texture coords");
  EXPECT_NEAR(model.box.min_u, 0, 1e-6);
  EXPECT_NEAR(model.box.max_u, 1, 1e-6);
  EXPECT_NEAR(model.box.max_v, 1, 1e-6);
  // Undoing the sizing uncovers the unwrap as a step of its own; the second undo brings back the
  // strip's height of 0.5.
  UNDO();
  EXPECT_EQ(edit_undo_label, "LSCM unwrap");
  UNDO();
  EXPECT_EQ(model.box.max_v, 0.5f);
}

TEST_F(UVEditorTest, UndoDropsSurfacesThatLeftTheObject) {
  open_on_strip();
  uv_move_relative(0.5f, 0);
  // The pointer is kept because the surface can no longer be looked up once it is out of the list.
  // The model still holds it too, until the undo refreshes the model.
  Surface *gone = surface(1);
  object_remove_surface(quads, gone);  // as a step replacing the geometry would
  UNDO();
  ASSERT_EQ(model.edited.size(), 1u);
  EXPECT_EQ(model.edited[0], surface(0));
  EXPECT_EQ(model.selected_surfaces.size(), 1u);
  // Out of the object, the surface is the test's to free, and only now that the undo has run and
  // the model has let go of it.
  surface_free(gone);
}

TEST_F(UVEditorTest, SelectTceSurfacesInTheModel) {
  open_on_strip();
  model.selected_surfaces = {surface(1)};
  // open_on_strip left the primary mode at Vertex, so the first call is refused with a message.
  edit_messages.clear();
  uv_select_surfaces_in_primary();
  EXPECT_TRUE(said(edit_messages, "Change the primary select-mode to Surface for this to work"));
  select_mode_raw_and_clear(SELECT_MODE_SURFACE);
  model.selected_surfaces = {surface(1)};
  uv_select_surfaces_in_primary();
  EXPECT_EQ(edit_undo_label, "Select TCE surfaces");
  EXPECT_TRUE(said(edit_messages, "1 surfaces selected"));
  EXPECT_EQ(selection_get_num_surfaces(), 1);
}

}  // namespace
