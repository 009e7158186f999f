// The shell's selection commands: picking objects by handle, the counts, the
// box and the axis of the selection. Handles that come from Tcl are used only
// when they name an object of the current world.
#include "shell/selection_commands.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "model/feedback.h"
#include "quib/command.h"
#include "quib/hide_lock.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/undo_steps.h"
#include "quib/vertex.h"

// The box, the menus, the read-outs and the views follow a selection made by
// a command.
static void selection_followed(const char *reason) {
  // Has to come before selection_changed, whose read-out callback shows the selection's stored
  // centre and extent.
  find_bounding_box();
  model_feedback.status();
  selection_changed(reason);
  model_feedback.redraw_all();
}

// Nothing is deselected first. The undo step is recorded before the handles are looked at, so it
// exists even when they are all skipped, and the result 1 means that handles were given, not that
// one was selected.
void command_select_objects(int argc, char **argv) {
  if (argc < 2) {
    command_result_append_int(0);
    return;
  }
  add_undoable_change_selection("select objects");
  for (int i = 1; i < argc; i++) {
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // reject a good handle. A word without digits, or with text after them, is skipped too: "0x1f"
    // stops at the x.
    errno = 0;
    char *end = nullptr;
    long long value = std::strtoll(argv[i], &end, 10);
    if (errno || end == argv[i] || *end) continue;
    QBObject *object = reinterpret_cast<QBObject *>((intptr_t)value);
    if (!object_exists(object)) continue;
    qb_select_object(object);
  }
  selection_followed("command_select_objects");
  command_result_append_int(1);
}

// Each handle is followed by a space, the last one too; an empty selection adds nothing to the
// result.
void command_get_selected_objects(void) {
  listitem *objects = qb_selection_get_objects();
  for (listitem *l = objects; l; l = l->next) {
    command_result_append_address(l->data);
    command_result_append_string(" ");
  }
  list_free(&objects);
}

void command_nothing_is_selected(void) { command_result_append_string(nothing_is_selected() ? "1" : "0"); }

// The third number is a constant 0, so "2 12 0 8" means two objects, twelve surfaces and eight
// vertices.
void command_selection_get_info(void) {
  command_result_appendf("%d %d %d %d", selection_get_num_objects(), selection_get_num_surfaces(), 0,
                         selection_get_num_vertices());
}

void command_selection_get_num_vertices(void) { command_result_appendf("%d", selection_get_num_vertices()); }
void command_selection_get_num_surfaces(void) { command_result_appendf("%d", selection_get_num_surfaces()); }
void command_selection_get_num_objects(void) { command_result_appendf("%d", selection_get_num_objects()); }

void command_selection_get_num_unselected_objects(void) {
  listitem *list = qb_selection_get_unselected_objects();
  command_result_appendf("%d", list_count(list));
  list_free(&list);
}

void register_selection_query_commands(void) {
  qb_add_command_full("selection_get_num_unselected_objects", QB_COMMAND_FUNC(command_selection_get_num_unselected_objects),
                      0, nullptr, nullptr, "the number of shown, unlocked objects Hide and Lock Unselected act on");
}

// %g keeps six significant digits, so 1234567 comes out as 1.23457e+06.
static void append_point(const Point3 &p) { command_result_appendf("%g %g %g", p.x, p.y, p.z); }

void command_get_selection_size(void) {
  Point3 size;
  if (!qb_selection_get_bounding_box_size(&size)) {
    command_result_append_string("0 0 0");
    return;
  }
  append_point(size);
}

// A selection without a box gives the same text as one centred on the origin, so a script cannot
// tell them apart.
void command_get_selection_centre(void) {
  Point3 min, max, centre;
  if (!qb_selection_get_bounding_box(&min, &max)) {
    command_result_append_string("0 0 0");
    return;
  }
  find_box_centre(&max, &min, &centre);
  append_point(centre);
}

void command_get_axis_from_selection(void) {
  const char *ask = "get_selection_axis:  select two vertices or one edge first";
  if (!qb_get_selection()->valid) {
    model_message("%s", ask);
    command_result_append_string("0 1 0");
    return;
  }
  listitem *vertices = qb_selection_get_vertices_all();
  if (list_count(vertices) == 2) {
    Vertex *first = static_cast<Vertex *>(vertices->data);
    Vertex *second = static_cast<Vertex *>(vertices->next->data);
    // The axis points from the second vertex to the first: (0, 0, 5) and (0, 0, 2) give (0, 0, 3),
    // which normalizing brings to 0 0 1.
    Point3 axis = {first->x - second->x, first->y - second->y, first->z - second->z};
    normalize_point(&axis);
    model_message("got axis from vertices OK");
    append_point(axis);
  } else {
    model_message("%s", ask);
  }
  list_free(&vertices);
}

// An object that is not in the world leaves no undo step and no redraw. Otherwise the step is
// recorded first, while the old selection still stands.
void command_object_select(QBObject *object) {
  if (!object_exists(object)) return;
  add_undoable_change_selection("select object");
  qb_select_object(object);
  selection_followed("command_object_select");
}

void command_object_deselect(QBObject *object) {
  if (!object_exists(object)) return;
  add_undoable_change_selection("deselect object");
  qb_unselect_object(object);
  selection_followed("command_object_deselect");
}
