// The create tools as the mouse handling reaches them: drawing polygons,
// polylines and lines point by point, dragging out primitives and placing
// lights. The mouse code calls these at fixed moments of a press, a motion
// and a release; the interactive drawing itself lives behind them.
#ifndef QUIB_VIEW_DRAW_TOOLS_H
#define QUIB_VIEW_DRAW_TOOLS_H

#include "quib/vector.h"

class QBViewWin;

// Finishes a line drawing in progress (polygon, polyline or line) as an
// object; nothing when none is in progress.
void cancel_draw_object(void);
// A press with a primitive tool (circle .. sphere, block): creates the
// primitive at the press point of the interaction record.
void draw_tool_press(QBViewWin *view, int x, int y);
// Pointer motion in a line-drawing mode, button held or not: the read-out of
// the pointer's point (snapped to the grid).
void draw_tool_show_coors(QBViewWin *view, Point3 *point, int x, int y);
// Motion with a button held in a primitive tool: the primitive follows.
void draw_tool_motion(QBViewWin *view, Point3 *point, int x, int y);
// The release of a line-drawing, primitive or light tool press.
void draw_tool_release(QBViewWin *view, Point3 *point, int x, int y, int button);

#endif
