// The texture-coordinate editor's window: creation and closing, drawing,
// and the mouse.
#include "view/uv/uv_editor.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <X11/Xlib.h>
#include <tcl.h>
#include <tk.h>
#include <togl.h>

#include <cmath>
#include <cstdio>

#include "model/feedback.h"
#include "quib/gl_texture.h"
#include "quib/image.h"
#include "quib/mouse.h"
#include "quib/pref_values.h"
#include "quib/selection.h"
#include "quib/tcl.h"
#include "quib/vertex.h"
#include "quib/winglue.h"
#include "view/mouse_state.h"

// Shows one object's texture coordinates over its texture in a Togl widget and turns mouse drags
// into edits of them. A single UVEdit exists at a time: its constructor publishes it here and
// hooks it to selection changes, to world replacement and to the widget's reshape and display
// commands, and its destructor takes the hooks away again. The model holds the coordinates, the
// selection and the mapping to window pixels, while the window draws from it. A press picks a drag
// mode, moves preview the result as an outline or pan and zoom at once, and the release hands the
// edit to the model.
UVEdit *uv_editor = nullptr;

namespace {

void (*chained_world_replaced)(void) = nullptr;

// Takes a colour packed as 0xRRGGBB; the casts keep the low byte of each shift, so 0xFF8000 gives
// 255, 128, 0.
void colour_hex(unsigned int c) { glColor3ub((GLubyte)(c >> 16), (GLubyte)(c >> 8), (GLubyte)c); }

// OpenGL reads a polygon stipple as 32 rows of 32 bits, four bytes a row. 0xAA and 0x55 are the
// same alternating bits shifted by one, so swapping them by row makes a one-pixel checkerboard
// that covers half the pixels.
const GLubyte *checker_stipple() {
  static GLubyte pattern[128];
  for (int row = 0; row < 32; row++)
    for (int k = 0; k < 4; k++) pattern[row * 4 + k] = row % 2 ? 0x55 : 0xAA;
  return pattern;
}

// Also handed out as uv_edit_refresh, so it looks the editor up afresh and does nothing when none
// is open.
void refresh_editor(void) {
  if (!uv_editor) return;
  uv_editor->redraw();
  uv_editor->update_labels();
}

// Both arguments are ignored, which lets the constructor call this itself for the first fill. The
// model is rebuilt before the labels and the drawing are made from it.
void selection_followed(const char *, void *) {
  if (!uv_editor) return;
  uv_editor->model.rebuild();
  if (uv_editor->model.image && uv_editor->togl) {
    // A texture belongs to the context that is current when it is built, so the editor's own has
    // to be current first.
    uv_editor->set_current();
    texture_build(uv_editor->model.image);
  }
  refresh_editor();
}

// The hook is a single pointer, so whatever was installed before the editor has to be called from
// here or it would no longer run.
void editor_world_replaced(void) {
  if (uv_editor) uv_editor->model.forget();
  if (chained_world_replaced) chained_world_replaced();
}

void close_when_idle(ClientData) { command_closeuv(); }

// uv_display_cb and uv_reshape_cb: the widget's path, which must be a Togl
// widget; both store the size, redraw and refresh the labels.
int size_callback(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 2) {
    Tcl_WrongNumArgs(interp, 1, objv, "pathName");
    return TCL_ERROR;
  }
  Togl *togl = nullptr;
  if (Togl_GetToglFromObj(interp, objv[1], &togl) != TCL_OK) return TCL_ERROR;
  // A call for another Togl widget, or one that comes with no editor open, still succeeds but does
  // nothing.
  if (uv_editor && uv_editor->togl == togl) uv_editor->event_redisplay();
  return TCL_OK;
}

}  // namespace

// ---- Life ----

UVEdit::UVEdit(const char *tk_path) : QBWin(tk_path) {
  // Set before anything else, because the callbacks installed below find the editor through this
  // pointer.
  uv_editor = this;
  uv_edit_model = &model;
  uv_edit_refresh = refresh_editor;
  store_size();
  Tcl_Interp *interp = qb_get_tcl_interp();
  // The commands have to exist before the widget is configured to call them. Creating them again
  // for a later editor simply replaces the earlier ones.
  Tcl_CreateObjCommand(interp, "uv_reshape_cb", size_callback, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "uv_display_cb", size_callback, nullptr, nullptr);
  tcl_call(tk_path, "configure", "-reshapecommand", "uv_reshape_cb", nullptr);
  tcl_call(tk_path, "configure", "-displaycommand", "uv_display_cb", nullptr);
  qb_add_selection_changed_callback(selection_followed, nullptr);
  chained_world_replaced = model_feedback.world_replaced;
  model_feedback.world_replaced = editor_world_replaced;
  uv_add_commands();
  selection_followed("", nullptr);
}

