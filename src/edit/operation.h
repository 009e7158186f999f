// The shape every editing operation follows, and the small pieces they share.
//
// An operation is a handler (a command of the built-in table, a function the
// views or plug-ins call, or both) and at most one undo step of its own:
//
//  1. The handler checks its input. Nothing to work on, or numbers it cannot
//     use: a message (status line when mild, message box when the user must
//     see it) and nothing is recorded.
//  2. It builds one step that holds only what the operation needs and hands
//     it to add_undoable under the name the interface shows ("extrude").
//     add_undoable runs the step's execute and keeps it unless execute
//     aborted; a handler that returns a value returns add_undoable's (1 kept,
//     0 aborted).
//  3. execute does the work. Long work shows the progress bar, polls Escape
//     and, when cancelled, takes back what it did and aborts.
//  4. execute refreshes what changed (normals of the touched objects, the
//     selection where the operation sets it, the selection box) and reports:
//     redraw, a status-line message, the interface refresh.
//  5. undo restores the state before the step, redo re-applies it.
//
// The step takes one of the forms the undo framework offers: a geometry
// record (UndoableModifyGeometry: what was added and removed), a snapshot
// taken first (vertex positions, object locations, the whole world), an own
// step that applies the inverse, or a record filled while working
// (UndoableModifyGeometryVT). Operations never draw themselves: they ask for
// a redraw of all views.
#ifndef QUIB_EDIT_OPERATION_H
#define QUIB_EDIT_OPERATION_H

#include <chrono>
#include <initializer_list>
#include <unordered_map>

#include "model/selection/selection_walk.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/vector.h"

class Undoable;

// The selection's bounding box, a redraw of all views and the interface
// refresh: the common end of an operation.
void edit_refresh_views(void);

// After surfaces changed their corner order or their set: each distinct
// owner of the listed surfaces gets its subdivided copies marked out of date
// and its normals refreshed (all of them when most of its surfaces are
// listed), whatever is selected now.
void edit_refresh_surface_owners(listitem *surfaces);

// An object without geometry can have a location at the float limit (the
// "no bound" value of object_calculate_mincentre): it names no place, and
// turning or scaling it would overflow to values undo cannot bring back, so
// operations leave such a location as it is.
bool edit_location_is_placeless(const Point3 &location);

// True when every value is a finite number; otherwise the message box says
// "<operation>: the values must be finite numbers." and false comes back.
bool edit_values_are_finite(const char *operation, std::initializer_list<float> values);

// An item about to leave the scene for good (freed by the operation) drops
// out of the selection's counts first.
void edit_forget_selected(Vertex *vertex);
void edit_forget_selected(Surface *surface);

// Surfaces leaving their objects, gathered per object so that each object's
// list is walked once (taking them out one by one costs a walk each).
using SurfacesByObject = std::unordered_map<QBObject *, listitem *>;
// Takes every gathered surface out of its object and empties the map.
void edit_take_out_surfaces(SurfacesByObject &leaving);

// Progress of a loop over `total` items inside a step's execute: the status
// line shows the text once, the bar moves in steps of ten per cent and Escape
// is polled every few hundred items (the poll asks the display). The bar is
// hidden again when the object goes. Without a step (work done before one
// is recorded) Escape is asked for all the same.
class EditProgress {
 public:
  EditProgress(const Undoable *step, int total, const char *status);
  ~EditProgress();
  // After item `done` (counting from 1): true when the user pressed Escape.
  bool cancelled(int done);

 private:
  const Undoable *step;
  int total;
  bool shown;
  bool asked = false;  // Escape was asked for at last_ask
  std::chrono::steady_clock::time_point last_ask;
};

// each_covered_vertex (model/selection/selection_walk.h) for an edit that
// moves the vertices: when most of an object's vertices are covered, its
// normals are flagged for the whole pass, which then costs less than the
// incremental one over the ring of every moved vertex (the normals come out
// the same).
template <typename V>
void edit_each_covered_vertex(QBObject *object, int mode, V vertex) {
  const int covered = each_covered_vertex(object, mode, vertex);
  if (4 * covered > object->geom.numvert) qb_object_dirty_all_normals(object);
}

// What moving and turning the selection covers, from the object down:
// vertex and surface mode the covered vertices of every object (vertex);
// object mode every selected object, group mode every selected child of the
// world, each handed over with its whole tree (tree) and nothing below it
// visited again.
template <typename V, typename T>
void edit_walk_selection(QBObject *object, int mode, V vertex, T tree) {
  if (!object) return;
  const bool world = object == qb_get_world();
  switch (mode) {
    case SELECT_MODE_VERTEX:
    case SELECT_MODE_SURFACE:
      edit_each_covered_vertex(object, mode, vertex);
      break;
    case SELECT_MODE_OBJECT:
      if (!world && (object->flags & OBJECT_SELECTED)) {
        tree(object);
        return;
      }
      break;
    case SELECT_MODE_GROUP:
      if (!world) {
        if (object->flags & OBJECT_SELECTED) tree(object);
        return;  // a child of the world: its tree holds nothing more to find
      }
      break;
    default:
      return;
  }
  for (listitem *k = object->children; k; k = k->next)
    edit_walk_selection(static_cast<QBObject *>(k->data), mode, vertex, tree);
}

#endif
