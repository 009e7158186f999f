// The texture-coordinate editor's window: a Togl widget of its own that shows
// the edited object's texture as a square with the surfaces laid over it by
// their texture coordinates, and the mouse work on them (pan, zoom, rubber
// band, move, resize and rotate by the box's handles). One editor at a time.
#ifndef QUIB_VIEW_UV_EDITOR_H
#define QUIB_VIEW_UV_EDITOR_H

#include "quib/window.h"
#include "view/uv/uv_edit_model.h"

class UVEdit : public QBWin {
 public:
  UVEditModel model;

  // Binds the editor to the Togl widget at the path (checked by the caller).
  explicit UVEdit(const char *tk_path);
  ~UVEdit() override;
  void redraw_noswap() override;
  void redraw() override;
  void event_redisplay() override;
  void event_resize_window(int width, int height) override;
  void event_mouse_down(_XEvent *event) override;
  void event_mouse_move(_XEvent *event) override;
  void event_mouse_up(_XEvent *event) override;
  void widget_destroyed() override;

  // The info, scale and coordinate labels of the interface, then its
  // uv_do_sensitivity.
  void update_labels();
  // The texture square (one pixel more each way) to the clipboard, drawn
  // without the box and the texture.
  void copy_map_to_clipboard();

 private:
  int drag_mode = 0;  // 0 none, 1 zoom, 2 pan, 3 rubber band, 4 move, 5 resize, 6 rotate
  int press_x = 0, press_y = 0, last_x = 0, last_y = 0, offset_x = 0, offset_y = 0;
  int resize_handle = 0;
  int add_flag = 0, remove_flag = 0, uniform_flag = 0;
  int draw_box = 1, draw_texture = 1;
  const int handle_margin = 16;

  void store_size();
  void draw_texture_square();
  void draw_surfaces();
  void draw_box_and_handles();
  // The box widened by the margin, in window pixels: left, top, right, bottom.
  void box_window_rect(float *l, float *t, float *r, float *b) const;
  // 0 outside the widened box, a handle code, 65 in the ring, 64 inside.
  int hit_code(int x, int y) const;
  void draw_outline_moved(float du, float dv);
  void draw_outline_resized(float dx, float dy);
  void draw_outline_rotated(float degrees);
};

// The open editor, or null.
extern UVEdit *uv_editor;

// Handlers of `inituv` and `closeuv`.
void command_inituv(const char *tk_path);
void command_closeuv(void);
// Adds the editor's `uv_` commands and `closeuv` (once per process).
void uv_add_commands(void);

#endif