UVEdit::~UVEdit() {
  qb_remove_selection_changed_callback(selection_followed);
  // The earlier hook is put back only while the editor's own is the one installed; otherwise a
  // hook set later would be lost.
  if (model_feedback.world_replaced == editor_world_replaced) model_feedback.world_replaced = chained_world_replaced;
  if (uv_editor == this) {
    uv_editor = nullptr;
    uv_edit_model = nullptr;
    uv_edit_refresh = nullptr;
  }
  // A drag cut short by closing gets no release event here, and a button left marked as held would
  // make event_mouse_down turn away every press in the next editor.
  if (mouse_state.held_button && drag_mode) mouse_state.held_button = 0;
}

void UVEdit::widget_destroyed() {
  QBWin::widget_destroyed();
  // The widget went without closeuv (its window was destroyed): close once
  // Tk has finished with it.
  Tcl_DoWhenIdle(close_when_idle, nullptr);
}

// The path is checked before the open editor is closed, so a wrong path leaves that editor as it
// was.
void command_inituv(const char *tk_path) {
  Tcl_Interp *interp = qb_get_tcl_interp();
  Togl *togl = nullptr;
  if (!interp || !tk_path || Togl_GetToglFromName(interp, tk_path, &togl) != TCL_OK) {
    // The failed lookup leaves its error text in the interpreter; it is cleared because the
    // message below reports the failure instead.
    if (interp) Tcl_ResetResult(interp);
    model_message("inituv: '%s' is not an OpenGL widget", tk_path ? tk_path : "");
    return;
  }
  if (uv_editor) command_closeuv();
  // The pointer is not kept here: the constructor stores it in uv_editor, and command_closeuv
  // deletes it from there.
  new UVEdit(tk_path);
}

void command_closeuv(void) {
  // A close still waiting from a destroyed widget is dropped, or it would later delete an editor
  // opened in the meantime.
  Tcl_CancelIdleCall(close_when_idle, nullptr);
  if (!uv_editor) return;
  std::fprintf(stderr, "UVEdit::destructor\n");
  delete uv_editor;
}

// ---- Labels ----

void UVEdit::update_labels() {
  tcl_set_string("uvedit_infolabel", model.info_label().c_str());
  // With surfaces being edited but no image, the second label keeps its former text.
  if (model.image || model.edited.empty()) tcl_set_string("uvedit_infolabel2", model.info_label2().c_str());
  tcl_set_string("uvedit_scale_label", model.scale_label().c_str());
  // The catch keeps an interface that lacks this procedure from raising an error.
  tcl_command("catch uv_do_sensitivity");
}

// ---- Drawing ----

void UVEdit::store_size() {
  get_size(&width, &height);
  // Halved as a float, so an odd width keeps its half: 301 pixels give 150.5.
  model.centre_x = (float)width / 2;
  model.centre_y = (float)height / 2;
}

// The size comes first, since redraw_noswap sets the viewport from it and the model places its
// points around the centre.
void UVEdit::event_redisplay() {
  store_size();
  redraw();
  update_labels();
}

void UVEdit::event_resize_window(int, int) { store_size(); }

void UVEdit::redraw() {
  if (!togl || !is_mapped()) return;
  redraw_noswap();
  swap_buffers();
}

