// The pieces every editing operation shares: the refresh at its end, the
// check of the numbers it is given, and progress with Escape for long loops.
#include "edit/operation.h"

#include <cmath>
#include <unordered_map>
#include <vector>

#include "model/feedback.h"
#include "quib/object.h"
#include "quib/messages.h"
#include "quib/normals.h"
#include "quib/subdivision.h"
#include "quib/selection.h"
#include "quib/undo.h"

void edit_refresh_views(void) {
  find_bounding_box();
  model_feedback.redraw_all();
  model_feedback.status();
}

void edit_refresh_surface_owners(listitem *surfaces) {
  std::unordered_map<QBObject *, int> changed;
  std::vector<QBObject *> owners;
  for (listitem *l = surfaces; l; l = l->next) {
    QBObject *o = static_cast<Surface *>(l->data)->owner;
    if (o && changed[o]++ == 0) owners.push_back(o);
  }
  for (QBObject *o : owners) {
    // Most of the object changed: the whole pass costs less than the
    // incremental one over the ring of every flagged vertex.
    if (4 * changed[o] > o->geom.numsurface) qb_object_dirty_all_normals(o);
    qb_object_dirty_subdivisions(o);
    qb_object_refresh(o);
  }
}

bool edit_location_is_placeless(const Point3 &p) {
  const float limit = 1e38f;
  return !(std::fabs(p.x) < limit && std::fabs(p.y) < limit && std::fabs(p.z) < limit);
}

bool edit_values_are_finite(const char *operation, std::initializer_list<float> values) {
  for (float v : values)
    if (!std::isfinite(v)) {
      model_dialog("%s: the values must be finite numbers.", operation);
      return false;
    }
  return true;
}

void edit_forget_selected(Vertex *v) {
  if (!(v->flags & VERTEX_SELECTED)) return;
  v->flags &= ~VERTEX_SELECTED;
  v->selection_order = 0;
  qb_get_selection()->numvert--;
}

void edit_forget_selected(Surface *s) {
  if (!(s->flags & SURFACE_SELECTED)) return;
  s->flags &= ~SURFACE_SELECTED;
  qb_get_selection()->numsurface--;
}

void edit_take_out_surfaces(SurfacesByObject &leaving) {
  for (auto &entry : leaving) {
    object_remove_surfaces(entry.first, entry.second);
    list_free(&entry.second);
  }
  leaving.clear();
}

// Below this many items a loop is short enough to need neither bar nor poll.
static const int progress_threshold = 2000;
// Escape is asked for after every this many items (each ask is a round trip
// to the display), and after the first ask no sooner than this many
// milliseconds after the last: a loop over 10^5 items would otherwise wait
// for the display hundreds of times.
static const int escape_interval = 256;
static const auto escape_gap = std::chrono::milliseconds(25);

EditProgress::EditProgress(const Undoable *s, int n, const char *status)
    : step(s), total(n), shown(false) {
  if (status) model_message("%s", status);
}

EditProgress::~EditProgress() {
  if (shown) set_progress_bar(0);
}

bool EditProgress::cancelled(int done) {
  if (total < progress_threshold) return false;
  set_progress_bar_tick(total, done);
  shown = shown || progress_bar_is_visible();
  if (done % escape_interval != 0) return false;
  const auto now = std::chrono::steady_clock::now();
  if (asked && now - last_ask < escape_gap) return false;
  asked = true;
  last_ask = now;
  return (step ? step->user_break() : model_feedback.escape_pressed()) != 0;
}
