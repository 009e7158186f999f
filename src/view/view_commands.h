// Handlers of the view commands of the built-in table. A view id that names
// no view prints "<command> - invalid viewid <id>" on the console and leaves
// the result empty.
#ifndef QUIB_VIEW_VIEW_COMMANDS_H
#define QUIB_VIEW_VIEW_COMMANDS_H

void command_view_get_projection(int id);
void command_view_get_camera(int id);
void command_viewid_to_entity(int id);
void command_view_camera_is_walk(int id);
void command_view_camera_get_fov(int id);
void command_view_camera_set_fov(int id, int degrees);
void command_view_camera_set_walk(int id, int walk);
void command_view_set_aa(int id, int on);
void command_view_fit_all(int id);
void command_view_fit_selected(int id);
void command_view_goto_selected(int id);
void command_view_reset(int id);
void command_view_redraw(int id);
void command_view_copy_to_clipboard(int id);
void command_view_clear_background_image(int id);
void command_view_window_name_to_viewid(char *name);
void command_views_get_new_id(void);
void command_views_get_num(void);
void command_get_3d_cursor(void);
void command_copy_3d_win_to_clipboard(void);
void command_zoomview(int id, int direction);
// The handle of the object seen under (x, y) of the view on that Tk window,
// "0" when none; an unknown window name prints a console line.
void command_get_object_under_mouse(char *window_name, int x, int y);

// fit_selected_all without each view's own redraw, for a caller that redraws
// every view itself right after (a load: each view is drawn once).
void fit_selected_all_undrawn(void);

#endif