void UVEdit::draw_texture_square() {
  float x0, y0, x1, y1;
  // v grows upwards and window y downwards, so (0, 1) is the square's top left corner and (1, 0)
  // its bottom right.
  model.uv_to_window(0, 1, &x0, &y0);
  model.uv_to_window(1, 0, &x1, &y1);
  if (draw_texture && model.image) {
    if (!model.image->index) texture_build(model.image);
    bind_texture(model.image);
    // White, so that the colour left from earlier drawing cannot tint the texture.
    glColor3f(1, 1, 1);
    glBegin(GL_QUADS);
    if (prefs_uveditor_tile) {
      // The whole window, the texture repeating so that the square falls in place.
      const float corners[4][2] = {{0, 0}, {(float)width, 0}, {(float)width, (float)height}, {0, (float)height}};
      for (const auto &c : corners) {
        float u, v;
        model.window_to_uv(c[0], c[1], &u, &v);
        // The object's own repeat and offset are applied on top of u and v: with repeat 2 and
        // offset 0.25, u from 0 to 1 reads the texture from 0.25 to 2.25, two copies across.
        glTexCoord2f(model.offset[0] + model.repeat[0] * u, model.offset[1] + model.repeat[1] * v);
        glVertex2f(c[0], c[1]);
      }
    } else {
      const float corners[4][4] = {{x0, y0, 0, 1}, {x1, y0, 1, 1}, {x1, y1, 1, 0}, {x0, y1, 0, 0}};
      for (const auto &c : corners) {
        glTexCoord2f(model.offset[0] + model.repeat[0] * c[2], model.offset[1] + model.repeat[1] * c[3]);
        glVertex2f(c[0], c[1]);
      }
    }
    glEnd();
    // The outline and the surfaces that follow are drawn in plain colours, so texturing and alpha
    // testing must not stay on.
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
  }
  glColor3f(0, 0, 0);
  glBegin(GL_LINE_LOOP);
  // The frame lies one pixel outside the square, so it does not cover the texture's edge.
  glVertex2f(x0 - 1, y0 - 1);
  glVertex2f(x1 + 1, y0 - 1);
  glVertex2f(x1 + 1, y1 + 1);
  glVertex2f(x0 - 1, y1 + 1);
  glEnd();
}

// Emits vertices only, so it must be called between glBegin and glEnd; the same walk then serves
// filled polygons, outlines and points.
static void surface_vertices(const UVEditModel &m, Surface *s) {
  for (listitem *c = s->svlist; c; c = c->next) {
    SVertex *sv = static_cast<SVertex *>(c->data);
    float x, y;
    m.uv_to_window(sv->u, sv->v, &x, &y);
    glVertex2f(x, y);
  }
}

void UVEdit::draw_surfaces() {
  colour_hex(prefs_uveditor_edgecol);
  glPolygonStipple(checker_stipple());
  if (prefs_uveditor_unselected_surface_stipple) {
    glEnable(GL_POLYGON_STIPPLE);
    // Every edited surface is filled here, the selected ones too; those are drawn over again
    // further down.
    for (Surface *s : model.edited) {
      glBegin(GL_POLYGON);
      surface_vertices(model, s);
      glEnd();
    }
    glDisable(GL_POLYGON_STIPPLE);
  }
  if (prefs_uveditor_antialias) {
    // Line smoothing works by lowering the alpha at a line's edges, which shows only with blending
    // on.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_LINE_SMOOTH);
  }
  for (Surface *s : model.edited) {
    glBegin(GL_LINE_LOOP);
    surface_vertices(model, s);
    glEnd();
  }
  glDisable(GL_LINE_SMOOTH);
  glDisable(GL_BLEND);
  // draw_box hides these corner points as well as the box, which keeps them out of the clipboard
  // copy.
  if (draw_box && model.select_mode == UV_SELECT_CORNERS) {
    set_col(4);
    glPointSize((float)prefs_vert_size);
    glBegin(GL_POINTS);
    for (Surface *s : model.edited) surface_vertices(model, s);
    glEnd();
  }
  // Selected parts come last so that they lie on top, since there is no depth test to sort them.
  colour_hex(prefs_uveditor_selectedcol);
  if (model.select_mode == UV_SELECT_CORNERS) {
    glPointSize(10);
    glBegin(GL_POINTS);
    for (SVertex *sv : model.selected_corners) {
      float x, y;
      model.uv_to_window(sv->u, sv->v, &x, &y);
      glVertex2f(x, y);
    }
    glEnd();
  } else {
    if (prefs_uveditor_selected_surface_stipple) {
      glEnable(GL_POLYGON_STIPPLE);
      for (Surface *s : model.selected_surfaces) {
        glBegin(GL_POLYGON);
        surface_vertices(model, s);
        glEnd();
      }
      glDisable(GL_POLYGON_STIPPLE);
    }
    for (Surface *s : model.selected_surfaces) {
      glBegin(GL_LINE_LOOP);
      surface_vertices(model, s);
      glEnd();
    }
  }
  glPointSize(1);
}

