// The texture-coordinate editor's commands and their registration.
#include "view/uv/uv_commands.h"

#include "model/feedback.h"
#include "quib/command.h"
#include "quib/pref_values.h"
#include "quib/selection.h"
#include "quib/undo_steps.h"
#include "view/uv/uv_editor.h"

namespace {

// The open editor's state, or null after saying that none is open.
UVEditModel *open_model() {
  // Getters that run with no editor open still return to their caller normally; the message is the
  // only sign of it, so each command tests the returned pointer before using it.
  if (!uv_edit_model) model_message("The texture coordinate editor is not open");
  return uv_edit_model;
}

// The hook may be null, so it is tested on each call. Commands call this only where the model
// method they use does not refresh by itself.
void refresh() {
  if (uv_edit_refresh) uv_edit_refresh();
}

}  // namespace

// A nonzero argument mirrors u about the box centre, 0 mirrors v. No refresh is needed here, since
// the model refreshes after each change of coordinates.
void uv_flip(int horizontal) {
  if (UVEditModel *m = open_model()) m->flip(horizontal);
}

// The model's set_select_mode converts the selection and recomputes the box but does not call the
// hook, hence the refresh here. It also runs when the mode was ignored, which costs only a redraw.
void uv_selectmode(int mode) {
  if (UVEditModel *m = open_model()) {
    m->set_select_mode(mode);
    refresh();
  }
}

void uv_rotate(float degrees) {
  if (UVEditModel *m = open_model()) m->rotate(degrees);
}

void uv_remap(int type) {
  if (UVEditModel *m = open_model()) m->remap(type);
}

// Needs corner mode with at least one corner selected; otherwise the model reports that and
// records no undo step.
void uv_snap_together(void) {
  if (UVEditModel *m = open_model()) m->snap_together();
}

void uv_select_all(void) {
  if (UVEditModel *m = open_model()) {
    m->select_all();
    refresh();
  }
}

void uv_clear_selection(void) {
  if (UVEditModel *m = open_model()) {
    m->clear_selection();
    refresh();
  }
}

// Reports the length of the corner list itself. Corners that are covered only through selected
// surfaces are not counted.
void uv_get_selected_vertices(void) {
  if (UVEditModel *m = open_model()) command_result_append_int((int)m->selected_corners.size());
}

void uv_get_selected_surfaces(void) {
  if (UVEditModel *m = open_model()) command_result_append_int((int)m->selected_surfaces.size());
}

void uv_view_reset(void) {
  if (UVEditModel *m = open_model()) {
    // Pan 0 and scale 1 put the middle of the texture at the middle of the window, one texture
    // pixel to one window pixel.
    m->pan_x = m->pan_y = 0;
    m->scale = 1;
    refresh();
  }
}

void uv_redisplay(void) {
  if (open_model()) refresh();
}

void uv_zoom(int steps) {
  if (UVEditModel *m = open_model()) m->zoom(steps);
}

void uv_set_scale(float scale) {
  if (UVEditModel *m = open_model()) {
    // Zero and negative scales are ignored because the pixel conversions divide by the scale; the
    // view then keeps its old zoom.
    if (scale > 0) m->scale = scale;
    refresh();
    model_feedback.redraw_all();
  }
}

void uv_snap_to_side(const char *side) {
  if (UVEditModel *m = open_model()) m->snap_to_side(side);
}

void uv_move_to(float u, float v) {
  if (UVEditModel *m = open_model()) m->move_to(u, v);
}

void uv_move_relative(float du, float dv) {
  if (UVEditModel *m = open_model()) m->move(du, dv);
}

// Answers "0 0" both without an editor and with an empty selection, so a script can read two
// numbers in either case. The box must be tested first, as its stored limits mean nothing while it
// is not valid.
void uv_get_bb_centre(void) {
  UVEditModel *m = open_model();
  if (!m || !m->box.valid) {
    command_result_append_string("0 0");
    return;
  }
  command_result_appendf("%g %g", m->box_centre_u(), m->box_centre_v());
}

// The argument is a bit mask: 1 stretches u, 2 stretches v and 3 does both.
void uv_snap_to_edges(int axes) {
  if (UVEditModel *m = open_model()) m->snap_to_edges(axes);
}

// Takes the size from the preferences even when a texture image is loaded; the next rebuild of the
// model chooses the size anew. The fallback to 256 keeps both sizes above zero, which the
// conversions between pixels and coordinates rely on as divisors.
void uv_update_texture_size(void) {
  if (UVEditModel *m = open_model()) {
    m->tex_w = prefs_uv_default_texture_width > 0 ? prefs_uv_default_texture_width : 256;
    m->tex_h = prefs_uv_default_texture_height > 0 ? prefs_uv_default_texture_height : 256;
    refresh();
  }
}

// Gives width and height in texture coordinates, not pixels: a box from u 0.25 to 0.75 has width
// 0.5. A single selected corner is a valid box and also gives "0 0".
void uv_get_bb_size(void) {
  UVEditModel *m = open_model();
  if (!m || !m->box.valid) {
    command_result_append_string("0 0");
    return;
  }
  command_result_appendf("%g %g", m->box.max_u - m->box.min_u, m->box.max_v - m->box.min_v);
}

void uv_size_to(float width, float height) {
  if (UVEditModel *m = open_model()) m->size_to(width, height);
}

