// The view commands: queries and per-view operations addressed by view id.
#include "view/view_commands.h"

#include <cstdio>

#include "quib/command.h"
#include "quib/messages.h"
#include "quib/picking.h"
#include "quib/view.h"

// The view with that id, or null after the console line naming the command.
static QBViewWin *view_or_complain(const char *command, int id) {
  // The id is resolved on each call and no pointer is kept between commands. A null result has
  // already been reported here, so callers simply skip their work and append nothing.
  QBViewWin *v = qb_winid_to_view(id);
  if (!v) std::printf("%s - invalid viewid %d\n", command, id);
  return v;
}

// The view is declared inside the condition, so it exists only where it is known to be non-null.
// The other handlers that take an id follow the same pattern.
void command_view_get_projection(int id) {
  if (QBViewWin *v = view_or_complain("view_get_projection", id))
    command_result_append_int(v->projection);
}

void command_view_get_camera(int id) {
  if (QBViewWin *v = view_or_complain("view_get_camera", id))
    command_result_append_address(v->camera);
}

void command_viewid_to_entity(int id) {
  if (QBViewWin *v = view_or_complain("viewid_to_entity", id)) command_result_append_address(v);
}

// Any nonzero answer from the camera is reduced to the text "1", so scripts can compare it with
// "0" or "1" exactly.
void command_view_camera_is_walk(int id) {
  if (QBViewWin *v = view_or_complain("view_camera_is_walk", id))
    command_result_append_string(v->camera->is_walk_vehicle() ? "1" : "0");
}

void command_view_camera_get_fov(int id) {
  if (QBViewWin *v = view_or_complain("view_camera_get_fov", id))
    command_result_appendf("%d", v->get_camera_fov());
}

// The angle is checked before the id is looked up, so a bad angle together with a bad id reports
// only the angle. For example, 179 is accepted, while 180 prints the range line and leaves the
// view unchanged.
void command_view_camera_set_fov(int id, int degrees) {
  // A perspective needs an angle strictly between 0 and 180 degrees.
  if (degrees < 1 || degrees > 179) {
    std::printf("view_camera_set_fov - %d degrees is out of range (1 to 179)\n", degrees);
    return;
  }
  if (QBViewWin *v = view_or_complain("view_camera_set_fov", id)) {
    v->set_camera_fov(degrees);
    v->redraw();
  }
}

void command_view_camera_set_walk(int id, int walk) {
  if (QBViewWin *v = view_or_complain("view_camera_set_walk", id)) v->set_camera_walk(walk);
}

void command_view_set_aa(int id, int on) {
  if (QBViewWin *v = view_or_complain("view_set_aa", id)) {
    v->set_antialias(on);
    v->redraw();
  }
}

void command_view_fit_all(int id) {
  if (QBViewWin *v = view_or_complain("view_fit_all", id)) v->fit_all();
}

void command_view_reset(int id) {
  if (QBViewWin *v = view_or_complain("view_reset", id)) v->reset();
}

void command_view_redraw(int id) {
  if (QBViewWin *v = view_or_complain("view_redraw", id)) v->redraw();
}

void command_view_copy_to_clipboard(int id) {
  if (QBViewWin *v = view_or_complain("view_copy_to_clipboard", id)) {
    // The redraw comes before the copy, so that the image is taken from a new frame and not from
    // whatever the window last held.
    v->redraw();
    v->copy_image_to_clipboard();
  }
}

void command_view_clear_background_image(int id) {
  // An id of -1 stands for all views and bypasses the lookup, so it prints no complaint. Both
  // successful branches go on to the common redraw below, while an unknown id returns before it.
  if (id == -1) {
    for (listitem *l = qb_views_get_list(); l; l = l->next)
      ((QBViewWin *)l->data)->clear_background_image();
  } else if (QBViewWin *v = view_or_complain("view_clear_background_image", id)) {
    v->clear_background_image();
  } else {
    return;
  }
  redraw_all();
}

// An unknown name is not reported here. The lookup's answer goes straight into the result, and -1
// is the value that handle_key_press_win treats as "no such view".
void command_view_window_name_to_viewid(char *name) {
  command_result_append_int(qb_views_tkname_to_viewid(name));
}

void command_views_get_new_id(void) { command_result_append_int(qb_views_get_new_id()); }
void command_views_get_num(void) { command_result_append_int(qb_get_num_views()); }

void command_get_3d_cursor(void) {
  const Point3 *c = qb_get_3d_cursor();
  // %g keeps six significant digits, so 0.5 is returned as "0.5" but 1234567 as "1.23457e+06".
  command_result_appendf("%g %g %g", c->x, c->y, c->z);
}

// No id is passed, so the 3D view has to be looked up and may not exist. That case is told through
// display_message and not on the console.
void command_copy_3d_win_to_clipboard(void) {
  QBViewWin *v = qb_views_get_3d();
  if (!v) {
    display_message("no 3d window is available");
    return;
  }
  v->redraw();
  v->copy_image_to_clipboard();
  display_message("3D window image copied to system clipboard");
}

void command_zoomview(int id, int direction) {
  // The lookup serves only as a check of the id, because zoom_view takes the id itself.
  if (view_or_complain("zoomview", id)) zoom_view(id, direction);
}

// Each path appends something: an address, or "0" for an unknown window or an empty spot. A script
// can therefore test the result against "0" without handling an empty result as well.
void command_get_object_under_mouse(char *window_name, int x, int y) {
  QBViewWin *v = qb_views_tkname_to_view(window_name);
  if (!v) {
    std::printf("command_get_object_under_mouse - invalid view window name %s\n", window_name);
    command_result_append_string("0");
    return;
  }
  QBObject *o = view_get_object_under_mouse(v, x, y);
  if (o) command_result_append_address(o);
  else command_result_append_string("0");
}
