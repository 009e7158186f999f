// The frames of the views: background, label, projection and the camera,
// with the four jittered passes of the anti-aliased 3D view. The scene pass
// (objects, selection, grids, lights, cursor) is drawn where each frame says.
#include <GL/gl.h>

#include "quib/pref_values.h"
#include "quib/view.h"
#include "quib/winglue.h"

// Pixel offsets of the four anti-aliasing passes.
static const float kJitter[4][2] = {
    {-0.208147f, 0.353730f}, {0.203849f, -0.353780f}, {-0.292626f, -0.149945f},
    {0.296924f, 0.149994f}};

static void draw_label(QBViewWin *view) {
  view->prepare_opengl_mouse();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  if (prefs_show_window_labels2) draw_window_label(view);
}

// What the 3D frame draws after its projection is set: the camera, then the
// scene in its frame.
static void body_3d(QBViewWin *view) {
  if (view->camera->is_walk_vehicle()) glDisable(GL_NORMALIZE);
  else glEnable(GL_NORMALIZE);
  view->opengl_set_view_position();
  if (view_render_mode != GL_SELECT) view->read_opengl_state();
  // Scene pass of the 3D view goes here (objects, selection box, axes,
  // grid, 3D cursor), in the camera's modelview.
}

void render_3d(QBViewWin *view) {
  view->draw_to_back();
  if (view_render_mode != GL_SELECT) view->clear();
  if (view->showeditable && view_render_mode != GL_SELECT) draw_label(view);
  glEnable(GL_DEPTH_TEST);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (!view->antialias || view_render_mode == GL_SELECT) {
    view->opengl_set_view_projection();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    body_3d(view);
    return;
  }
  int w, h;
  QBViewWin::opengl_get_viewport_size(&w, &h);
  const double aspect = h > 0 ? (double)w / (double)h : 1.0;
  glClear(GL_ACCUM_BUFFER_BIT);
  for (const auto &offset : kJitter) {
    view->clear();
    jittered_perspective(view->camera->fov, aspect, prefs_ogl_near, prefs_ogl_far, offset[0],
                         offset[1], 0, 0, 1.0);
    body_3d(view);
    glAccum(GL_ACCUM, 0.25f);
  }
  glAccum(GL_RETURN, 1.0f);
}

void render_orth(QBViewWin *view) {
  view->draw_to_back();
  glDisable(GL_LIGHTING);
  set_col(1);
  if (view_render_mode != GL_SELECT) {
    view->clear();
    view->prepare_opengl_mouse();
    // Background image, grid and axis guide of an editable view go here.
    glDisable(GL_DEPTH_TEST);
    if (view->showeditable && prefs_show_window_labels2) draw_window_label(view);
  }
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  view->opengl_set_view_projection();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  view->opengl_set_view_position();
  if (view_render_mode != GL_SELECT) view->read_opengl_state();
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_COLOR_MATERIAL);
  glEnable(GL_NORMALIZE);
  // Scene pass of the orthographic view goes here (3D cursor, lights,
  // objects, selection box), in the view's modelview.
}
