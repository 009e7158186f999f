// The create tools' side of the mouse handling. Interactive drawing of new
// objects is not built yet: a line-drawing tool shows where the pointer is,
// and presses with the create tools make nothing.
#include "view/draw_tools.h"

#include "quib/messages.h"

void cancel_draw_object(void) {}

void draw_tool_press(QBViewWin *, int, int) {}

void draw_tool_show_coors(QBViewWin *, Point3 *point, int, int) { show_coors(point); }

void draw_tool_motion(QBViewWin *, Point3 *, int, int) {}

void draw_tool_release(QBViewWin *, Point3 *, int, int, int) {}
