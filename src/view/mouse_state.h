// The interaction record: the one process-wide state of the mouse buttons
// in the views, shared by the press, motion and release handlers, the
// selection drags, the create tools and the keyboard.
#ifndef QUIB_VIEW_MOUSE_STATE_H
#define QUIB_VIEW_MOUSE_STATE_H

#include "quib/vector.h"

struct MouseState {
  int held_button;      // 0 when no interaction runs, else the button (1..3)
  int button_at_press;  // kept after the release for the walk rates
  int mode_at_press;    // the draw mode before the press, restored at the release
  int press_x, press_y; // window pixels, y downwards
  int last_x, last_y;   // the previous motion position
  int shift, control, alt;
  int add, remove;      // Shift in a selectable tool: button 1 adds, 2 and 3 remove
  int paint;            // Control and Shift: paint selection
  int axis_code;        // face code of the plane under the pointer at the press
  Point3 start, current, press;
  Point3 ray;           // unit direction of the pointer ray at the press
  Point3 box_max, box_min, box_centre;  // the selection box at the press
};

extern MouseState mouse_state;

#endif
