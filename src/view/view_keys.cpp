// Keys in the views. Editing operations run through their rows of the
// command table, so a key works once its operation's command does.
#include "view/view_keys.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/feedback.h"
#include "quib/camera.h"
#include "quib/command.h"
#include "quib/draw_mode.h"
#include "quib/mouse.h"
#include "quib/object.h"
#include "quib/pref_values.h"
#include "quib/selection.h"
#include "quib/tcl.h"
#include "quib/translate.h"
#include "quib/view.h"
#include "quib/winglue.h"

float anaglyph_stereo_eyedist = 0.005f;

namespace {

// Zoom steps per key press, the second with Shift held. Three plain presses zoom by 1.1 x 1.1 x
// 1.1, about 1.33.
const float kKeyZoom = 1.1f, kKeyZoomShift = 1.5f;

// Runs a command of the table by its words; says so when it is not built.
void run_command(std::vector<std::string> words) {
  command_t *c = qb_find_command(words[0].c_str());
  if (!c || !c->handler) {
    model_message("%s is not available", words[0].c_str());
    return;
  }
  std::vector<char *> argv;
  // The pointers refer to the strings in `words`, which this function holds by value. They stay
  // valid until do_command returns and no longer.
  for (std::string &w : words) argv.push_back(&w[0]);
  do_command((int)argv.size(), argv.data());
}

void redraw_views(void) { model_feedback.redraw_all(); }

// A display switch: flipped, the interface told, the message of its new value.
void toggle(int *flag, const char *on, const char *off) {
  *flag = !*flag;
  // Called after the flip, so a listener that reads the flag sees its new value. The flag's
  // address tells it which variable changed.
  model_feedback.linked_var_changed(flag);
  model_message("%s", *flag ? on : off);
}

// Thin adapter that passes each request on to a real view. It does not own the view, and
// handle_key_press creates one on the stack for a single key press.
class ViewWinKeys : public KeyView {
 public:
  explicit ViewWinKeys(QBViewWin *v) : view(v) {}
  int id() override { return view->id; }
  // Projection 6 is the 3D view; 0 to 5 are the orthographic ones.
  int is_3d() override { return view->projection == 6; }
  QBCamera *camera() override { return view->get_camera(); }
  void move_view(float dx, float dy) override { view->move_view(dx, dy); }
  void scale_view(float f) override { view->scale_view(f); }
  void scale_view2(float f) override { view->scale_view2(f); }
  void fit_selected() override { view->fit_selected(); }
  // The background accessors return references, so the handlers change the view's fields in place
  // and must ask for the redraw themselves.
  int &background_x() override { return view->background_image_xoffset; }
  int &background_y() override { return view->background_image_yoffset; }
  float &background_scale() override { return view->background_image_scale; }
  void redraw() override { view->redraw(); }

 private:
  QBViewWin *view;
};

// The script is passed as an argument and not as the format, so a percent sign in it is not
// interpreted.
void eval_tcl(const char *script) { tcl_command("%s", script); }

}  // namespace

void selected_move_surfaces_forward(float d) {
  Point3 direction;
  // Fails when no whole surface is selected, in which case nothing moves.
  if (!qb_selection_get_direction(&direction)) {
    model_message("move along normals: no whole surfaces selected");
    return;
  }
  // The direction has unit length, so d is the distance moved and its sign picks the side:
  // direction (0, 0, 1) with d = -2 gives the offset (0, 0, -2).
  Point3 offset = {direction.x * d, direction.y * d, direction.z * d};
  selected_translate(&offset);
}

