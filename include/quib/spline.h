/* Splining: the outlines of whole selected surfaces smoothed with a uniform
 * quadratic B-spline, each segment giving the preference `spline_steps`
 * points, as the whole-world step "spline" (`surface_spline`). */
#ifndef QUIB_SPLINE_H
#define QUIB_SPLINE_H

class QBObject;
struct Surface;

/* The largest number of corners a surface can hold. */
#define QB_SURFACE_MAX_CORNERS 65535

/* The number of corners the spline of a surface of n corners gets with the
 * given steps: a line keeps its end points (2 + steps * (n - 2)), a polygon
 * or closed line gets steps * n. */
long surface_spline_corner_count(int type, int n, int steps);

/* The spline of one surface with `steps` points per segment: its corners
 * are replaced by new vertices of its object on the curve (texture
 * coordinates 0, 0) and its old vertices that no other surface uses are
 * freed. 0 (nothing done) for fewer than 2 corners, steps below 1 or a
 * result beyond QB_SURFACE_MAX_CORNERS; else 1. The `object` argument is
 * not read: the surface's own object is used. No undo step. */
int surface_spline_steps(Surface *surface, int steps);
/* surface_spline_steps with the preference `spline_steps`. */
int surface_spline(Surface *surface, QBObject *object);

/* Handler of `surface_spline`: steps below 1 refuse with a message box;
 * surfaces whose spline would hold too many corners are left as they are,
 * with a message box. */
void spline_selected(void);

#endif
