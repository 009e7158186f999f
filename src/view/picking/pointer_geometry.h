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
// The number of hit records of the last check_side or check_handle pick.
int pointer_last_box_pick_hits(void);
// The pick name of the handle or cone of the box under (x, y), or -1; `out`
// the pointer's model point at window depth 998.
int check_handle(int x, int y, QBViewWin *view, Point3 *out);

// The pointer ray at (x, y) met with the plane n·p + d = 0 (n a unit axis):
// false, with `out` the ray's point at depth 0.9, when the ray runs along
// the plane or (for a plane off the origin) meets it before that point.
bool mouse_to_point_on_plane(QBViewWin *view, int x, int y, const Point3 &n, float d, Point3 *out);
// The unit axis normal of the planes of a face code (0 and 3 z, 1 and 4 x,
// 2 and 5 y).
Point3 face_plane_normal(int face);
// The perspective view's point under the pointer: on the axis plane through
// the origin that faces the pointer ray's far point most; returns the face
// code of that plane.
int mouse_to_point_on_axis_plane(QBViewWin *view, int x, int y, Point3 *out);

#endif
