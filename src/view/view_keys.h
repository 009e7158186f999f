// Keys pressed over a view: the single-key commands valid in every view, the
// key names that pan and zoom an orthographic view or move its background
// image, and those that turn or walk the 3D view's camera. The scripts send
// them through `keypress` (by view id) and `keypresswin` (by Tk path).
//
// The handlers reach the view through KeyView, so the rules run in the unit
// tests without a window.
#ifndef QUIB_VIEW_VIEW_KEYS_H
#define QUIB_VIEW_VIEW_KEYS_H

class QBCamera;

// What the key handlers need of a view.
class KeyView {
 public:
  virtual ~KeyView() = default;
  virtual int id() = 0;
  virtual int is_3d() = 0;
  virtual QBCamera *camera() = 0;
  virtual void move_view(float dx, float dy) = 0;
  virtual void scale_view(float f) = 0;
  virtual void scale_view2(float f) = 0;
  virtual void fit_selected() = 0;
  // The background image's offsets (pixels) and scale.
  virtual int &background_x() = 0;
  virtual int &background_y() = 0;
  virtual float &background_scale() = 0;
  virtual void redraw() = 0;
};

// The 3D view's anaglyph stereo eye distance (0.005 at start).
extern float anaglyph_stereo_eyedist;

// Handler of `keypress`: 1 when a key handler took the key, 0 for an unknown
// view id, while a mouse button is held, or for Shift or Control with a
// single character.
int handle_key_press(int view_id, const char *key, int state);
// Handler of `keypresswin`: the same for the view of a Tk path (0 when the
// path names no view).
int handle_key_press_win(const char *tk_path, const char *key, int state);

// Handlers of `keypress` and `keypresswin`: the result is 1 or 0.
void command_keypress(int view_id, const char *key, int state);
void command_keypresswin(const char *tk_path, const char *key, int state);

// The rules, on any view: a single character (upper case), a key name in an
// orthographic view, a key name in the 3D view. 1 when the key is theirs.
int handle_key_any_viewtype(KeyView &view, char key);
int handle_special_key_press(KeyView &view, const char *key, int state);
int handle_3d_key_press(KeyView &view, const char *key, int shift, int control, int alt);
// handle_key_press after the view was found.
int handle_key_press_view(KeyView &view, const char *key, int state);

// Moves the selection by d along the normalised sum of the normals of the
// selected whole surfaces, as the undoable move of `selected_translate`.
void selected_move_surfaces_forward(float d);

#endif
