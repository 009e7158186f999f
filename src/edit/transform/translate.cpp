// Moving the selection by an offset (the step "move selection" and the
// `move` command) and the object-moving functions other operations share.
#include "quib/translate.h"

#include <cmath>

#include "edit/operation.h"
#include "model/feedback.h"
#include "quib/hierarchy.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/vertex.h"

// ---- Moving objects ----

void translate_object(QBObject *object, Point3 *offset) {
  if (object && offset) object->translate(offset);
}

void translate_object_abs(QBObject *object, Point3 *point) {
  if (!object || !point) return;
  Point3 back{-object->loc.x, -object->loc.y, -object->loc.z};
  translate_object(object, &back);
  translate_object(object, point);
}

void translate_object_zero(QBObject *object) {
  if (!object) return;
  Point3 back{-object->loc.x, -object->loc.y, -object->loc.z};
  translate_object(object, &back);
}

void translate_objectlist(listitem *objects, Point3 *offset) {
  for (listitem *l = objects; l; l = l->next) translate_object(static_cast<QBObject *>(l->data), offset);
}

void translate_pointlist(listitem *points, Point3 *offset) {
  for (listitem *l = points; l; l = l->next) {
    Point3 *p = static_cast<Point3 *>(l->data);
    p->x += offset->x;
    p->y += offset->y;
    p->z += offset->z;
  }
}

// ---- The walk over the selection ----

void selection_translate_recurse(QBObject *object, Point3 *offset) {
  edit_walk_selection(
      object, qb_get_select_mode(), [offset](Vertex *v) { qb_vertex_translate(v, offset); },
      [offset](QBObject *o) { translate_object(o, offset); });
}

// Normals follow moved vertices; moved objects keep theirs.
static void normals_after_move(void) {
  int mode = qb_get_select_mode();
  if (mode == SELECT_MODE_SURFACE || mode == SELECT_MODE_VERTEX) selected_calc_normals();
}

void selection_translate(Point3 *offset) {
  if (!offset) return;
  selection_translate_recurse(qb_get_world(), offset);
  normals_after_move();
}

// ---- The step ----

UndoableTranslateSelection::UndoableTranslateSelection(Point3 *o, int already)
    : moved_already(already), offset(*o) {}

UndoableTranslateSelection::~UndoableTranslateSelection() {}

void UndoableTranslateSelection::execute() {
  if (!moved_already) selection_translate(&offset);
  find_bounding_box();
  model_feedback.redraw_all();
  model_message("move done");
  model_feedback.status();
}

void UndoableTranslateSelection::undo() {
  Point3 back{-offset.x, -offset.y, -offset.z};
  selection_translate(&back);
  // Measured again rather than shifted: a box pinned at 0 on an axis where
  // nothing selected has extent (an object without geometry) must not move.
  find_bounding_box();
  model_feedback.redraw_all();
  model_message("undo move done");
  model_feedback.status();
}

void UndoableTranslateSelection::redo() {
  moved_already = 0;
  execute();
}

static int record_translate(Point3 *offset, int moved_already) {
  if (!offset || !edit_values_are_finite("Move", {offset->x, offset->y, offset->z})) return 0;
  debugf("translate all selected\n");
  return add_undoable("move selection", new UndoableTranslateSelection(offset, moved_already));
}

int selected_translate(Point3 *offset) { return record_translate(offset, 0); }
int selected_translate_moved_already(Point3 *offset) { return record_translate(offset, 1); }

int move_selection(Point3 *offset) { return selected_translate(offset); }

void command_move_selection(float x, float y, float z) {
  Point3 offset{x, y, z};
  move_selection(&offset);
}
