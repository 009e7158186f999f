// The undo step that exchanges the operands of a boolean for its results.
#include "quib/boolean_undo.h"

#include "model/feedback.h"
#include "quib/hierarchy.h"
#include "quib/messages.h"
#include "quib/object.h"
#include "quib/selection.h"

namespace {

void take_out(QBObject *object) {
  if (!object || !object->parent) return;
  object_remove_child_nocleanup(object->parent, object);
  // Out of the scene it must keep no selected marks that no count knows of.
  set_all_unselected(object);
}

}  // namespace

UndoableRemoveAddObjects::UndoableRemoveAddObjects(QBObject *a_, QBObject *b_, QBObject *result_, QBObject *result2_)
    : state(0), a(a_), b(b_), parent_a(nullptr), parent_b(nullptr), result(result_), result2(result2_) {}

UndoableRemoveAddObjects::~UndoableRemoveAddObjects() {
  if (state == 1) {
    if (a) object_free(a);
    if (b) object_free(b);
  } else {
    if (result) object_free(result);
    if (result2) object_free(result2);
  }
}

void UndoableRemoveAddObjects::execute() {
  parent_a = a->parent;
  parent_b = b->parent;
  take_out(a);
  take_out(b);
  object_add_child(qb_get_world(), result);
  if (result2) object_add_child(qb_get_world(), result2);
  clear_selection();
  qb_select_object(result);
  find_bounding_box();
  model_feedback.status();
  model_message("done");
  model_feedback.redraw_all();
  state = 1;
}

void UndoableRemoveAddObjects::undo() {
  clear_selection();
  object_remove_child(result->parent, result);
  if (result2) object_remove_child(result2->parent, result2);
  object_add_child(parent_a ? parent_a : qb_get_world(), a);
  object_add_child(parent_b ? parent_b : qb_get_world(), b);
  clear_selection();
  qb_select_object(a);
  qb_select_object(b);
  find_bounding_box();
  model_feedback.status();
  model_feedback.redraw_all();
  state = 0;
}