// The margin is in pixels, so it stays the same at every zoom: a box from 100 to 200 pixels across
// becomes 84 to 216.
void UVEdit::box_window_rect(float *l, float *t, float *r, float *b) const {
  model.uv_to_window(model.box.min_u, model.box.max_v, l, t);
  model.uv_to_window(model.box.max_u, model.box.min_v, r, b);
  *l -= (float)handle_margin, *t -= (float)handle_margin;
  *r += (float)handle_margin, *b += (float)handle_margin;
}

void UVEdit::draw_box_and_handles() {
  if (!model.box.valid) return;
  float l, t, r, b;
  box_window_rect(&l, &t, &r, &b);
  colour_hex(prefs_uveditor_selectedcol);
  // A box without extent has nothing to stretch, so it gets a cross instead of handles, and
  // hit_code offers no handles for it either.
  if (!model.box.extent) {
    const float cx = (l + r) / 2, cy = (t + b) / 2;
    glBegin(GL_LINES);
    glVertex2f(cx - 7, cy);
    glVertex2f(cx + 7, cy);
    glVertex2f(cx, cy - 7);
    glVertex2f(cx, cy + 7);
    glEnd();
    return;
  }
  glBegin(GL_LINE_LOOP);
  glVertex2f(l, t);
  glVertex2f(r, t);
  glVertex2f(r, b);
  glVertex2f(l, b);
  glEnd();
  const float h = (float)prefs_handle_size / 2, xs[3] = {l, (l + r) / 2, r}, ys[3] = {t, (t + b) / 2, b};
  for (float x : xs)
    for (float y : ys) {
      // The centre is left out, giving eight handles. Exact comparison works because x and y are
      // copied from these same arrays, and the margin keeps the three positions apart.
      if (x == xs[1] && y == ys[1]) continue;
      glRectf(x - h, y - h, x + h, y + h);
    }
}

