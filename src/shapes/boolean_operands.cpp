// The checks both boolean engines make of the two selected operands.
#include "shapes/boolean_operands.h"

#include "model/feedback.h"
#include "quib/list.h"
#include "quib/object.h"
#include "quib/selection.h"

// Takes the two operands from the ordered selection, puts them through checks that each end in
// their own message, and hands them out after the last one has passed.
int boolean_selected_operands(QBObject **a, QBObject **b) {
  listitem *objects = qb_selection_get_objects_ordered();
  const int count = list_count(objects);
  // The count guards both reads, so an empty or single selection gives null instead of following a
  // missing item.
  QBObject *first = count > 0 ? static_cast<QBObject *>(objects->data) : nullptr;
  QBObject *second = count > 1 ? static_cast<QBObject *>(objects->next->data) : nullptr;
  // The objects were read out first, because the list's items are gone after this.
  list_free(&objects);
  if (count != 2) {
    model_dialog("Boolean: select 2 objects");
    return 0;
  }
  // Exactly two were selected by now, so neither pointer is null.
  if (first->type == OBJECT_TYPE_GROUP || second->type == OBJECT_TYPE_GROUP) {
    model_dialog("Boolean: One of the objects is a group.  Switch to Object mode before using this function.");
    return 0;
  }
  if (!first->geom.surfacelist || !second->geom.surfacelist) {
    model_dialog("Boolean: One or more of the objects selected has no surfaces");
    return 0;
  }
  if (!qb_object_contains_polygons_only(first) || !qb_object_contains_polygons_only(second)) {
    model_dialog(
        "Boolean: non polygon surfaces detected (lines or polylines). Both objects must be made from polygons only.");
    return 0;
  }
  *a = first;
  *b = second;
  return 1;
}
