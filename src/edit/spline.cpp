// Smoothing surface outlines with a uniform quadratic B-spline: the
// whole-world step "spline".
//
// The segment of three control points A, B, C gives `steps` points at
// u = i / steps; the weights are worked out on a scale of 1024 as the
// program has always done, so that results stay as they were.
#include "quib/spline.h"

#include <vector>

#include "model/feedback.h"
#include "quib/messages.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/pref_values.h"
#include "quib/selection.h"
#include "quib/undo_steps.h"

namespace {

void segment(const Point3 &a, const Point3 &b, const Point3 &c, int steps, std::vector<Point3> &out) {
  for (int i = 0; i < steps; i++) {
    float t = 1024.0f / (float)steps * (float)i;
    float wa = (t - 1024) * (t - 1024) / 2048;
    float wb = 768 - (t - 512) * (t - 512) / 1024;
    float wc = t * t / 2048;
    const float scale = 1.0f / 1024.0f;
    out.push_back(Point3{(wa * a.x + wb * b.x + wc * c.x) * scale, (wa * a.y + wb * b.y + wc * c.y) * scale,
                         (wa * a.z + wb * b.z + wc * c.z) * scale});
  }
}

}  // namespace

long surface_spline_corner_count(int type, int n, int steps) {
  if (n < 2) return n;
  if (type == SURFACE_LINE) return 2 + (long)steps * (n - 2);
  return (long)steps * n;
}

int surface_spline_steps(Surface *s, int steps) {
  if (!s || s->numvert < 2 || steps < 1 || !s->owner) return 0;
  if (surface_spline_corner_count(s->type, s->numvert, steps) > QB_SURFACE_MAX_CORNERS) return 0;
  QBObject *o = s->owner;
  std::vector<Point3> p;
  for (listitem *c = s->svlist; c; c = c->next) {
    Vertex *v = static_cast<SVertex *>(c->data)->vertex;
    p.push_back(Point3{v->x, v->y, v->z});
  }
  const size_t n = p.size();
  std::vector<Point3> out;
  if (s->type == SURFACE_LINE) {
    out.push_back(p[0]);
    for (size_t i = 0; i + 2 < n; i++) segment(p[i], p[i + 1], p[i + 2], steps, out);
    out.push_back(p[n - 1]);
  } else {
    segment(p[n - 1], p[0], p[1], steps, out);
    for (size_t i = 0; i + 2 < n; i++) segment(p[i], p[i + 1], p[i + 2], steps, out);
    segment(p[n - 2], p[n - 1], p[0], steps, out);
  }
  object_delete_surface_points(o, s);
  qb_svlist_free(&s->svlist);
  s->numvert = 0;
  for (const Point3 &q : out) {
    Point3 at = q;
    surface_add_vertex(s, object_add_new_vertex(o, &at), 0, 0);
  }
  s->flags |= SURFACE_NORMAL_DIRTY;
  o->flags |= OBJECT_CHANGED | OBJECT_EDGES_DIRTY | OBJECT_SUBDIV_DIRTY;
  qb_object_dirty_all_normals(o);
  return 1;
}

int surface_spline(Surface *surface, QBObject *) { return surface_spline_steps(surface, prefs_spline_steps); }

void spline_selected(void) {
  const int steps = prefs_spline_steps;
  if (steps < 1) {
    model_dialog("spline: the setting 'spline steps' must be 1 or more");
    return;
  }
  listitem *whole = qb_selection_get_whole_surfaces_all();
  if (!whole) {
    model_message("spline: no whole surfaces selected");
    return;
  }
  list_free(&whole);
  if (!add_undoable_all("spline")) return;
  whole = qb_selection_get_whole_surfaces_all();
  int total = list_count(whole);
  model_message("splining %d surfaces...", total);
  int done = 0, splined = 0, too_big = 0;
  for (listitem *l = whole; l; l = l->next) {
    Surface *s = static_cast<Surface *>(l->data);
    if (s->numvert >= 2 && surface_spline_corner_count(s->type, s->numvert, steps) > QB_SURFACE_MAX_CORNERS)
      too_big++;
    else
      splined += surface_spline_steps(s, steps);
    set_progress_bar_tick(total, ++done);
  }
  clear_selection();
  qb_selection_select_by_surfaces(whole);
  list_free(&whole);
  selected_calc_normals();
  set_progress_bar(0);
  model_feedback.redraw_all();
  model_feedback.status();
  model_message("surfaces splined: %d", splined);
  if (too_big)
    model_dialog("spline: %d surfaces were left as they are: their spline would have more than %d corners", too_big,
                 QB_SURFACE_MAX_CORNERS);
}
