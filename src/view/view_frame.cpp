// The frames of the views: background, guides, lights, the scene and the
// selection feedback in a fixed order, with the four jittered passes of the
// anti-aliased 3D view.
#include <GL/gl.h>

#include "quib/draw_object.h"
#include "quib/gl_texture.h"
#include "quib/overlay.h"
#include "quib/picking.h"
#include "quib/pref_values.h"
#include "quib/render.h"
#include "quib/scene_lights.h"
#include "quib/selection.h"
#include "view/selection_box.h"
#include "quib/view.h"
#include "quib/winglue.h"

// Pixel offsets of the four anti-aliasing passes.
static const float kJitter[4][2] = {
    {-0.208147f, 0.353730f}, {0.203849f, -0.353780f}, {-0.292626f, -0.149945f},
    {0.296924f, 0.149994f}};

// True for both kinds of selection pass, by names and by colour codes; selecting_names singles out
// the first kind.
static bool selecting() { return view_render_mode == GL_SELECT; }

// A transparent pick: GL_SELECT render mode with names, no colour codes.
static bool selecting_names() { return selecting() && !render_colour_picking; }

// Must run after the projection matrix is reset and before the view's projection is multiplied in.
// OpenGL multiplies on the right, so only in this order does the pick region restrict the already
// projected image.
static void pick_matrix() {
  if (!selecting_names()) return;
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  do_pick_projection_matrix(viewport);
}

static bool box_shown(QBViewWin *view) { return view->showeditable && qb_get_selection()->valid; }

static void draw_label(QBViewWin *view) {
  view->prepare_opengl_mouse();
  // The label is flat decoration, so neither depth nor lighting may affect it.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  if (prefs_show_window_labels2) draw_window_label(view);
}

// What the 3D frame draws after its projection is set.
static void body_3d(QBViewWin *view) {
  // Reset for each pass, which means four times in an anti-aliased frame, because body_3d runs
  // once per jitter offset.
  render_material_cache = -1;
  render_orthographic = 0;
  render_clear_lights();
  const int filled = prefs_view3dmode == 0;
  const bool walking = view->camera->is_walk_vehicle() != 0;
  // GL_NORMALIZE brings normals back to unit length after the modelview transform, which matters
  // when that transform contains a scale. It is off for the walking camera.
  if (walking) glDisable(GL_NORMALIZE);
  else glEnable(GL_NORMALIZE);
  // OpenGL transforms a light's position by the modelview matrix current when the light is set.
  // Before the view position is applied the headlight is placed relative to the eye; the walking
  // camera sets it afterwards, relative to the scene.
  if (!selecting() && !walking) render_headlight_3d(view);
  view->opengl_set_view_position();
  if (!selecting()) {
    if (walking) render_headlight_3d(view);
    render_scene_lights();
    // Read once projection and view position are both in place. Selection passes skip it, because
    // their projection may contain the pick matrix.
    view->read_opengl_state();
  }
  if (selecting_names()) pick_enter_selection_mode();
  render_scene(view, filled);
  // A selection pass ends with the scene itself, so the box, axes, grid and cursor below are not
  // drawn in it.
  if (selecting() || !view->showeditable) return;
  QBSelection *selection = qb_get_selection();
  if (box_shown(view)) {
    if (!render_drag_preview) {
      draw_selection_box_full(view, &selection->max, &selection->min);
      gl_set_lighting(1);
    } else {
      gl_set_lighting(0);
      draw_selection_box_outline(view, &selection->max, &selection->min);
    }
  }
  gl_set_lighting(0);
  if (prefs_show_axis) draw_3d_axes();
  if (prefs_grid3d_show) draw_3d_grid();
  draw_3d_cursor(view);
}

void render_3d(QBViewWin *view) {
  if (!render_colour_picking) view->draw_to_back();
  if (!selecting()) view->clear();
  if (view->showeditable && !selecting() && !render_colour_picking) draw_label(view);
  render_clear_lights();
  init_triangulation();
  glEnable(GL_DEPTH_TEST);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  pick_matrix();
  // A drag preview, a view without anti-aliasing and a selection pass all take a single pass. Four
  // averaged passes would blend colour codes into meaningless values and record named hits
  // repeatedly.
  if (render_drag_preview || !view->antialias || selecting()) {
    view->opengl_set_view_projection();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    body_3d(view);
    return;
  }
  int w, h;
  QBViewWin::opengl_get_viewport_size(&w, &h);
  // A viewport of height 0 falls back to a square aspect instead of dividing by zero.
  const double aspect = h > 0 ? (double)w / (double)h : 1.0;
  glClear(GL_ACCUM_BUFFER_BIT);
  for (const auto &offset : kJitter) {
    view->clear();
    jittered_perspective(view->camera->fov, aspect, prefs_ogl_near, prefs_ogl_far, offset[0],
                         offset[1], 0, 0, 1.0);
    body_3d(view);
    // Each pass adds a quarter of its image: 4 x 0.25 = 1, so returning the sum with factor 1.0
    // keeps full brightness. The weight has to change with the number of entries in kJitter.
    glAccum(GL_ACCUM, 0.25f);
  }
  glAccum(GL_RETURN, 1.0f);
}

void render_orth(QBViewWin *view) {
  init_triangulation();
  render_material_cache = -1;
  if (!render_colour_picking) view->draw_to_back();
  gl_set_lighting(0);
  set_col(1);
  if (!selecting()) {
    view->clear();
    view->prepare_opengl_mouse();
    if (view->showeditable) draw_background_image(view);
    // With the depth test off OpenGL does not write depth either, so the grid, axis guide and
    // label cannot hide the scene drawn after them.
    glDisable(GL_DEPTH_TEST);
    if (view->showeditable) {
      view->draw_orth_grid();
      view->draw_axis_guide();
      if (prefs_show_window_labels2) draw_window_label(view);
    }
  }
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  pick_matrix();
  view->opengl_set_view_projection();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  if (prefs_filled_orth && !selecting()) {
    render_clear_lights();
    gl_set_lighting(1);
    // Set before the view position, so the headlight is placed relative to the eye. The scene
    // lights follow after that position is applied, so they are placed within the scene.
    if (prefs_orth_headlight) render_headlight_orth(view);
  }
  view->opengl_set_view_position();
  if (!selecting()) view->read_opengl_state();
  render_orthographic = 1;
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_COLOR_MATERIAL);
  glEnable(GL_NORMALIZE);
  if (!selecting() && view->showeditable) draw_3d_cursor(view);
  const int filled = prefs_filled_orth;
  if (filled && !selecting()) render_scene_lights();
  else gl_set_lighting(0);
  if (selecting_names()) pick_enter_selection_mode();
  render_scene(view, filled);
  glDisable(GL_DEPTH_TEST);
  gl_set_lighting(0);
  QBSelection *selection = qb_get_selection();
  // Drawn while the scene's projection and position are still loaded, since the projection matrix
  // is reset just below.
  if (!selecting() && render_drag_preview && selection->valid) {
    set_col(5);
    draw_selection_box_outline(view, &selection->max, &selection->min);
  }
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  view->prepare_opengl_mouse();
  if (!selecting() && !render_drag_preview && box_shown(view)) {
    // The projection was replaced above, so the view's matrices must be loaded again before the
    // box can be drawn in model coordinates.
    view->opengl_set_projection_and_position();
    glLineWidth((float)prefs_bb_line_width);
    set_col(6);
    draw_selection_box_full(view, &selection->max, &selection->min);
    // Line width is global OpenGL state; without this reset later lines would take on the box's
    // width.
    glLineWidth(1);
  }
}
