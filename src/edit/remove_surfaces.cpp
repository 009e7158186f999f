// Removing the selected surfaces and keeping their vertices: the step
// "remove surfaces".
#include "quib/remove_surfaces.h"

#include <unordered_map>

#include "model/feedback.h"
#include "model/owner_groups.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/selection.h"

// A command gathers the wholly selected surfaces into a list and hands it to an undoable step,
// which groups them by owning object, detaches each group in one call and then refreshes the
// affected objects, bounding box and display.
UndoableRemoveSurfaces::UndoableRemoveSurfaces() {}
UndoableRemoveSurfaces::~UndoableRemoveSurfaces() {}

void UndoableRemoveSurfaces::execute() {
  // Must precede clear_selection below, while there is still a selection to record.
  record_selection();
  OwnerGroups by_object;
  int count = 0;
  for (listitem *l = removed_surfaces; l; l = l->next, count++) {
    Surface *s = static_cast<Surface *>(l->data);
    by_object.add(s->owner, s);
  }
  clear_selection();
  listitem *objects = nullptr;
  for (auto &entry : by_object.groups()) {
    object_remove_surfaces(entry.first, entry.second);
    // Frees the group's list only; the detached surfaces stay reachable through removed_surfaces.
    list_free(&entry.second);
    entry.first->flags |= OBJECT_EDGES_DIRTY | OBJECT_SUBDIV_DIRTY;
    qb_object_dirty_all_normals(entry.first);
    list_add_item_head(&objects, entry.first);
  }
  qb_objectlist_refresh(objects);
  list_free(&objects);
  model_message("surfaces deleted: %d", count);
  find_bounding_box();
  model_feedback.redraw_all();
  model_feedback.status();
}

void selected_remove_surfaces(void) {
  listitem *whole = qb_selection_get_whole_surfaces_all();
  // Returning here leaves no empty step in the undo history.
  if (!whole) {
    model_message("no whole surfaces selected");
    return;
  }
  UndoableRemoveSurfaces *step = new UndoableRemoveSurfaces();
  // Set before the step is added, since execute reads it; the list is not freed here.
  step->removed_surfaces = whole;
  add_undoable("remove surfaces", step);
}
