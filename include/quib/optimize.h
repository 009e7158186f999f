/* Clean-up of objects: vertices at exactly the same place joined, repeated
 * corners and duplicate or degenerate surfaces removed, with the commands
 * `optimize` ("optimize vertices") and `optimize_surfaces` ("optimize
 * surfaces"), both recorded as whole-world steps. */
#ifndef QUIB_OPTIMIZE_H
#define QUIB_OPTIMIZE_H

#include "quib/vertex.h"

class QBObject;

/* Joins the vertices of the object and of its descendants that stand at
 * exactly the same place (-0 equals 0; a position that is not a number is
 * never joined): the first in list order stays, the corners of the others
 * move to it and they are freed. Then repeated corners are dropped from
 * every surface (surface_optimize). Returns the number of vertices freed.
 * Cost: linear in the geometry (a hash of positions). */
int object_optimize(QBObject *object);

/* surface_optimize on every surface of the object; the total of repeated
 * corners removed. */
int object_optimize_surface_vertices(QBObject *object);

/* 1 when both surfaces have the same number of corners and every vertex of
 * a is used by b; otherwise 0. */
int surface_compare(Surface *a, Surface *b);

/* Removes from the object and its descendants every surface that repeats an
 * earlier one (surface_compare), every one-corner surface and every
 * two-corner polygon, with the vertices only they used. An object other than
 * the world left without vertices and children is deleted, *deleted set to
 * 1 (else 0) and the count of removed objects grows. Returns the number of
 * surfaces removed. Cost: linear for meshes whose surfaces differ (surfaces
 * are grouped by their sorted vertex set). */
int object_optimize_surfaces(QBObject *object, int *deleted);

/* Kept for plug-ins: does nothing and returns 0. */
int object_delete_marked_vertices(QBObject *object);

/* Handler of `optimize`: object_optimize on each selected object as the step
 * "optimize vertices", then a message box with the count. */
void optimize_selected(void);
/* Handler of `optimize_surfaces`: object_optimize_surfaces on each selected
 * object that is not a light as the step "optimize surfaces", then a message
 * box with the counts. */
void selected_optimize_surfaces(void);

#endif
