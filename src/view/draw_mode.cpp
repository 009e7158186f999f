// The draw-mode table, the current tool and its manip type, and the command
// that switches tools.
#include "quib/draw_mode.h"

#include <cstdio>
#include <cstring>

#include "quib/tcl.h"
#include "quib/view.h"
#include "view/draw_tools.h"

// Ties tool names, mode numbers and manip types together through one table, and keeps the current
// tool in two globals that set_new_draw_mode changes together. A switch by name finds the number
// and then goes through the switch by number. Both finish a line drawing while draw_mode still
// holds the old tool. An unknown name or number leaves the current tool as it was.
int draw_mode = DRAW_MODE_SUBMOVE;
int manip_type = MANIP_MOVE;

namespace {

struct DrawModeRow {
  const char *name;
  signed char mode;
  unsigned char selectable;
  int manip;
};

const DrawModeRow draw_mode_table[22] = {
    {"move", 0, 1, MANIP_MOVE},
    {"rotate", 1, 1, MANIP_ROTATE},
    {"extrude", 2, 1, MANIP_EXTRUDE},
    {"polygon", 20, 0, MANIP_NONE},
    {"polyline", 21, 0, MANIP_NONE},
    {"line", 22, 0, MANIP_NONE},
    {"circle", 23, 0, MANIP_NONE},
    {"disk", 24, 0, MANIP_NONE},
    {"rect", 25, 0, MANIP_NONE},
    {"grid", 26, 0, MANIP_NONE},
    {"mesh", 27, 0, MANIP_NONE},
    {"box", 28, 0, MANIP_NONE},
    {"cylinder", 29, 0, MANIP_NONE},
    {"sphere", 30, 0, MANIP_NONE},
    {"light", 31, 0, MANIP_NONE},
    {"zoom", 32, 0, MANIP_NONE},
    {"block", 33, 0, MANIP_NONE},
    {"subselect", 100, 0, MANIP_NONE},
    {"submove", 100, 0, MANIP_NONE},
    {"subresize", 101, 0, MANIP_NONE},
    {"subrotate", 102, 0, MANIP_NONE},
    {"subextrude", 103, 0, MANIP_NONE},
};

// The first match wins: 100 stands in two rows, so it reads back as "subselect", although
// "submove" also maps to 100.
const DrawModeRow *row_of(int mode) {
  for (const DrawModeRow &row : draw_mode_table)
    if (row.mode == mode) return &row;
  return nullptr;
}

}  // namespace

int mode_to_manip_type(int mode) {
  if (const DrawModeRow *row = row_of(mode)) return row->manip;
  std::printf("ERROR!!! mode %d has no equiv manip type!\n", mode);
  return -1;
}

int mode_is_selectable(int mode) {
  const DrawModeRow *row = row_of(mode);
  return row ? (row->selectable & 1) : 0;
}

const char *mode_to_string(int mode) {
  if (const DrawModeRow *row = row_of(mode)) return row->name;
  std::printf("ERROR!!! mode %d has no equiv string!\n", mode);
  return nullptr;
}

int string_to_mode(const char *name) {
  for (const DrawModeRow &row : draw_mode_table)
    if (name && std::strcmp(row.name, name) == 0) return row.mode;
  std::printf("ERROR!!! mode %s has no equiv number!\n", name ? name : "(null)");
  return DRAW_MODE_NONE;
}

int draw_mode_is_line_drawing(int mode) {
  return mode == DRAW_MODE_POLYGON || mode == DRAW_MODE_POLYLINE || mode == DRAW_MODE_LINE;
}

void set_new_draw_mode(int mode) {
  const int old_manip = manip_type;
  if (draw_mode_is_line_drawing(draw_mode)) cancel_draw_object();
  // Looked up before any state changes, so a failed lookup leaves draw_mode and manip_type alone
  // and sends nothing to Tcl.
  const char *name = mode_to_string(mode);
  if (!name) {
    std::printf("ERROR!!! set_new_draw_mode_string %d has no equiv string!\n", mode);
  } else {
    draw_mode = mode;
    manip_type = mode_to_manip_type(mode);
    tcl_call("set_draw_mode_ui", name, nullptr);
  }
  // Move to rotate changes the manip type and redraws; box to sphere keeps MANIP_NONE and does
  // not.
  if (manip_type != old_manip) redraw_all();
}

void set_new_draw_mode_string(char *name) {
  // Runs before the name is looked up, so even an unknown name ends the drawing. The second
  // cancel, in set_new_draw_mode, then finds nothing in progress.
  if (draw_mode_is_line_drawing(draw_mode)) {
    cancel_draw_object();
    redraw_all();
  }
  const int mode = string_to_mode(name);
  if (mode == DRAW_MODE_NONE) {
    std::printf("ERROR!!! set_new_draw_mode %s has no equiv number!\n", name ? name : "(null)");
    return;
  }
  set_new_draw_mode(mode);
}
