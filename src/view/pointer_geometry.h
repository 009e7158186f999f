// The pointer in a view's model space: window points unprojected through
// the view's own projection, the direction of the pointer ray, and which
// face or handle of the selection box lies under the pointer.
#ifndef QUIB_VIEW_POINTER_GEOMETRY_H
#define QUIB_VIEW_POINTER_GEOMETRY_H

#include "quib/vector.h"

class QBViewWin;

// The window point (window->x, window->y with y downwards, window->z the
// depth from 0 to 1) as a model point, through the view's projection and
// position (the view's context is made current).
void mouse_to_world(QBViewWin *view, const Point3 *window, Point3 *world);
// The unit direction of the pointer ray at (x, y): from depth 0 to 0.9.
Point3 mouse_ray_direction(QBViewWin *view, int x, int y);
// The face code (0..5) of the selection box under (x, y), or -1 (at once
// when the selection's box is not valid). `out` receives the pointer's
// model point at window depth 999.
int check_side(int x, int y, QBViewWin *view, Point3 *out);
// The pick name of the handle or cone of the box under (x, y), or -1; `out`
// the pointer's model point at window depth 998.
int check_handle(int x, int y, QBViewWin *view, Point3 *out);

#endif
