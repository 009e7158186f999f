// The selection's own commands: clear, select all, and widening a vertex
// selection to the surfaces it touches.
#include "model/feedback.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/undo_steps.h"
#include "quib/vertex_marks.h"

// Runs the selection-wide commands: each one changes the selection through the shared selection
// functions, then refreshes the status and the views. Clearing and selecting all record an undo
// step first, while the old selection is still there to be captured.
void clear_selection_refresh(void) {
  add_undoable_change_selection("clear selection");
  clear_selection();
  model_feedback.status();
  model_feedback.redraw_all();
}

void select_all(void) {
  add_undoable_change_selection("select all");
  model_message("select all...");
  clear_selection();
  QBObject *world = qb_get_world();
  if (world) {
    // A one-node list on the stack is enough to pass the world in, as it is only needed during the
    // call.
    listitem node = {world, nullptr};
    qb_selection_select_objectlist(&node);
  }
  find_bounding_box();
  model_feedback.status();
  selection_changed("select_all");
  model_feedback.redraw_all();
  model_message("select all done");
}

void select_part_selected_surfaces(void) {
  model_message("selecting surfaces...");
  listitem *surfaces = nullptr;
  find_surfaces_with_selected_vertex(qb_get_world(), &surfaces);
  if (!surfaces) {
    model_message("no surfaces selected");
    return;
  }
  // Counted now because the list is freed before the final message reports the number.
  int n = list_count(surfaces);
  qb_selection_select_by_surfaces(surfaces);
  list_free(&surfaces);
  model_message("Done.");
  model_feedback.redraw_all();
  model_feedback.status();
  model_message("%d surfaces selected", n);
}
