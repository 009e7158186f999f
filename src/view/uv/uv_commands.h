// The texture-coordinate editor's commands (`uv_*`), added to the command
// registry when the first editor opens. They work on the open editor; with
// none open they change nothing and say so on the status line.
#ifndef QUIB_VIEW_UV_COMMANDS_H
#define QUIB_VIEW_UV_COMMANDS_H

void uv_flip(int horizontal);
void uv_selectmode(int mode);
void uv_rotate(float degrees);
void uv_remap(int type);
void uv_snap_together(void);
void uv_select_all(void);
void uv_clear_selection(void);
void uv_get_selected_vertices(void);
void uv_get_selected_surfaces(void);
void uv_view_reset(void);
void uv_redisplay(void);
void uv_zoom(int steps);
void uv_set_scale(float scale);
void uv_snap_to_side(const char *side);
void uv_move_to(float u, float v);
void uv_move_relative(float du, float dv);
void uv_get_bb_centre(void);
void uv_snap_to_edges(int axes);
void uv_update_texture_size(void);
void uv_get_bb_size(void);
void uv_size_to(float width, float height);
void uv_select_surfaces_in_primary(void);
void uv_do_lscm(void);
void uv_lock_uv(void);
void uv_unlock_uv(void);
void uv_copy_to_clipboard(void);
void uv_copy_map_to_clipboard(void);

#endif