// Expects the character already in upper case, as handle_key_press_view supplies it. Switches that
// exist separately for 3D and orthographic views are chosen by the kind of view the key was
// pressed over, and only views of that kind are redrawn.
int handle_key_any_viewtype(KeyView &view, char key) {
  const bool in_3d = view.is_3d() != 0;
  switch (key) {
    // 8 is the ASCII backspace character, and 27 below is escape.
    case 8:
    case '.':
      run_command({"delete"});
      break;
    case 27:
      clear_selection();
      redraw_views();
      break;
    case '1':
    case '2':
      // '1' sends 0 and '2' sends 1. In an orthographic view both keys do nothing, yet they still
      // count as handled.
      if (in_3d) tcl_command("ui_view_camera_set_walk %d %d", view.id(), key == '2');
      break;
    case '?':
      list_objects();
      break;
    case 'B':
      run_command({"surface_bevel"});
      break;
    case 'C':
      run_command({"combine_surfaces"});
      break;
    case 'D':
      // The preview has one flag for the 3D window and another for the orthographic views, so
      // switching it in one kind leaves the other unchanged.
      if (in_3d) {
        toggle(&prefs_preview_subdivisions_3d, "subdivision preview ON in 3D window",
               "subdivision preview OFF in 3D window");
        redraw_3d();
      } else {
        toggle(&prefs_preview_subdivisions_orth, "subdivision preview on", "subdivision preview off");
        redraw_orth();
      }
      break;
    case 'E':
      set_new_draw_mode(DRAW_MODE_EXTRUDE);
      redraw_orth();
      model_message("drag selection in orth window to extrude");
      break;
    case 'F':
      view.fit_selected();
      break;
    case 'G':
    case 'O':
    case 'S':
    case 'V':
      // Only four letters reach this line, so after G, O and S are ruled out the remaining one is
      // V. All views are redrawn, because the select mode is not specific to one kind of view.
      set_new_select_mode(key == 'G' ? SELECT_MODE_GROUP
                                     : key == 'O' ? SELECT_MODE_OBJECT : key == 'S' ? SELECT_MODE_SURFACE : SELECT_MODE_VERTEX);
      redraw_views();
      break;
    case 'H':
      run_command({"hide_selected"});
      break;
    case 'I':
      run_command({"surface_indent"});
      break;
    case 'K':
      run_command({"lock_selected"});
      break;
    case 'L':
      run_command({"select_loop"});
      break;
    case 'M':
      set_new_draw_mode(DRAW_MODE_MOVE);
      redraw_orth();
      model_message("move/resize");
      break;
    case 'N':
      if (in_3d) {
        toggle(&prefs_show_3d_normals, "display of normals ON in 3D window", "display of normals OFF in 3D window");
        redraw_3d();
      } else {
        toggle(&prefs_show_normals_orth, "display of normals ON", "display of normals OFF");
        redraw_orth();
      }
      break;
    case 'R':
      set_new_draw_mode(DRAW_MODE_ROTATE);
      redraw_orth();
      model_message("rotate");
      break;
    case 'T':
      if (in_3d) {
        toggle(&prefs_view3dtextures, "textures ON in 3D window", "textures OFF in 3D window");
        redraw_3d();
      } else {
        toggle(&prefs_orth_textures, "textures ON", "textures OFF");
        redraw_orth();
      }
      break;
    case 'W':
      // The 3D switch counts the other way: 0 is filled.
      if (in_3d) {
        // The messages are swapped compared with the orthographic case: flipping 0 to 1 here turns
        // wireframe on, while flipping prefs_filled_orth to 1 turns filling on.
        toggle(&prefs_view3dmode, "wireframe view", "filled view");
        redraw_3d();
      } else {
        toggle(&prefs_filled_orth, "filled view", "wireframe view");
        redraw_orth();
      }
      break;
    default:
      // An unlisted character returns before the status update below, as nothing has changed.
      return 0;
  }
  model_feedback.status();
  return 1;
}

