// Drawing colours from the colour preferences, the view label, cursors and
// the modifier bits of Tk event states.
#include <GL/gl.h>
#include <X11/X.h>

#include <cstdio>

#include "quib/pref_values.h"
#include "quib/tcl.h"
#include "quib/view.h"
#include "quib/winglue.h"

// Turns preference values into OpenGL colours, view labels and cursors, and reads modifier keys
// from X11 state bits. Colours pass through colour_pref_value, which gives 24 bits as 0xRRGGBB, or
// -1 for an index outside 0 to 15; set_col and set_col_alpha then split them into bytes. The
// drawing functions act on the current GL context, so the caller makes the right window current
// first.
long colour_pref_value(int index) {
  static const unsigned int *const colours[16] = {
      &prefs_col_foreground, &prefs_col_background, &prefs_col_line,   &prefs_col_selline,
      &prefs_col_vert,       &prefs_col_selvert,    &prefs_col_box,    &prefs_col_grid,
      &prefs_col_axis,       &prefs_col_3dgrid,     &prefs_col_3dbackground, &prefs_col_xaxis,
      &prefs_col_yaxis,      &prefs_col_zaxis,      &prefs_col_edge,   &prefs_col_locked};
  if (index < 0 || index > 15) return -1;
  return (long)(*colours[index] & 0xFFFFFFu);
}

void set_col(int index) {
  long c = colour_pref_value(index);
  if (c < 0) {
    std::printf("set_col - unknown colour index %d\n", index);
    return;
  }
  // The casts keep the low byte of each shift: 0x3366CC gives 0x33, then 0x3366 cut to 0x66, then
  // 0xCC.
  glColor3ub((GLubyte)(c >> 16), (GLubyte)(c >> 8), (GLubyte)c);
}

void set_col_alpha(int index, int alpha) {
  long c = colour_pref_value(index);
  if (c < 0) {
    std::printf("set_col - unknown colour index %d\n", index);
    return;
  }
  // alpha runs from 0 to 255; only its low byte is kept, so 256 would come out as 0.
  glColor4ub((GLubyte)(c >> 16), (GLubyte)(c >> 8), (GLubyte)c, (GLubyte)alpha);
}

void draw_window_label(QBViewWin *view) {
  // Filled on each call because it copies the label pointers, which may change; the colour table
  // can be static since it holds addresses.
  char *const labels[7] = {prefs_view_label_0, prefs_view_label_1, prefs_view_label_2,
                           prefs_view_label_3, prefs_view_label_4, prefs_view_label_5,
                           prefs_view_label_6};
  if (view->projection < 0 || view->projection > 6) {
    std::printf("unknown projection label for projection %d", view->projection);
    return;
  }
  glColor3ub(200, 200, 200);
  const char *label = labels[view->projection];
  view->draw_text(8, 17, label ? label : "");
}

void win_set_mode_cursor(QBWin *window, int mode) {
  static const char *const names[3] = {"fleur", "exchange", "diamond_cross"};
  if (mode < 0 || mode > 2 || !window->tkwin) return;
  tcl_call(window->path, "configure", "-cursor", names[mode], nullptr);
}

int qualifier_shift(unsigned int state) { return (state & ShiftMask) ? 1 : 0; }
int qualifier_control(unsigned int state) { return (state & ControlMask) ? 1 : 0; }
// Tk on X11 reports Alt as Mod1.
int qualifier_alt(unsigned int state) { return (state & Mod1Mask) ? 1 : 0; }

void set_busy_cursor(int) {}
void create_ui(void) {}
