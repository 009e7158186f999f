// The undo step that exchanges the operands of a boolean for its results.
#include "quib/boolean_undo.h"

#include "model/feedback.h"
#include "quib/hierarchy.h"
#include "quib/messages.h"
#include "quib/object.h"
#include "quib/selection.h"

namespace {

// Takes the object out of its parent; returns the place it had there.
int take_out(QBObject *object) {
  int place = list_index(object->parent->children, object);
  object_remove_child_nocleanup(object->parent, object);
  // Out of the scene it must keep no selected marks that no count knows of.
  set_all_unselected(object);
  return place;
}

// Puts the object back at its place among the parent's children.
void put_back(QBObject *parent, QBObject *object, int place) {
  object_add_child_at(parent, object, place);
  hier_set_changed();
}

}  // namespace

UndoableRemoveAddObjects::UndoableRemoveAddObjects(QBObject *a_, QBObject *b_, QBObject *result_, QBObject *result2_)
    : state(0), a(a_), b(b_), parent_a(nullptr), parent_b(nullptr), result(result_), result2(result2_), index_a(0),
      index_b(0) {}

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
  index_a = take_out(a);
  index_b = take_out(b);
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
  // The reverse of taking them out, so that both find their places again.
  put_back(parent_b, b, index_b);
  put_back(parent_a, a, index_a);
  clear_selection();
  qb_select_object(a);
  qb_select_object(b);
  find_bounding_box();
  model_feedback.status();
  model_feedback.redraw_all();
  state = 0;
}
