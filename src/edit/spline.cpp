// Smoothing surface outlines with a uniform quadratic B-spline: the
// whole-world step "spline".
//
// The segment of three control points A, B, C gives `steps` points at
// u = i / steps; the weights are worked out on a scale of 1024 as the
// program has always done, so that results stay as they were.
#include "quib/spline.h"

#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "edit/operation.h"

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

// The points of a surface's spline (its corners are read, nothing changes).
static std::vector<Point3> spline_points(Surface *s, int steps) {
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
  return out;
}

static bool spline_fits(Surface *s, int steps) {
  return s && s->numvert >= 2 && steps >= 1 && s->owner &&
         surface_spline_corner_count(s->type, s->numvert, steps) <= QB_SURFACE_MAX_CORNERS;
}

static void mark_respline(Surface *s, QBObject *o) {
  s->flags |= SURFACE_NORMAL_DIRTY;
  o->flags |= OBJECT_CHANGED | OBJECT_EDGES_DIRTY | OBJECT_SUBDIV_DIRTY;
}

int surface_spline_steps(Surface *s, int steps) {
  if (!spline_fits(s, steps)) return 0;
  QBObject *o = s->owner;
  std::vector<Point3> out = spline_points(s, steps);
  object_delete_surface_points(o, s);
  qb_svlist_free(&s->svlist);
  s->numvert = 0;
  for (const Point3 &q : out) {
    Point3 at = q;
    surface_add_vertex(s, object_add_new_vertex(o, &at), 0, 0);
  }
  mark_respline(s, o);
  qb_object_dirty_all_normals(o);
  return 1;
}

int surface_spline(Surface *surface, QBObject *) { return surface_spline_steps(surface, prefs_spline_steps); }

namespace {

// What each object needs while its surfaces get their new corners: how many
// surfaces use each of its vertices, the tail of its vertex list (new
// vertices go at the end) and the old vertices no surface uses any more.
struct ObjectRespline {
  std::unordered_map<Vertex *, int> users;
  listitem *tail = nullptr;
  listitem *unused = nullptr;
};

ObjectRespline &respline_of(std::unordered_map<QBObject *, ObjectRespline> &all, QBObject *o) {
  auto found = all.find(o);
  if (found != all.end()) return found->second;
  ObjectRespline &r = all[o];
  std::unordered_set<Vertex *> in_surface;
  for (listitem *l = o->geom.surfacelist; l; l = l->next) {
    in_surface.clear();
    for (listitem *c = static_cast<Surface *>(l->data)->svlist; c; c = c->next) {
      Vertex *v = static_cast<SVertex *>(c->data)->vertex;
      if (in_surface.insert(v).second) r.users[v]++;
    }
  }
  r.tail = list_end(o->geom.vertexlist);
  return r;
}

// Gives the surface its new corners: its old vertices that no other surface
// uses are set aside (freed once every surface is done), the points become
// new vertices at the end of the object's list.
void respline(Surface *s, const std::vector<Point3> &points, ObjectRespline &r) {
  QBObject *o = s->owner;
  std::unordered_set<Vertex *> seen;
  for (listitem *c = s->svlist; c; c = c->next) {
    Vertex *v = static_cast<SVertex *>(c->data)->vertex;
    if (seen.insert(v).second && --r.users[v] == 0) list_add_item_head(&r.unused, v);
  }
  qb_svlist_free(&s->svlist);
  s->numvert = 0;
  for (const Point3 &q : points) {
    Vertex *v = new_vertex_set(q.x, q.y, q.z);
    r.tail = qb_object_add_vertex_fast(o, v, r.tail);
    surface_add_vertex(s, v, 0, 0);
  }
  mark_respline(s, o);
}

}  // namespace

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
  const int total = list_count(whole);
  // The new outlines are worked out first, with progress and Escape, while
  // the scene is still untouched: a cancelled spline records and changes
  // nothing.
  std::vector<std::pair<Surface *, std::vector<Point3>>> planned;
  int too_big = 0;
  {
    char status[64];
    std::snprintf(status, sizeof status, "splining %d surfaces...", total);
    EditProgress progress(nullptr, total, status);
    int done = 0;
    for (listitem *l = whole; l; l = l->next) {
      Surface *s = static_cast<Surface *>(l->data);
      if (spline_fits(s, steps))
        planned.emplace_back(s, spline_points(s, steps));
      else if (s->numvert >= 2)
        too_big++;
      if (progress.cancelled(++done)) {
        list_free(&whole);
        model_message("spline cancelled");
        return;
      }
    }
  }
  if (!add_undoable_all("spline")) {
    list_free(&whole);
    return;
  }
  std::unordered_map<QBObject *, ObjectRespline> objects;
  for (auto &plan : planned) respline(plan.first, plan.second, respline_of(objects, plan.first->owner));
  for (auto &entry : objects) {
    QBObject *o = entry.first;
    if (entry.second.unused) {
      // Only the object's own vertices go (a corner may name a vertex
      // another object's list holds).
      listitem *own = nullptr;
      for (listitem *l = entry.second.unused; l; l = l->next)
        if (static_cast<Vertex *>(l->data)->owner == o) list_add_item_head(&own, l->data);
      qb_object_remove_vertexlist(o, own);
      for (listitem *l = own; l; l = l->next) vertex_free(static_cast<Vertex *>(l->data));
      list_free(&own);
      list_free(&entry.second.unused);
    }
    qb_object_dirty_all_normals(o);
  }
  const int splined = (int)planned.size();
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
