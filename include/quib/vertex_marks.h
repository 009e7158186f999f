/* Vertex marks over object trees, and box selection of vertices.
 *
 * The mark is a scratch bit on every vertex: an operation sets it as it needs
 * and reads it back at once; it means nothing between operations and the
 * selection never depends on it. The tree functions walk the object, then
 * its descendants depth first in children order; lists are built by
 * prepending, so they hold the items in the reverse of the walk. Returned
 * lists are new: the caller frees them with list_free. */
#ifndef QUIB_VERTEX_MARKS_H
#define QUIB_VERTEX_MARKS_H

#include "quib/list.h"
#include "quib/vector.h"

class QBObject;

/* Mark of every vertex of the tree = bit 0 of value. */
void object_vertices_mark(QBObject *object, int value);
/* Mark of every vertex some surface of the tree uses = bit 0 of value. */
void object_mark_referenced_vertices(QBObject *object, int value);
/* Per object of the tree: clears all marks, then marks the vertices of its
 * selected (unselected) surfaces. */
void object_mark_vertices_of_selected_surfaces(QBObject *object);
void object_mark_vertices_of_unselected_surfaces(QBObject *object);
/* Prepends every surface of the tree that uses a marked vertex. */
void object_get_surfaces_part_marked(QBObject *object, listitem **list);
/* Prepends every surface of the tree that uses a selected vertex. */
void find_surfaces_with_selected_vertex(QBObject *object, listitem **list);
/* Marks exactly the vertices of the corners (all others of the scene
 * cleared) and returns the scene's surfaces that use a marked vertex. */
listitem *find_surfaces_of_svertexlist(listitem *corners);
/* Surface mode only: marks the vertices of the selected surfaces over the
 * scene and returns them; other modes: console line and null. */
listitem *find_vertices_of_selected_surfaces(void);

/* 1 when the point lies strictly between min and max on the two axes the
 * projection code compares (0/3 x,y; 1/4 z,y; 2/5 x,z); 0 for codes above 5. */
int point_inside_box2(unsigned int projection, Point3 *point, Point3 *max, Point3 *min);
/* Collects, from the object and its descendants that are visible and
 * unlocked, the lights whose location is inside and (vertex mode) the
 * vertices inside; each object with something inside goes once on the
 * object list. Hidden or locked objects are skipped, their children not. */
void find_points_inside(QBObject *object, Point3 *max, Point3 *min, int projection,
                        listitem **vertices, listitem **objects);
/* Selects (select 1) or deselects the vertices inside the box of the two
 * corners as seen through the projection code; select 0 and keep 0 clears
 * the selection first. Only vertex mode changes the selection by what was
 * found. The view is then redrawn through the redraw hook. */
void select_all_inside(Point3 *a, Point3 *b, int projection, int select, int keep);

#endif
