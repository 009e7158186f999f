// Moving an object within the tree as an undoable step: the hierarchy
// window's drag and drop.
#include "model/feedback.h"
#include "quib/hierarchy.h"
#include "quib/selection.h"

UndoableReparent::UndoableReparent(QBObject *o, QBObject *parent, int position)
    : object(o), old_parent(nullptr), new_parent(parent), new_position(position), old_position(-1) {}

UndoableReparent::~UndoableReparent() { qb_selection_free(selection_before); }

static void refresh_after_move(void) {
  find_bounding_box();
  model_feedback.status();
  model_feedback.redraw_all();
}

void UndoableReparent::execute() {
  QBObject *world = qb_get_world();
  // A selected object below the top level in group mode would stay
  // counted but be seen by nothing that works on groups (nor by the
  // selection a later step records, so its undo would lose it).
  const bool leaves_group_selection =
      qb_get_select_mode() == SELECT_MODE_GROUP && new_parent != world && (object->flags & OBJECT_SELECTED);
  const bool drops_group = unselect_group && new_parent != world;
  qb_selection_free(selection_before);
  selection_before = leaves_group_selection || drops_group ? qb_selection_get_snapshot() : nullptr;
  old_parent = object->parent;
  old_position = object_get_postion_in_parentlist(object);
  object_remove_child_nocleanup(old_parent, object);
  object_add_child_at(new_parent, object, new_position);
  if (leaves_group_selection) {
    object->flags &= ~OBJECT_SELECTED;
    object->selection_order = 0;
    qb_get_selection()->numobjects--;
  }
  // Inside the step, so that undo gives the selection back.
  if (drops_group) qb_unselect_object(object);
  refresh_after_move();
  if (leaves_group_selection && !drops_group) selection_changed("reparent object");
}

void UndoableReparent::undo() {
  object_remove_child_nocleanup(new_parent, object);
  object_add_child_at(old_parent, object, old_position);
  if (selection_before) {
    qb_selection_restore_from_snapshot(selection_before);
    qb_selection_free(selection_before);
    selection_before = nullptr;
  }
  refresh_after_move();
}

void command_object_reparent(QBObject *dragged, QBObject *target) {
  if (!object_exists(dragged) || !object_exists(target)) return;
  debugf("command_object_reparent dragged %p  target %p\n", (void *)dragged, (void *)target);
  QBObject *world = qb_get_world();
  if (dragged == world || qb_object_is_descentdent_of(target, dragged)) {
    model_message("Hierarchy: cannot reparent ancestor");
    return;
  }
  if (target == world) {
    add_undoable("reparent object", new UndoableReparent(dragged, world, 0));
    return;
  }
  int index = object_get_postion_in_parentlist(target);
  if (dragged->parent == target->parent) {
    add_undoable("adjust position in parent", new UndoableReparent(dragged, target->parent, index));
    return;
  }
  QBObject *parent = target->parent;
  UndoableReparent *step = new UndoableReparent(dragged, parent, index);
  step->unselect_group = dragged->type == OBJECT_TYPE_GROUP && parent != world;
  add_undoable("reparent object", step);
}
