/* The convex hull of the selected vertices as a new object. */
#ifndef QUIB_CONVEX_HULL_H
#define QUIB_CONVEX_HULL_H

#include "quib/list.h"

/* Handler of `convexhull`: with fewer than three selected vertices a message
 * box says so. Coplanar vertices (within the preference convexhull_precision)
 * give one polygon (convex_hull_2d); others a closed object "convexhull" of
 * triangles at the vertices rounded to 1e-5, added as the undo step "convex
 * hull" and selected. Points that span no volume after rounding, or too
 * little memory, give a message box and change nothing. */
void selected_make_convex_hull(void);

/* One polygon surface around the vertices (Point3 items), projected on the
 * coordinate plane that the normal of the first three faces most: a new
 * unnamed object added as the undo step "convex hull 2D". Points on a
 * straight stretch of the border are left out. 1 when made; 0 (a console
 * line only) for fewer than three points, first three in line, or a normal
 * with no single largest coordinate. */
int convex_hull_2d(listitem *vertices);

#endif
