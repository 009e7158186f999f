// Keys in the views, as a table of (view, key, modifiers) and what they do,
// on a stand-in view that records what it was asked.
#include <gtest/gtest.h>

#include <X11/X.h>

#include <string>

#include "edit_fixtures.h"
#include "quib/camera.h"
#include "quib/draw_mode.h"
#include "quib/entity.h"
#include "quib/pref_values.h"
#include "view/mouse_state.h"
#include "view/view_keys.h"

namespace {

// Appends each request to log, ended by a semicolon, so that a test can compare both what was
// asked and in which order. The background position and scale are handed out by reference, so the
// key handlers write straight into bx, by and bscale and leave no log entry but the redraw.
class FakeView : public KeyView {
 public:
  bool three_d = false;
  QBCamera *cam = nullptr;
  std::string log;
  int bx = 0, by = 0;
  float bscale = 1;

  int id() override { return 7; }
  int is_3d() override { return three_d; }
  QBCamera *camera() override { return cam; }
  void move_view(float dx, float dy) override { log += "move " + num(dx) + " " + num(dy) + ";"; }
  void scale_view(float f) override { log += "scale " + num(f) + ";"; }
  void scale_view2(float f) override { log += "scale2 " + num(f) + ";"; }
  void fit_selected() override { log += "fit;"; }
  int &background_x() override { return bx; }
  int &background_y() override { return by; }
  float &background_scale() override { return bscale; }
  void redraw() override { log += "redraw;"; }

  // %g drops trailing zeros, so the tables can say "20" and "1.1".
  static std::string num(float f) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", f);
    return text;
  }
};

class ViewKeysTest : public EditTest {
 protected:
  FakeView view;
  void SetUp() override {
    EditTest::SetUp();
    view.cam = (QBCamera *)qb_new_entity("camera");
    // The eye distance is a global that the comma key changes, so each test starts from the same
    // value.
    anaglyph_stereo_eyedist = 0.005f;
  }
  void TearDown() override {
    delete view.cam;
    // Keys are refused while a button is held, so a button left down by one test would make the
    // next one fail.
    mouse_state.held_button = 0;
    EditTest::TearDown();
  }
};

TEST_F(ViewKeysTest, KeyNamesInAnOrthographicView) {
  // taken is the return value and log what the view was asked to do. The two are independent: a
  // key can be taken and do nothing, as "equal" without Control. A single character with Shift or
  // Control is not taken at all.
  struct Case {
    const char *key;
    int state;
    int taken;
    const char *log;
  } cases[] = {
      {"Left", 0, 1, "move 20 0;"},
      {"Left", ControlMask, 1, "move 20 0;"},  // Control does not change Left
      {"Right", ShiftMask, 1, "move -50 0;"},
      {"Up", 0, 1, "move 0 20;"},
      {"Down", ControlMask, 1, "scale2 1.1;"},
      {"Up", ControlMask | ShiftMask, 1, "scale 1.5;"},
      {"Up", ControlMask | Mod1Mask, 1, "scale 1.1;"},  // Control before Alt
      {"Left", Mod1Mask, 1, "redraw;"},
      {"equal", 0, 1, ""},
      {"equal", ControlMask, 1, "scale 1.1;"},
      {"plus", ControlMask, 1, "scale 1.1;"},
      {"minus", ControlMask, 1, "scale2 1.1;"},
      {"comma", 0, 1, ""},  // taken (a key name) but meaning nothing here
      {"E", 0, 1, ""},
      {"E", ShiftMask, 0, ""},
      {"e", ControlMask, 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.key) + " state " + std::to_string(c.state));
    // Without this a case would also see the requests of the cases before it.
    view.log.clear();
    EXPECT_EQ(handle_key_press_view(view, c.key, c.state), c.taken);
    EXPECT_EQ(view.log, c.log);
  }
  // The inner handler does not know "comma" in this view; it is handle_key_press_view that takes
  // it all the same.
  EXPECT_EQ(handle_special_key_press(view, "comma", 0), 0);
  EXPECT_EQ(handle_special_key_press(view, "equal", 0), 1);
}

TEST_F(ViewKeysTest, BackgroundImageByAlt) {
  handle_special_key_press(view, "Left", Mod1Mask);
  handle_special_key_press(view, "Up", Mod1Mask);
  // One press moves the image by one: Left adds to x and Up subtracts from y.
  EXPECT_EQ(view.bx, 1);
  EXPECT_EQ(view.by, -1);
  handle_special_key_press(view, "Up", Mod1Mask | ShiftMask);
  EXPECT_FLOAT_EQ(view.bscale, 1.01f);
  handle_special_key_press(view, "Down", Mod1Mask | ShiftMask);
  EXPECT_FLOAT_EQ(view.bscale, 1);
}

