/* Draw modes: the current tool of the views and the states a mouse drag
 * passes through, held in one process-wide integer.
 *
 * The table knows 22 rows: the tools move 0, rotate 1, extrude 2, the
 * line-drawing tools polygon 20, polyline 21, line 22, the primitive tools
 * circle 23 .. sphere 30 and block 33, light 31, zoom 32, and the drag states
 * subselect/submove 100 (two names, one code), subresize 101, subrotate 102,
 * subextrude 103. The mouse also leaves codes without a row in the variable
 * while a button is held (99 rubber band, 105 pan, 106 zoom, 107 spin, 108
 * line drawing finished, 109 walk, 999 an extrude that did not start).
 * Lookups scan the rows in order and stop at the first match. */
#ifndef QUIB_DRAW_MODE_H
#define QUIB_DRAW_MODE_H

enum {
  DRAW_MODE_MOVE = 0,
  DRAW_MODE_ROTATE = 1,
  DRAW_MODE_EXTRUDE = 2,
  DRAW_MODE_POLYGON = 20,
  DRAW_MODE_POLYLINE = 21,
  DRAW_MODE_LINE = 22,
  DRAW_MODE_CIRCLE = 23,
  DRAW_MODE_SPHERE = 30,
  DRAW_MODE_LIGHT = 31,
  DRAW_MODE_ZOOM = 32,
  DRAW_MODE_BLOCK = 33,
  DRAW_MODE_RUBBER_BAND = 99,
  DRAW_MODE_SUBMOVE = 100,
  DRAW_MODE_SUBRESIZE = 101,
  DRAW_MODE_SUBROTATE = 102,
  DRAW_MODE_SUBEXTRUDE = 103,
  DRAW_MODE_PAN = 105,
  DRAW_MODE_ZOOM_DRAG = 106,
  DRAW_MODE_SPIN = 107,
  DRAW_MODE_LINE_DONE = 108,
  DRAW_MODE_WALK = 109,
  DRAW_MODE_NONE = 999,
};

/* Manipulation types: which handles the selection box shows. */
enum { MANIP_NONE = 0, MANIP_MOVE = 1, MANIP_ROTATE = 2, MANIP_EXTRUDE = 3 };

/* The current draw mode (100 until start-up sets "move") and the manip type
 * of the row last set through set_new_draw_mode (1 at first). */
extern int draw_mode;
extern int manip_type;

/* Manip type of the first row with that code; -1 and a console line when
 * no row has it. */
int mode_to_manip_type(int mode);
/* Bit 0 of the row's selectable flag (tools where Shift with a press on
 * empty space adds to the selection); 0 without a row, silently. */
int mode_is_selectable(int mode);
/* The row's name (a constant); null and a console line without a row. */
const char *mode_to_string(int mode);
/* The code of the row with exactly that name (case-sensitive); 999 and a
 * console line without one. */
int string_to_mode(const char *name);
/* Makes the mode current: finishes a line drawing in progress, stores the
 * code and its manip type, tells the interface (set_draw_mode_ui <name>)
 * and redraws all views when the manip type changed. A code without a row
 * changes nothing (console lines only). */
void set_new_draw_mode(int mode);
/* The same by name (command set_draw_mode); an unknown name still finishes
 * a line drawing in progress and otherwise changes nothing. */
void set_new_draw_mode_string(char *name);
/* 1 for the line-drawing modes polygon, polyline and line. */
int draw_mode_is_line_drawing(int mode);

#endif
