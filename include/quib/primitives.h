/* Primitive shapes: new polygon objects of simple shapes, and builders that
 * add a shape to a given object.
 *
 * Every builder puts its vertices at their final place in world coordinates
 * and returns the object; a new object is not in the scene (the caller adds
 * it to the world and records the undo step) and belongs to the caller. The
 * builders never touch the world, the selection, undo or the views. Segment
 * and cell counts and the sphere and mesh variants come from the preference
 * variables (prefs_num_surface_div, prefs_cylinder_segments, ...), read at
 * every call.
 *
 * Plane codes (the view projection codes): 0 front (XY, front faces +z),
 * 1 left (ZY, -x), 2 top (XZ, +y), 3 back (XY, -z), 4 right (ZY, +x),
 * 5 bottom (XZ, -y). As an axis code (cylinders): 0 and 3 the z axis, 1 and
 * 4 the x axis, 2 and 5 the y axis. Other codes are not refused: they give
 * degenerate shapes at the origin.
 *
 * Cost: O(vertices + corners) per shape; lists grow at their ends in O(1). */
#ifndef QUIB_PRIMITIVES_H
#define QUIB_PRIMITIVES_H

#include "quib/object.h"
#include "quib/texture_mapping.h"
#include "quib/vector.h"

/* ---- Unit shapes about the origin (the create tools and new_cube) ---- */

/* New object "box": a cube of edge 1 centred at the origin. */
QBObject *create_regular_cube(void);
/* create_regular_cube moved by the point. */
QBObject *create_regular_cube_at(Point3 *point);
/* New object "sphere" of radius 0.5 about the origin (prefs_num_surface_div segments). */
QBObject *create_regular_sphere(void);
/* The same sphere about the point. */
QBObject *create_regular_sphere_at(Point3 *point);
/* New object "disk" of radius 0.5 in the plane, prefs_disk_segments rim
 * vertices, planar texture coordinates and normals. */
QBObject *create_regular_disk(int plane);
/* New object "ellipse": a closed line of radius 0.5 in the plane with
 * prefs_ellipse_segments points. */
QBObject *create_regular_elipse(int plane);
/* add_rect, add_grid, add_mesh over the corners (-0.5, -0.5, -0.5) and (0.5, 0.5, 0.5). */
QBObject *create_regular_rect(int plane);
QBObject *create_regular_grid(int plane);
QBObject *create_regular_mesh(int plane);
/* New object "cylinder" of radius 0.5 and height 1 along the axis code,
 * with both caps when prefs_cylinder_has_ends is set. */
QBObject *new_cylinder(int axis);
/* New object "block": the unit cube whose faces are divided into
 * prefs_blockx x prefs_blocky x prefs_blockz quads (each at least 1). */
QBObject *create_regular_block(void);

/* ---- Shapes fitted to two corners (in any order) ---- */

/* New object "box" spanning a and b, location at their midpoint; the int is not used. */
QBObject *add_cube(int unused, Point3 *a, Point3 *b);
/* New sphere filling the box a-b; null (with a message box) when
 * prefs_num_surface_div is below 3. The int is not used. */
QBObject *add_sphere(int unused, Point3 *a, Point3 *b);
/* New object "sphere" with per-axis radii about the centre, location at the
 * centre, crease angle 45. */
QBObject *add_sphere_size_centre(Point3 *radii, Point3 *centre);
/* New disk about the origin with radii half the box's extents along the
 * plane's axes and prefs_disk_segments rim vertices (at least 3). */
QBObject *add_disk(int plane, Point3 *a, Point3 *b);
/* New ellipse about the origin, radii as add_disk, prefs_ellipse_segments
 * points (at least 3). */
QBObject *add_circle(int plane, Point3 *a, Point3 *b);
/* New object "rect": one quad in the plane through a, spanning a-b on the
 * plane's axes, with planar texture coordinates. Equal corners give a unit
 * square about that point. */
QBObject *add_rect(int plane, Point3 *a, Point3 *b);
/* New object "grid": prefs_grid_object_x + 1 and prefs_grid_object_y + 1
 * lines across the rectangle a-b in the plane through a. */
QBObject *add_grid(int plane, Point3 *a, Point3 *b);
/* New object "mesh": prefs_meshx x prefs_meshy cells over the rectangle a-b
 * in the plane through a, checkered with materials 0 and 1, quads or
 * triangle pairs (prefs_mesh_triangles), planar texture coordinates. */
QBObject *add_mesh(int plane, Point3 *a, Point3 *b);
/* Sets a and b to the corners of a unit square in the plane about the
 * centre (all three axes when cube is nonzero). */
void make_regular_shape(int plane, Point3 *a, Point3 *b, Point3 *centre, int cube);

/* ---- Builders into a given object (each returns the object) ---- */

/* Appends a box of the given sizes centred at the origin (8 vertices, 6 quads). */
QBObject *object_add_cube_view(QBObject *object, float sx, float sy, float sz);
/* Appends a sphere of the radius about the origin, prefs_num_surface_div segments. */
QBObject *object_add_sphere_view(QBObject *object, float radius);
/* Adds a cylinder about the origin along the axis code, prefs_cylinder_segments
 * vertices per ring, with the caps asked for. */
QBObject *object_add_cylinder_view(QBObject *object, int axis, float radius, float height,
                                   int cap_a, int cap_b);

/* ---- Stand-alone shapes ---- */

/* New object "ellipse": one closed line of count points in the plane about the origin. */
QBObject *new_circle(int plane, float rx, float ry, int count);
/* New object "arc": one open line from start to end degrees (equal angles:
 * the full circle) in the plane about the origin. */
QBObject *new_arc(int plane, float radius, float start, float end, int segments);
/* New icosahedron of unit radius about the origin (no name), planar texture coordinates. */
QBObject *create_ico(void);

#endif
