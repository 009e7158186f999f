// Fitting the views to the whole scene or to the selection.
#include <cstdio>

#include "quib/messages.h"
#include "quib/object.h"
#include "quib/pref_values.h"
#include "quib/selection.h"
#include "quib/view.h"
#include "view/view_commands.h"
#include "view/view_mapping.h"

// Just below the largest finite float. Starting the maximum at -kFar and the minimum at +kFar lets
// the first point replace both, whatever its coordinates.
static constexpr float kFar = 3.4028e38f;

// The bound of the whole scene; returns the number of points it covers.
static int world_bound(Point3 *max, Point3 *min) {
  *max = Point3{-kFar, -kFar, -kFar};
  *min = Point3{kFar, kFar, kFar};
  // Without a world the count is 0 and the box stays inside out, with its maximum below its
  // minimum. Callers must therefore check the count before they use the box.
  QBWorld *world = qb_get_world();
  return world ? find_object_bound(world, max, min) : 0;
}

// Works on a copy of the mapping, so the view itself does not change. An object 100 units across
// at scale 2 covers 200 pixels; in a window 400 pixels wide the ratio across is 2.
float QBViewWin::fit_scale_factor(const Point3 *size) {
  int w, h;
  get_size(&w, &h);
  ViewMapping m{projection, scale, centre_x, centre_y, pan};
  return view_mapping_fit_ratio(m, w, h, *size);
}

void QBCamera::view_all(float f) {
  Point3 max, min;
  // At least two points are needed, since a single point has no extent to fit. With fewer, the
  // camera stays where it is.
  if (world_bound(&max, &min) > 1) view_box(&max, &min, f);
}

void QBCamera::view_selection(float f) {
  Point3 max, min;
  // The selection call takes the minimum first and view_box takes the maximum first, so the order
  // of the arguments differs on purpose.
  if (qb_selection_get_bounding_box(&min, &max)) view_box(&max, &min, f);
}

// Uses the size stored in the view. A height of 0 gives 1 instead of a division by zero; 800 by
// 600 gives about 1.33.
static float stored_aspect(const QBViewWin *v) {
  return v->height ? (float)v->width / (float)v->height : 1.0f;
}

// Scale and pan of an orthographic view that show the box (see
// view_mapping_fit_box); returns the fit ratio.
static float fit_box(QBViewWin *v, const Point3 &size, const Point3 &centre) {
  int w, h;
  v->get_size(&w, &h);
  // The fit runs on a temporary mapping. Only scale and pan are copied back, as these are the only
  // fields view_mapping_fit_box changes.
  ViewMapping m{v->projection, v->scale, v->centre_x, v->centre_y, v->pan};
  float r = view_mapping_fit_box(&m, w, h, size, centre, (float)prefs_fit_view_factor);
  v->scale = m.scale;
  v->pan = m.pan;
  return r;
}

void QBViewWin::goto_point(const Point3 *point) {
  // This pan cancels the scaled point in view_mapping_point_to_xy, which puts the point on the
  // view's centre. At scale 2 the point (10, 5, 0) needs the pan (-20, -10, 0). The result holds
  // only for the current scale, so any scale change has to come first.
  pan = Point3{-(scale * point->x), -(scale * point->y), -(scale * point->z)};
}

void QBViewWin::fit_all() {
  Point3 max, min;
  // An empty or one-point scene leaves the view as it was, without a redraw.
  if (world_bound(&max, &min) < 2) return;
  if (is_3d()) {
    camera->view_all(stored_aspect(this));
  } else {
    Point3 size, centre;
    find_box_size(&max, &min, &size);
    find_box_centre(&max, &min, &centre);
    fit_box(this, size, centre);
  }
  redraw();
}

void QBViewWin::goto_selected() {
  Point3 centre;
  qb_selection_get_bounding_box_centre(&centre);
  if (is_3d()) camera->look_at(centre);
  else goto_point(&centre);
  redraw();
}

// Fits the view to the selection, drawing it afterwards when `draw` is set.
static void fit_to_selection(QBViewWin *v, bool draw) {
  Point3 min, max;
  // Checked before anything is changed, so an empty selection leaves scale, pan and camera
  // untouched.
  if (!qb_selection_get_bounding_box(&min, &max)) {
    display_message("fit selection: nothing is selected");
    return;
  }
  if (v->is_3d()) {
    v->camera->view_selection(stored_aspect(v));
    if (draw) v->redraw();
    return;
  }
  Point3 size, centre;
  qb_selection_get_bounding_box_size(&size);
  qb_selection_get_bounding_box_centre(&centre);
  // Flat in both shown axes (ratio -1): only centred.
  float r = fit_box(v, size, centre);
  if (draw) v->redraw();
  // The ratio -1 means the box had no extent to scale to, so the view was only centred and the
  // message is left out.
  if (r != -1) display_message("viewing selection");
}

void QBViewWin::fit_selected() { fit_to_selection(this, true); }

void fit_all(void) {
  Point3 max, min;
  // Stops before the list is walked when there is nothing to fit. Each view still works out the
  // scene's bound again for itself.
  if (world_bound(&max, &min) < 2) return;
  for (listitem *l = qb_views_get_list(); l; l = l->next) ((QBViewWin *)l->data)->fit_all();
}

void fit_selected_all(void) {
  for (listitem *l = qb_views_get_list(); l; l = l->next) ((QBViewWin *)l->data)->fit_selected();
}

void fit_selected_all_undrawn(void) {
  for (listitem *l = qb_views_get_list(); l; l = l->next) fit_to_selection((QBViewWin *)l->data, false);
}

void goto_selected_all(void) {
  Point3 min, max;
  // Tested once for all views, so without a selection none of them is moved or redrawn.
  if (!qb_selection_get_bounding_box(&min, &max)) return;
  for (listitem *l = qb_views_get_list(); l; l = l->next) {
    QBViewWin *v = (QBViewWin *)l->data;
    v->goto_selected();  // redraws
  }
}

// Ignores an unknown id silently, while command_view_fit_selected prints a console line for it.
void qb_view_fit_selected(int id) {
  if (QBViewWin *v = qb_winid_to_view(id)) v->fit_selected();
}

void command_view_fit_selected(int id) {
  QBViewWin *v = qb_winid_to_view(id);
  if (!v) std::printf("view_fit_selected - invalid viewid %d\n", id);
  else v->fit_selected();
}

void command_view_goto_selected(int id) {
  QBViewWin *v = qb_winid_to_view(id);
  if (!v) std::printf("view_goto_selected - invalid viewid %d\n", id);
  else v->goto_selected();
}