int handle_special_key_press(KeyView &view, const char *key, int state) {
  const int shift = qualifier_shift((unsigned)state), control = qualifier_control((unsigned)state),
            alt = qualifier_alt((unsigned)state);
  // Shift changes the size of the step and not the action: the zoom factor becomes 1.5 instead of
  // 1.1, and panning uses the fast pixel distance.
  const float f = shift ? kKeyZoomShift : kKeyZoom;
  const float p = (float)(shift ? prefs_key_fast_move_pixels : prefs_key_move_pixels);
  const int b = prefs_key_background_image_move_pixels;
  const std::string k = key;
  if (k == "Up" || k == "Down") {
    const bool up = k == "Up";
    // Control is tested before Alt, so Control+Alt+Up zooms the view and does not touch the
    // background image.
    if (control) {
      if (up)
        view.scale_view(f);
      else
        view.scale_view2(f);
    } else if (alt) {
      // With Alt the arrows act on the background image: Shift scales it, and without Shift it is
      // shifted by b pixels. Multiplying for Up and dividing for Down by the same factor makes the
      // two undo each other.
      if (shift) {
        if (up)
          view.background_scale() *= (float)prefs_background_image_zoom_factor;
        else
          view.background_scale() /= (float)prefs_background_image_zoom_factor;
      } else {
        view.background_y() += up ? -b : b;
      }
      view.redraw();
    } else {
      view.move_view(0, up ? p : -p);
    }
  } else if (k == "Left" || k == "Right") {
    const bool left = k == "Left";
    // Alt moves the background image sideways by the fixed step b; Shift speeds up only the
    // panning below. Control is not tested for Left and Right.
    if (alt) {
      view.background_x() += left ? b : -b;
      view.redraw();
    } else {
      view.move_view(left ? p : -p, 0);
    }
  } else if (k == "plus") {
    if (control)
      view.scale_view(f);
    else
      selected_move_surfaces_forward((float)prefs_move_normal_distance);
  } else if (k == "minus" || k == "underscore") {
    if (control)
      view.scale_view2(f);
    else
      selected_move_surfaces_forward((float)-prefs_move_normal_distance);
  } else if (k == "equal") {
    // Without Control this key does nothing but is still reported as taken.
    if (control) view.scale_view(f);
  } else if (k == "Delete" || k == "BackSpace") {
    run_command({"delete"});
  } else if (k == "bracketright") {
    // The selection may show in every view, so the script ends with a redraw of all of them. The
    // steps 1.1 and 0.9 are not exact opposites: one of each leaves 0.99 of the size. The brace
    // keys' 2 and 0.5 cancel exactly.
    eval_tcl("quib scale 1.1 1.1 1.1 ; quib redraw_all");
  } else if (k == "bracketleft") {
    eval_tcl("quib scale 0.9 0.9 0.9 ; quib redraw_all");
  } else if (k == "braceright") {
    eval_tcl("quib scale 2 2 2 ; quib redraw_all");
  } else if (k == "braceleft") {
    eval_tcl("quib scale 0.5 0.5 0.5 ; quib redraw_all");
  } else {
    return 0;
  }
  return 1;
}

