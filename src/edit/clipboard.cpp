// The clipboard (copy, cut, paste), duplication of the selection, and
// duplication of one object in place among its siblings.
#include <cstdio>

#include "model/feedback.h"
#include "quib/clipboard.h"
#include "quib/delete.h"
#include "quib/hierarchy.h"
#include "quib/mouse.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/pref_values.h"
#include "quib/selection.h"
#include "quib/translate.h"
#include "quib/undo_steps.h"
#include "quib/view.h"

// Keeps a private list of cloned objects and moves copies between it, the selection and the world.
// Copy and cut refill the list from the selection; paste hands its objects to an undo step and
// then refills it with new clones. The counter here follows the length of the list and is updated
// after each change. Duplication bypasses the list: a selection uses the same world-add step as
// paste, a single object a step of its own.
int clipboard_objects = 0;

namespace {

listitem *clipboard = nullptr;

// Reports only a changed count: replacing two objects by two others sends no notification.
void count_clipboard(void) {
  int count = list_count(clipboard);
  if (count == clipboard_objects) return;
  clipboard_objects = count;
  model_feedback.linked_var_changed(&clipboard_objects);
}

void empty_clipboard(void) {
  for (listitem *l = clipboard; l; l = l->next) object_delete(static_cast<QBObject *>(l->data));
  list_free(&clipboard);
}

void fill_clipboard(void) {
  empty_clipboard();
  clipboard = clone_selected(0);
  count_clipboard();
}

}  // namespace

listitem *clipboard_get_objects(void) { return clipboard; }

void clipboard_clear(void) {
  empty_clipboard();
  count_clipboard();
}

void clipboard_copy(void) {
  if (nothing_is_selected()) {
    model_message("select something to be copied to clipboard");
    return;
  }
  fill_clipboard();
  model_feedback.status();
  model_message("Selection copied to clipboard");
}

void clipboard_cut(void) {
  if (nothing_is_selected()) {
    model_message("select something to be cut to clipboard");
    return;
  }
  // The copy must come before the deletion, because it is cloned from the selection. If the
  // deletion is refused, the clipboard still holds the new copy.
  fill_clipboard();
  if (delete_selection_with_undo("cut")) model_message("Selection cut to clipboard");
}

void clipboard_paste(void) {
  if (!clipboard) {
    model_message("clipboard empty");
    return;
  }
  // The step takes the objects (or leaves them ours when refused).
  if (!add_undoable_world_add_objectlist("paste", clipboard)) {
    model_message("paste: the clipboard could not be pasted now");
    return;
  }
  // Frees only the list, since the objects now belong to the step. The refill below clones
  // whatever is selected once the step has run.
  list_free(&clipboard);
  model_feedback.redraw_all();
  clipboard = clone_selected(0);
  count_clipboard();
  model_message("Clipboard pasted");
  model_feedback.status();
}

void selected_duplicate(void) {
  if (nothing_is_selected()) {
    model_message("duplicate: select something first");
    return;
  }
  model_message("duplicating...");
  listitem *copies = clone_selected(0);
  QBViewWin *view = qb_views_get_current();
  // 20 pixels at the view's current scale, applied to x and z; without a view the shift starts as
  // zero.
  const float d = view ? qb_view_pixels_to_distance(view, 20) : 0.0f;
  Point3 shift = {d, 0, d};
  snap_to_grid(&shift);
  if (prefs_shift_duplicated) translate_objectlist(copies, &shift);
  // Refused copies are still owned here and are freed with their list; accepted ones stay in the
  // world.
  if (copies && !add_undoable_world_add_objectlist("duplicate", copies)) objectlist_free(&copies);
  list_free(&copies);
  model_feedback.redraw_all();
  model_feedback.status();
  model_message("duplicate done");
}

// ---- One object in place ----

UndoableObjectAddInPlace::UndoableObjectAddInPlace(QBObject *c, QBObject *p, int at)
    : copy(c), parent(p), position(at), detached(1) {}

// The step owns the copy only while it is detached, that is before execute and after undo;
// otherwise the parent holds it.
UndoableObjectAddInPlace::~UndoableObjectAddInPlace() {
  if (detached) object_free(copy);
}

void UndoableObjectAddInPlace::execute() {
  object_add_child_at(parent, copy, position);
  hier_set_changed();
  scan_lights();
  detached = 0;
}

void UndoableObjectAddInPlace::undo() {
  // The original stays beside it, so the parent is never left empty.
  object_remove_child_nocleanup(parent, copy);
  scan_lights();
  detached = 1;
}

QBObject *object_duplicate_in_place(QBObject *object) {
  if (object == qb_get_world()) {
    model_message("Can't duplicate the world object");
    return nullptr;
  }
  // Existence is tested first, so the parent is not read through a stale pointer.
  if (!object_exists(object) || !object->parent) return nullptr;
  QBObject *copy = object_clone(object);
  if (!copy) return nullptr;
  object_calc_normals(copy);
  set_all_unselected(copy);
  // The slot right after the original: an object at position 2 gets its copy at 3.
  const int position = object_get_postion_in_parentlist(object) + 1;
  if (!add_undoable("duplicate object in place", new UndoableObjectAddInPlace(copy, object->parent, position)))
    return nullptr;
  return copy;
}

QBObject *command_duplicate_object_in_place(QBObject *object) {
  if (!object_exists(object)) {
    model_dialog("object_duplicate_in_place: that is not an object of the scene.");
    return nullptr;
  }
  QBObject *copy = object_duplicate_in_place(object);
  model_feedback.redraw_all();
  return copy;
}