TEST_F(ViewKeysTest, ThreeDCameraAndEyeDistance) {
  view.three_d = true;
  EXPECT_EQ(handle_key_press_view(view, "Up", 0), 1);
  // The camera starts at 20 degrees about x and 0 about y, and each arrow turns it by 10. In a 3D
  // view the keys change the camera itself.
  EXPECT_FLOAT_EQ(view.cam->rotation.x, 20 - 10);  // spin mode, default 10 degrees
  handle_key_press_view(view, "Left", 0);
  EXPECT_FLOAT_EQ(view.cam->rotation.y, -10);
  handle_key_press_view(view, "Up", ControlMask);
  EXPECT_FLOAT_EQ(view.cam->scale, 1.1f);
  testing::internal::CaptureStdout();
  EXPECT_EQ(handle_key_press_view(view, "comma", 0), 1);
  // In a 3D view the comma has a meaning: it takes 0.001 off the eye distance, from 0.005 to
  // 0.004, and prints the new value.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "anaglyph_stereo_eyedist 0.004000\n");
  EXPECT_NEAR(anaglyph_stereo_eyedist, 0.004f, 1e-7);
  EXPECT_EQ(handle_3d_key_press(view, "Home", 0, 0, 0), 0);

  // Walk mode: Up steps forward by the camera's distance, with Shift five.
  view.cam->walk_vehicle = 1;
  // A copy, since the key press below changes the camera's own location. Forward is towards
  // smaller z.
  const Point3 eye = view.cam->location;
  handle_key_press_view(view, "Up", ShiftMask);
  EXPECT_NEAR(view.cam->location.z, eye.z - 5 * view.cam->move_dist, 1e-5);
}

TEST_F(ViewKeysTest, SingleKeysSwitchToolsModesAndDisplay) {
  EXPECT_EQ(handle_key_press_view(view, "e", 0), 1);
  EXPECT_EQ(draw_mode, DRAW_MODE_EXTRUDE);
  EXPECT_TRUE(said(edit_messages, "drag selection in orth window to extrude"));
  handle_key_press_view(view, "m", 0);
  EXPECT_EQ(draw_mode, DRAW_MODE_MOVE);
  handle_key_press_view(view, "v", 0);
  EXPECT_EQ(qb_get_select_mode(), SELECT_MODE_VERTEX);
  handle_key_press_view(view, "f", 0);
  EXPECT_EQ(view.log, "fit;");

  const int filled = prefs_filled_orth;
  handle_key_press_view(view, "w", 0);
  // The key flips the preference for orthographic views between 0 and 1. The second press below
  // puts the global back for the tests that follow.
  EXPECT_EQ(prefs_filled_orth, !filled);
  EXPECT_TRUE(said(edit_messages, prefs_filled_orth ? "filled view" : "wireframe view"));
  handle_key_press_view(view, "w", 0);
  EXPECT_EQ(prefs_filled_orth, filled);
  view.three_d = true;
  // The 3D preference has the opposite sense: here nonzero means wireframe, while
  // prefs_filled_orth nonzero means filled. Hence the swapped messages.
  const int mode3d = prefs_view3dmode;
  edit_messages.clear();
  handle_key_press_view(view, "w", 0);
  EXPECT_EQ(prefs_view3dmode, !mode3d);
  EXPECT_TRUE(said(edit_messages, prefs_view3dmode ? "wireframe view" : "filled view"));
  handle_key_press_view(view, "w", 0);

  // The handler itself reports that it has no use for the key, yet the caller below takes it.
  EXPECT_EQ(handle_key_any_viewtype(view, 'Z'), 0);
  EXPECT_EQ(handle_key_press_view(view, "z", 0), 1);  // any single character is taken
}

TEST_F(ViewKeysTest, RefusedWhileAButtonIsHeldOrForAnUnknownView) {
  mouse_state.held_button = 1;
  EXPECT_EQ(handle_key_press_view(view, "e", 0), 0);
  EXPECT_EQ(handle_key_press_view(view, "Left", 0), 0);
  EXPECT_EQ(view.log, "");
  // Released first, so that the next two calls are refused for the unknown view and not for the
  // button.
  mouse_state.held_button = 0;
  EXPECT_EQ(handle_key_press(42, "e", 0), 0);
  EXPECT_EQ(handle_key_press_win(".no.such.view", "e", 0), 0);
}

TEST_F(ViewKeysTest, EscapeClearsAndPlusMovesAlongTheNormals) {
  // The quad lies in the plane z = 0, so a move along its normal shows up in z alone.
  QBObject *o = add_object("quad", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
  select_surfaces({(Surface *)o->geom.surfacelist->data});
  EXPECT_EQ(handle_key_press_view(view, "plus", 0), 1);
  EXPECT_EQ(edit_undo_label, "move selection");
  EXPECT_NEAR(((Vertex *)o->geom.vertexlist->data)->z, (float)prefs_move_normal_distance, 1e-6);
  // The Escape character itself, not a key name.
  EXPECT_EQ(handle_key_press_view(view, "\x1b", 0), 1);
  EXPECT_EQ(selection_get_num_surfaces(), 0);
  edit_messages.clear();
  // With the selection gone there is nothing to move, so the key only gives a message.
  handle_key_press_view(view, "minus", 0);
  EXPECT_TRUE(said(edit_messages, "move along normals: no whole surfaces selected"));
}

}  // namespace