int handle_3d_key_press(KeyView &view, const char *key, int shift, int control, int alt) {
  QBCamera *camera = view.camera();
  // A view without a camera has nothing to steer, so the key is refused before any field is read.
  if (!camera) return 0;
  // Shift makes walking steps five times longer but turns only three times wider.
  const float d = camera->move_dist * (shift ? 5.0f : 1.0f), a = camera->move_angle * (shift ? 3.0f : 1.0f);
  const float k = (float)prefs_key_rotate_degs_3d, f = shift ? kKeyZoomShift : kKeyZoom;
  const bool walk = camera->walk_vehicle != 0;
  const std::string name = key;
  if (name == "Left" || name == "Right") {
    const bool left = name == "Left";
    // Without the walk vehicle the arrows change the camera's rotation by a fixed number of
    // degrees, whatever Shift says. When walking they turn the camera, or slide it sideways with
    // Alt.
    if (!walk)
      camera->rotation.y += left ? -k : k;
    else if (alt)
      left ? camera->move_left(d) : camera->move_right(d);
    else
      left ? camera->turn_left(a) : camera->turn_right(a);
  } else if (name == "Down" || name == "Up") {
    const bool up = name == "Up";
    // Outside walk mode Control scales by a fixed 1.1 and Alt has no effect. In walk mode Alt is
    // tested before Control, so with both held the camera moves up or down and does not tilt.
    if (!walk) {
      if (control)
        camera->scale = up ? camera->scale * 1.1f : camera->scale / 1.1f;
      else
        camera->rotation.x += up ? -k : k;
    } else if (alt) {
      up ? camera->move_up(d) : camera->move_down(d);
    } else if (control) {
      up ? camera->turn_up(a) : camera->turn_down(a);
    } else {
      up ? camera->move_forward(d) : camera->move_back(d);
    }
  } else if (name == "bracketright") {
    eval_tcl("quib scale 1.1 1.1 1.1");
    return 1;
  } else if (name == "bracketleft") {
    eval_tcl("quib scale 0.9 0.9 0.9");
    return 1;
  } else if (name == "braceright") {
    eval_tcl("quib scale 2 2 2");
    return 1;
  } else if (name == "braceleft") {
    eval_tcl("quib scale 0.5 0.5 0.5");
    return 1;
  } else if (name == "plus") {
    if (control)
      camera->scale *= f;
    else
      selected_move_surfaces_forward((float)prefs_move_normal_distance);
  } else if (name == "minus" || name == "underscore") {
    if (control)
      camera->scale /= f;
    else
      selected_move_surfaces_forward((float)-prefs_move_normal_distance);
  } else if (name == "equal") {
    if (control) camera->scale *= f;
  } else if (name == "Delete" || name == "BackSpace") {
    run_command({"delete"});
  } else if (name == "comma" || name == "period") {
    // The change is made to a global and not to this view's camera, so it applies wherever that
    // value is read. From 0.005, one press of period gives 0.006.
    anaglyph_stereo_eyedist += name == "comma" ? -0.001f : 0.001f;
    std::printf("anaglyph_stereo_eyedist %f\n", anaglyph_stereo_eyedist);
  } else {
    return 0;
  }
  // The branches that get here change camera fields directly, which draws nothing by itself, so
  // one redraw serves them all.
  view.redraw();
  return 1;
}

int handle_key_press_view(KeyView &view, const char *key, int state) {
  const int shift = qualifier_shift((unsigned)state), control = qualifier_control((unsigned)state),
            alt = qualifier_alt((unsigned)state);
  // While a button is down every key is refused, so a drag in progress is not disturbed by a key
  // command.
  if (mouse_button_held()) return 0;
  // Must precede strlen, which requires a non-null string.
  if (!key || !key[0]) return 0;
  // One character is a plain key, and anything longer is a key name such as "Left" or "plus".
  // Plain keys are refused with Shift or Control held, but Alt is not checked.
  if (std::strlen(key) < 2) {
    if (shift || control) return 0;
    // "g" and "G" therefore select the same command. The cast to unsigned char is needed because
    // toupper is undefined for negative values other than EOF.
    handle_key_any_viewtype(view, (char)std::toupper((unsigned char)key[0]));
    model_feedback.status();
    return 1;
  }
  // The two handlers' own results are not passed on: any key name that gets this far is answered
  // with 1.
  if (view.is_3d())
    handle_3d_key_press(view, key, shift, control, alt);
  else
    handle_special_key_press(view, key, state);
  return 1;
}

int handle_key_press(int view_id, const char *key, int state) {
  QBViewWin *view = qb_winid_to_view(view_id);
  if (!view) return 0;
  // Built per call and discarded on return, so no adapter can outlive its view.
  ViewWinKeys keys(view);
  return handle_key_press_view(keys, key, state);
}

int handle_key_press_win(const char *tk_path, const char *key, int state) {
  const int id = qb_views_tkname_to_viewid(tk_path);
  // -1 is the lookup's answer for a path that names no view.
  if (id == -1) return 0;
  return handle_key_press(id, key, state);
}

void command_keypress(int view_id, const char *key, int state) {
  command_result_append_int(handle_key_press(view_id, key, state));
}

void command_keypresswin(const char *tk_path, const char *key, int state) {
  command_result_append_int(handle_key_press_win(tk_path, key, state));
}
