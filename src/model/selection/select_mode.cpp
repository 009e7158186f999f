// Changing the select mode as one undo step, converting the selection from
// the old mode to the new one.
#include "model/feedback.h"
#include "model/selection/selection_walk.h"
#include "model/undo/undo_stack.h"
#include "quib/selection.h"
#include "quib/undo_steps.h"
#include "quib/vertex_marks.h"

namespace {

// The list to carry over, taken in the old mode, and how to select it in the
// new one.
enum class Carry { none, objects, surfaces, vertices };

Carry carried_items(int from, int to, listitem **items) {
  *items = nullptr;
  if (from < 0 || from > SELECT_MODE_VERTEX || to < 0 || to > SELECT_MODE_VERTEX) return Carry::none;
  switch (from) {
    case SELECT_MODE_GROUP:
    case SELECT_MODE_OBJECT:
      *items = qb_selection_get_objects();
      return Carry::objects;
    case SELECT_MODE_SURFACE:
      if (to == SELECT_MODE_VERTEX) {
        *items = find_vertices_of_selected_surfaces();
        return Carry::vertices;
      }
      *items = qb_selection_get_part_selected_objects();
      return Carry::objects;
    case SELECT_MODE_VERTEX:
      if (to == SELECT_MODE_SURFACE) {
        *items = find_selected_whole_surfaces();
        return Carry::surfaces;
      }
      *items = to == SELECT_MODE_GROUP ? qb_selection_get_part_selected_toplevel_objects()
                                       : qb_selection_get_part_selected_objects();
      return Carry::objects;
  }
  return Carry::none;
}

}  // namespace

void add_undoable_change_select_mode(int mode, const char *step_name) {
  if (mode < 0 || mode > SELECT_MODE_LIGHT) {
    model_message("unknown select mode %d", mode);
    return;
  }
  int from = qb_get_select_mode();
  if (mode == from) {
    set_new_select_mode_ui(mode);
    display_select_mode();
    return;
  }
  // Inside a running step the change belongs to that step; otherwise it is a
  // step of its own, whose snapshot holds the old mode and selection.
  if (!undo_step_running()) add_undoable_change_selection(step_name);

  listitem *items = nullptr;
  Carry carry = carried_items(from, mode, &items);
  selection_set_mode_raw(mode);
  clear_selection();
  switch (carry) {
    case Carry::objects:
      qb_selection_select_objectlist(items);
      break;
    case Carry::surfaces:
      qb_selection_select_surfacelist(items);
      break;
    case Carry::vertices:
      qb_selection_select_vertexlist(items);
      break;
    case Carry::none:
      break;
  }
  list_free(&items);
  display_select_mode();
  set_new_select_mode_ui(mode);
}

void set_new_select_mode(int mode) { add_undoable_change_select_mode(mode, "change select mode"); }
