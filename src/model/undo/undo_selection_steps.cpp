// Undo steps for selection changes and for objects added to the world.
#include "model/feedback.h"
#include "model/undo/undo_stack.h"
#include "quib/hierarchy.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/undo_steps.h"

namespace {

void replace_snapshot(QBSelection **slot) {
  qb_selection_free(*slot);
  *slot = qb_selection_get_snapshot();
}

// Steps cannot be recorded while another step runs; the caller learns it.
int refused_inside_step(const char *name) {
  if (!undo_step_running()) return 0;
  debugf("step \"%s\" not recorded: another step is running\n", name ? name : "");
  return 1;
}

}  // namespace

// ---- UndoableSelection ----

UndoableSelection::UndoableSelection() : before(nullptr), after(nullptr) {}

UndoableSelection::~UndoableSelection() {
  qb_selection_free(before);
  qb_selection_free(after);
}

void UndoableSelection::execute() { replace_snapshot(&before); }

void UndoableSelection::undo() {
  replace_snapshot(&after);
  if (before) qb_selection_restore_from_snapshot(before);
  model_feedback.redraw_all();
  model_feedback.status();
  selection_changed("undo");
}

void UndoableSelection::redo() {
  if (after) qb_selection_restore_from_snapshot(after);
  qb_selection_free(after);
  after = nullptr;
  model_feedback.redraw_all();
  model_feedback.status();
  selection_changed("redo");
}

int add_undoable_change_selection(const char *name) {
  // Inside a running step the selection belongs to that step, which restores
  // it itself: nothing to record, and the change may go ahead.
  if (undo_step_running()) return 1;
  return add_undoable(name, new UndoableSelection());
}

// ---- UndoableAddObjectWorld ----

UndoableAddObjectWorld::UndoableAddObjectWorld(QBObject *o) : object(o), detached(0) {}

UndoableAddObjectWorld::~UndoableAddObjectWorld() {
  if (detached) object_free(object);
}

void UndoableAddObjectWorld::execute() {
  UndoableSelection::execute();
  object_add_child(qb_get_world(), object);
  clear_selection();
  qb_select_object(object);
  scan_lights();
  detached = 0;
}

void UndoableAddObjectWorld::undo() {
  // The selection the step left, taken while the object is still in it.
  replace_snapshot(&after);
  object_remove_child(object->parent, object);
  // Out of the world it must not keep selected marks that no count knows of.
  set_all_unselected(object);
  detached = 1;
  scan_lights();
  if (before) qb_selection_restore_from_snapshot(before);
  model_feedback.redraw_all();
  model_feedback.status();
  selection_changed("undo");
}

// Selecting the object again would number its vertices in the order its
// list has now, which later steps and their undos may have changed: the
// selection the step left is put back as it was.
void UndoableAddObjectWorld::redo() {
  if (!after) {
    execute();
  } else {
    object_add_child(qb_get_world(), object);
    detached = 0;
    scan_lights();
    qb_selection_restore_from_snapshot(after);
    qb_selection_free(after);
    after = nullptr;
  }
  model_feedback.redraw_all();
}

int add_undoable_world_add_object(const char *name, QBObject *object) {
  if (!object || refused_inside_step(name)) return 0;
  return add_undoable(name, new UndoableAddObjectWorld(object));
}

// ---- UndoableAddObjectlistWorld ----

UndoableAddObjectlistWorld::UndoableAddObjectlistWorld(listitem *list)
    : snapshot(qb_selection_get_snapshot()), objects(list_clone_reverse(list)), detached(0), after(nullptr) {}

UndoableAddObjectlistWorld::~UndoableAddObjectlistWorld() {
  qb_selection_free(snapshot);
  qb_selection_free(after);
  if (detached)
    objectlist_free(&objects);
  else
    list_free(&objects);
}

void UndoableAddObjectlistWorld::execute() {
  // The copy is reversed: putting each first leaves the caller's order.
  for (listitem *l = objects; l; l = l->next) object_add_child_head(qb_get_world(), static_cast<QBObject *>(l->data));
  clear_selection();
  qb_selection_select_objectlist(objects);
  scan_lights();
  detached = 0;
}

void UndoableAddObjectlistWorld::undo() {
  qb_selection_free(after);
  after = qb_selection_get_snapshot();
  objectlist_remove_from_parent(objects);
  for (listitem *l = objects; l; l = l->next) set_all_unselected(static_cast<QBObject *>(l->data));
  detached = 1;
  if (snapshot) qb_selection_restore_from_snapshot(snapshot);
  scan_lights();
  model_feedback.redraw_all();
}

void UndoableAddObjectlistWorld::redo() {
  if (!after) {
    execute();
  } else {
    // As UndoableAddObjectWorld::redo: the selection as the step left it.
    for (listitem *l = objects; l; l = l->next)
      object_add_child_head(qb_get_world(), static_cast<QBObject *>(l->data));
    detached = 0;
    scan_lights();
    qb_selection_restore_from_snapshot(after);
    qb_selection_free(after);
    after = nullptr;
  }
  model_feedback.redraw_all();
}

int add_undoable_world_add_objectlist(const char *name, listitem *list) {
  if (!list || refused_inside_step(name)) return 0;
  return add_undoable(name, new UndoableAddObjectlistWorld(list));
}