void UVEdit::redraw_noswap() {
  if (!togl || !is_mapped()) return;
  set_current();
  glViewport(0, 0, width, height);
  prepare_opengl_mouse();
  // State that other drawing may have left on is switched off here rather than assumed to be off.
  glDisable(GL_BLEND);
  glDisable(GL_COLOR_LOGIC_OP);
  glDisable(GL_LIGHTING);
  glDisable(GL_LINE_STIPPLE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDrawBuffer(GL_BACK);
  const unsigned int bg = prefs_uveditor_bgcol;
  // Each colour byte is scaled to the range 0 to 1: 0x336699 gives 0.2, 0.4, 0.6.
  glClearColor((float)((bg >> 16) & 255) / 255, (float)((bg >> 8) & 255) / 255, (float)(bg & 255) / 255, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Without a depth test, later drawing covers earlier, so the order is texture, surfaces, then
  // box.
  draw_texture_square();
  draw_surfaces();
  if (draw_box) draw_box_and_handles();
}

void UVEdit::copy_map_to_clipboard() {
  draw_box = draw_texture = 0;
  // Drawn without a swap, so the stripped picture does not appear in the window; glFinish then
  // makes sure it is complete before it is copied.
  redraw_noswap();
  glFinish();
  float x0, y0, x1, y1;
  model.uv_to_window(0, 1, &x0, &y0);
  model.uv_to_window(1, 0, &x1, &y1);
  // A square from 50 to 150 across is copied from 49 with a width of 102.
  copy_image_section_to_clipboard((int)x0 - 1, (int)y0 - 1, (int)(x1 - x0) + 2, (int)(y1 - y0) + 2);
  model_message("TCE image copied to clipboard");
  draw_box = draw_texture = 1;
  redraw();
  update_labels();
}

// ---- Mouse ----

int UVEdit::hit_code(int x, int y) const {
  if (!model.box.valid) return 0;
  float l, t, r, b;
  box_window_rect(&l, &t, &r, &b);
  const float fx = (float)x, fy = (float)y;
  // Handles are centred on the widened edge, so half of each sticks out and the first test has to
  // reach that much further.
  if (fx < l - (float)prefs_handle_size / 2 || fx > r + (float)prefs_handle_size / 2 ||
      fy < t - (float)prefs_handle_size / 2 || fy > b + (float)prefs_handle_size / 2)
    return 0;
  if (model.box.extent) {
    const float h = (float)prefs_handle_size / 2, xs[3] = {l, (l + r) / 2, r}, ys[3] = {t, (t + b) / 2, b};
    // Left is 4, right 8, top 1 and bottom 2, with 16 added for the middle of a side: the top left
    // corner gives 5, the bottom right 10, the middle of the top 17.
    const int xbits[3] = {4, 0, 8}, ybits[3] = {1, 0, 2};
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 3; j++) {
        if (i == 1 && j == 1) continue;
        if (std::fabs(fx - xs[i]) <= h && std::fabs(fy - ys[j]) <= h)
          return xbits[i] | ybits[j] | (i == 1 || j == 1 ? 16 : 0);
      }
  }
  // The strip reached only by handles counts as outside wherever no handle was hit.
  if (fx < l || fx > r || fy < t || fy > b) return 0;
  const float m = (float)handle_margin;
  // The ring is the margin around the real box. For a box from 100 to 200 pixels each way, a point
  // at (90, 150) gives 65 and rotates, while (150, 150) gives 64 and moves.
  return fx < l + m || fx > r - m || fy < t + m || fy > b - m ? 65 : 64;
}

void UVEdit::event_mouse_down(XEvent *event) {
  if (mouse_state.held_button) return;  // another interaction runs
  const int button = (int)event->xbutton.button;
  if (button < 1 || button > 3) {
    // The wheel zooms.
    if (button == 4 || button == 5) model.zoom(button == 4 ? 10 : -10);
    return;
  }
  const unsigned state = event->xbutton.state;
  const int shift = (state & ShiftMask) != 0, control = (state & ControlMask) != 0;
  uniform_flag = control;
  add_flag = shift && button == 1;
  remove_flag = shift && button != 1;
  press_x = last_x = event->xbutton.x;
  press_y = last_y = event->xbutton.y;
  offset_x = offset_y = 0;
  set_current();
  prepare_opengl_mouse();
  // The preference swaps the roles of the middle and right buttons: one pans, the other zooms, or
  // pans too with Control held.
  const int pan_button = prefs_swap_middle_right_mbs ? 3 : 2;
  // Shift is tested first, so it starts a rubber band even over the box or a handle.
  if (add_flag || remove_flag) {
    drag_mode = 3;
  } else if (button == pan_button) {
    drag_mode = 2;
  } else if (button != 1) {
    drag_mode = control ? 2 : 1;
  } else {
    const int code = hit_code(press_x, press_y);
    if (code == 0) {
      drag_mode = 3;
    } else if (code == 64) {
      drag_mode = 4;
    } else if (code == 65) {
      drag_mode = 6;
    } else {
      drag_mode = 5;
      resize_handle = code;
    }
  }
  // These modes preview with an outline, and event_mouse_up calls rubber_band_cleanup for each of
  // them. Pan and zoom change the view itself and need none.
  if (drag_mode == 3 || drag_mode >= 4) rubber_band_init(this);
  mouse_state.held_button = button;
}

void UVEdit::draw_outline_moved(float du, float dv) {
  float x0, y0, x1, y1;
  model.uv_to_window(model.box.min_u + du, model.box.max_v + dv, &x0, &y0);
  model.uv_to_window(model.box.max_u + du, model.box.min_v + dv, &x1, &y1);
  rubber_band_draw_rect((int)x0, (int)y0, (int)(x1 - x0), (int)(y1 - y0));
}

// Each edge is scaled about the fixed point: with fixed_u 0.2 and factor 1.5, a box from 0.2 to
// 0.6 is outlined from 0.2 to 0.8.
void UVEdit::draw_outline_resized(float dx, float dy) {
  float fixed_u, fixed_v, fu, fv;
  model.resize_factors(resize_handle, dx, dy, uniform_flag, &fixed_u, &fixed_v, &fu, &fv);
  float x0, y0, x1, y1;
  model.uv_to_window((model.box.min_u - fixed_u) * fu + fixed_u, (model.box.max_v - fixed_v) * fv + fixed_v, &x0, &y0);
  model.uv_to_window((model.box.max_u - fixed_u) * fu + fixed_u, (model.box.min_v - fixed_v) * fv + fixed_v, &x1, &y1);
  rubber_band_draw_rect((int)x0, (int)y0, (int)(x1 - x0), (int)(y1 - y0));
}

// A turned box is no longer upright, so the rectangle helper cannot draw it; the four corners are
// turned one by one and joined by lines.
void UVEdit::draw_outline_rotated(float degrees) {
  const float corners[4][2] = {{model.box.min_u, model.box.min_v},
                               {model.box.max_u, model.box.min_v},
                               {model.box.max_u, model.box.max_v},
                               {model.box.min_u, model.box.max_v}};
  prepare_opengl_mouse();
  colour_hex(prefs_uveditor_selectedcol);
  glBegin(GL_LINE_LOOP);
  for (const auto &c : corners) {
    float u = c[0], v = c[1], x, y;
    model.rotate_point(degrees, &u, &v);
    model.uv_to_window(u, v, &x, &y);
    glVertex2f(x, y);
  }
  glEnd();
}

void UVEdit::event_mouse_move(XEvent *event) {
  const int x = event->xmotion.x, y = event->xmotion.y;
  char text[64];
  float u, v;
  model.window_to_uv((float)x, (float)y, &u, &v);
  std::snprintf(text, sizeof text, "%.3f %.3f", u, v);
  // While rotating, the label shows the angle instead of the position.
  if (drag_mode != 6) tcl_set_string("uvedit_coor_label", text);
  switch (drag_mode) {
    case 0:
      set_cursor(hit_code(x, y));
      break;
    case 1:
      model.zoom(last_y - y);
      break;
    case 2:
      // Pan and zoom go by the step since the last event, and dividing by the scale turns pixels
      // into the model's units: 30 pixels at scale 2 add 15.
      model.pan_x += (float)(x - last_x) / model.scale;
      model.pan_y += (float)(y - last_y) / model.scale;
      redraw();
      break;
    case 3:
      rubber_band_start_frame();
      rubber_band_draw_rect(press_x, press_y, x - press_x, y - press_y);
      rubber_band_end_frame();
      break;
    case 4: {
      float du, dv;
      // Move, resize and rotate measure from the press, because the model stays unchanged until
      // the release and each outline starts again from the original box.
      model.offset_to_uv((float)(x - press_x), (float)(y - press_y), &du, &dv);
      rubber_band_start_frame();
      draw_outline_moved(du, dv);
      rubber_band_end_frame();
      break;
    }
    case 5:
      rubber_band_start_frame();
      draw_outline_resized((float)(x - press_x), (float)(y - press_y));
      rubber_band_end_frame();
      break;
    case 6: {
      // Only sideways movement turns: 40 pixels at 0.5 degrees each make 20 degrees.
      const float a = (float)(x - press_x) * (float)prefs_mouse_rotate_degs;
      rubber_band_start_frame();
      draw_outline_rotated(a);
      rubber_band_end_frame();
      std::snprintf(text, sizeof text, "%g deg", a);
      tcl_set_string("uvedit_coor_label", text);
      break;
    }
    default:
      break;
  }
  // Updated after the switch, since zoom and pan have just used the former position.
  last_x = x, last_y = y;
  offset_x = x - press_x, offset_y = y - press_y;
}

void UVEdit::event_mouse_up(XEvent *event) {
  if (!drag_mode) return;
  const int x = event->xbutton.x, y = event->xbutton.y;
  set_current();
  const int mode = drag_mode;
  // Cleared before the model is changed, so that whatever the edit sets off finds no drag under
  // way.
  drag_mode = 0;
  mouse_state.held_button = 0;
  switch (mode) {
    case 3:
      rubber_band_cleanup();
      model.pick((float)press_x, (float)press_y, (float)x, (float)y, add_flag, remove_flag);
      break;
    case 4: {
      rubber_band_cleanup();
      float du, dv;
      model.offset_to_uv((float)(x - press_x), (float)(y - press_y), &du, &dv);
      // A click that did not move is no edit, but the refresh still follows.
      if (du != 0 || dv != 0) model.move(du, dv);
      refresh_editor();
      break;
    }
    case 5:
      rubber_band_cleanup();
      model.resize(resize_handle, (float)(x - press_x), (float)(y - press_y), uniform_flag);
      refresh_editor();
      break;
    case 6:
      rubber_band_cleanup();
      if (x != press_x) model.rotate((float)(x - press_x) * (float)prefs_mouse_rotate_degs);
      refresh_editor();
      break;
    // Zoom and pan were applied during the moves, so nothing remains to be done.
    default:
      break;
  }
  set_cursor(0);
}