// Carries the editor's surface selection over to the main selection. Both select modes must be on
// surfaces; each failed test leaves both selections as they were.
void uv_select_surfaces_in_primary(void) {
  UVEditModel *m = open_model();
  if (!m) return;
  if (m->select_mode != UV_SELECT_SURFACES || m->selected_surfaces.empty()) {
    model_message("no TCE surfaces selected");
    return;
  }
  if (qb_get_select_mode() != SELECT_MODE_SURFACE) {
    model_message("Change the primary select-mode to Surface for this to work");
    return;
  }
  // The count is taken now because the selection_changed call below rebuilds the editor, and with
  // it the list being counted.
  const int n = (int)m->selected_surfaces.size();
  listitem *surfaces = nullptr;
  // Items are added at the head, so walking backwards gives a list in the same order as the
  // vector.
  for (auto it = m->selected_surfaces.rbegin(); it != m->selected_surfaces.rend(); ++it)
    list_add_item_head(&surfaces, *it);
  // The undo step has to come before clear_selection, while the old selection is still there to be
  // recorded.
  add_undoable_change_selection("Select TCE surfaces");
  clear_selection();
  qb_selection_select_by_surfaces(surfaces);
  list_free(&surfaces);
  find_bounding_box();
  model_feedback.status();
  selection_changed("select_tce_surfaces");  // rebuilds the editor
  model_feedback.redraw_all();
  model_message("%d surfaces selected", n);
}

void uv_do_lscm(void) {
  if (UVEditModel *m = open_model()) m->unwrap();
}

// Applies to the corners the selection covers in either mode, so selecting a surface locks all its
// corners.
void uv_lock_uv(void) {
  if (UVEditModel *m = open_model()) m->lock(1);
}

void uv_unlock_uv(void) {
  if (UVEditModel *m = open_model()) m->lock(0);
}

// Draws without swapping buffers, copies that image, then draws normally so that the window shows
// a complete frame again. The window itself is tested as well as the model, since the two are
// separate pointers.
void uv_copy_to_clipboard(void) {
  if (!open_model() || !uv_editor) return;
  uv_editor->redraw_noswap();
  uv_editor->copy_image_to_clipboard();
  uv_editor->redraw();
}

void uv_copy_map_to_clipboard(void) {
  if (open_model() && uv_editor) uv_editor->copy_map_to_clipboard();
}

// May be called each time an editor opens: the static flag lets the registration run once and
// turns later calls into no-ops.
void uv_add_commands(void) {
  static bool added = false;
  if (added) return;
  added = true;
// Uses one name for both the command's text and its function, so the two cannot drift apart. The
// letters in args must match the function's parameters in number and type: d for int, f for float,
// s for a string.
#define UVC(name, nargs, args, usage, description) \
  qb_add_command_full(#name, QB_COMMAND_FUNC(name), nargs, args, usage, description)
  // This one is written out because its command name differs from its function's name, which the
  // macro cannot express.
  qb_add_command("closeuv", QB_COMMAND_FUNC(command_closeuv));
  UVC(uv_flip, 1, "d", "<0 or 1 horiz or vert>", "uv editor flip");
  UVC(uv_selectmode, 1, "d", "<0 or 1 - surface or vertex>", "uv editor select mode");
  UVC(uv_rotate, 1, "f", "<angle>", "uv editor rotate");
  UVC(uv_remap, 1, "d", "<0-4>", "uv editor map");
  qb_add_command_full("uv_snap_together", QB_COMMAND_FUNC(uv_snap_together), 0, nullptr, "", "uv editor snap");
  qb_add_command("uv_select_all", QB_COMMAND_FUNC(uv_select_all));
  qb_add_command("uv_clear_selection", QB_COMMAND_FUNC(uv_clear_selection));
  qb_add_command("uv_get_selected_vertices", QB_COMMAND_FUNC(uv_get_selected_vertices));
  qb_add_command("uv_get_selected_surfaces", QB_COMMAND_FUNC(uv_get_selected_surfaces));
  qb_add_command("uv_view_reset", QB_COMMAND_FUNC(uv_view_reset));
  qb_add_command("uv_redisplay", QB_COMMAND_FUNC(uv_redisplay));
  UVC(uv_zoom, 1, "d", "dist", "uv editor zoom");
  UVC(uv_set_scale, 1, "f", "<scale>", "uv editor set the zoom scale");
  UVC(uv_snap_to_side, 1, "s", "<top, bottom, left, right>",
      "uv editor move selection to loine up against the specified side");
  UVC(uv_move_to, 2, "ff", "<x, y>", "uv editor move selection to x, y");
  UVC(uv_move_relative, 2, "ff", "<x, y>", "uv editor - add x, y to selection");
  qb_add_command("uv_get_bb_centre", QB_COMMAND_FUNC(uv_get_bb_centre));
  UVC(uv_snap_to_edges, 1, "d", "// 1 = horiz, 2 = vert, 3 = both", "uv editor snap selection to edges");
  qb_add_command("uv_update_texture_size", QB_COMMAND_FUNC(uv_update_texture_size));
  qb_add_command("uv_get_bb_size", QB_COMMAND_FUNC(uv_get_bb_size));
  UVC(uv_size_to, 2, "ff", "<width, height>", "size the TCE selection to this size");
  qb_add_command("uv_select_surfaces_in_primary", QB_COMMAND_FUNC(uv_select_surfaces_in_primary));
  qb_add_command("uv_do_lscm", QB_COMMAND_FUNC(uv_do_lscm));
  qb_add_command("uv_lock_uv", QB_COMMAND_FUNC(uv_lock_uv));
  qb_add_command("uv_unlock_uv", QB_COMMAND_FUNC(uv_unlock_uv));
  qb_add_command("uv_copy_to_clipboard", QB_COMMAND_FUNC(uv_copy_to_clipboard));
  qb_add_command("uv_copy_map_to_clipboard", QB_COMMAND_FUNC(uv_copy_map_to_clipboard));
#undef UVC
}
