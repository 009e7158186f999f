// Object centres: the step that records object locations before they
// change, the handlers of `object_mincentre` and `object_recentre`, and the
// point helpers.
#include <cmath>
#include <unordered_set>
#include <vector>

#include "model/feedback.h"
#include "quib/align.h"
#include "quib/object.h"
#include "quib/selection.h"

namespace {

// Returns newly allocated copies of the locations in the order of the objects. The caller owns the
// points as well as the list, so it is released with list_free_all.
listitem *locations_of(listitem *objects) {
  listitem *out = nullptr, *tail = nullptr;
  for (listitem *l = objects; l; l = l->next) {
    Point3 *p = static_cast<Point3 *>(myalloc(sizeof(Point3)));
    *p = static_cast<QBObject *>(l->data)->loc;
    tail = list_add_item_fast(&out, tail, p);
  }
  return out;
}

// The selection's box follows: a selected light or empty object is boxed
// at its location.
void set_locations(listitem *objects, listitem *locations) {
  // The two lists are matched by position alone, so they must come from the same object list in
  // the same order. The walk stops at the end of the shorter one, and a null list sets nothing.
  for (listitem *o = objects, *p = locations; o && p; o = o->next, p = p->next) {
    QBObject *object = static_cast<QBObject *>(o->data);
    qb_object_set_centre(object, static_cast<Point3 *>(p->data));
    qb_object_touch(object);
  }
  find_bounding_box();
}

// Every object of the selected objects' trees, each once: the centre
// functions set the locations of the descendants too.
listitem *selected_trees(void) {
  listitem *selected = qb_selection_get_objects();
  listitem *out = nullptr;
  std::unordered_set<QBObject *> seen;
  std::vector<QBObject *> stack;
  for (listitem *l = selected; l; l = l->next) stack.push_back(static_cast<QBObject *>(l->data));
  while (!stack.empty()) {
    QBObject *o = stack.back();
    stack.pop_back();
    // An object selected together with its ancestor is pushed twice, but only its first visit
    // counts.
    if (!seen.insert(o).second) continue;
    list_add_item_head(&out, o);
    for (listitem *k = o->children; k; k = k->next) stack.push_back(static_cast<QBObject *>(k->data));
  }
  list_free(&selected);
  return out;
}

void change_selected_centres(const char *name, void (*calculate)(QBObject *)) {
  listitem *trees = selected_trees();
  // The step must be added before calculate runs, because it reads the old locations from the
  // objects. It clones the list, so the list can be freed right after.
  add_undoable_object_centres(name, trees);
  list_free(&trees);
  listitem *selected = qb_selection_get_objects();
  for (listitem *l = selected; l; l = l->next) {
    // Runs on the selected objects only, while the recorded list also holds their descendants.
    calculate(static_cast<QBObject *>(l->data));
    qb_object_touch(static_cast<QBObject *>(l->data));
  }
  list_free(&selected);
  find_bounding_box();
  model_feedback.redraw_all();
  model_feedback.status();
}

}  // namespace

UndoableChangeObjectCentre::UndoableChangeObjectCentre(listitem *list)
    : objects(list_clone(list)), before_list(nullptr), after_list(nullptr) {}

// The objects are only referenced, so just their list is freed; the saved points belong to the
// step and go with their lists.
UndoableChangeObjectCentre::~UndoableChangeObjectCentre() {
  list_free(&objects);
  list_free_all(&before_list);
  list_free_all(&after_list);
}

// Records the locations and moves nothing; change_selected_centres makes the change afterwards.
// Any earlier record is freed first, so a repeated run does not leak.
void UndoableChangeObjectCentre::execute() {
  list_free_all(&before_list);
  before_list = locations_of(objects);
}

void UndoableChangeObjectCentre::undo() {
  list_free_all(&after_list);
  // Read before the old locations are put back. The step never sees the new centres being
  // calculated, so this is its only chance to keep them for redo.
  after_list = locations_of(objects);
  set_locations(objects, before_list);
  model_feedback.redraw_all();
  model_feedback.status();
}

// Uses the list filled by undo and does not calculate the centres again.
void UndoableChangeObjectCentre::redo() {
  set_locations(objects, after_list);
  model_feedback.redraw_all();
  model_feedback.status();
}

int add_undoable_object_centres(const char *name, listitem *objects) {
  return add_undoable(name, new UndoableChangeObjectCentre(objects));
}

void selected_mincentre(void) { change_selected_centres("object min-center", object_calculate_mincentre); }

void selected_recentre(void) { change_selected_centres("object recenter", object_calculate_centre_recurse); }

// ---- Point helpers ----

float points_dist(Point3 *a, Point3 *b) {
  // The differences are taken and squared in double, because the square of a large float, such as
  // 1e20, would overflow a float. Points (0, 0, 0) and (3, 4, 0) give 5.
  double dx = (double)a->x - b->x, dy = (double)a->y - b->y, dz = (double)a->z - b->z;
  return (float)std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Returns the list's own point, not a copy, or null for an empty list. A single point is returned
// without measuring.
Point3 *point_find_nearest(Point3 *point, listitem *points) {
  if (!points) return nullptr;
  Point3 *best = static_cast<Point3 *>(points->data);
  if (!points->next) return best;
  float best_distance = points_dist(point, best);
  for (listitem *l = points->next; l; l = l->next) {
    Point3 *p = static_cast<Point3 *>(l->data);
    float d = points_dist(point, p);
    // The strict comparison means that of several equally near points the earliest in the list
    // wins.
    if (d < best_distance) {
      best = p;
      best_distance = d;
    }
  }
  return best;
}
