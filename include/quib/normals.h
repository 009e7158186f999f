/* Surface and corner normals, and the refresh of an object's derived data.
 *
 * Edits only flag what became stale (vertex normals-dirty bit, surface
 * normal-dirty bit, the object's geometry-changed and all-normals-dirty
 * flags); one refresh per object brings normals, centres and the stale
 * flags of edges and subdivided copies up to date. The refresh is
 * incremental: it recomputes the ring of surfaces around dirty vertices and
 * the corners at the dirty vertices, O(that ring); a full recomputation,
 * O(corners), runs only when the object's all-normals-dirty flag is set.
 * Corner normals are smoothed across edges whose surfaces meet at less than
 * the object's crease angle. Normals are always finite: a surface with no
 * area gets (0, 0, 0). */
#ifndef QUIB_NORMALS_H
#define QUIB_NORMALS_H

#include "quib/list.h"

class QBObject;
struct Surface;

/* The surface's unit normal (from the positions plus pending offsets) and
 * its centre (mean of the positions); fewer than three corners only clears
 * the normal-dirty bit. */
void surface_calc_normal(Surface *surface);
/* Refresh of one object (QBObject::refresh); children are not visited. */
void qb_object_refresh(QBObject *object);
/* Refresh of each listed object (not their children). */
void qb_objectlist_refresh(listitem *objects);
/* Refresh of the object, then of every descendant, depth first. */
void object_calc_normals(QBObject *object);
/* Flags all normals dirty and refreshes, for the object and every descendant. */
void object_calc_normals_force(QBObject *object);
/* object_calc_normals for each listed object. */
void objectlist_calc_normals(listitem *objects);
/* object_calc_normals_force for each listed object. */
void objectlist_calc_normals_force(listitem *objects);
/* object_calc_normals_force of the world; handler of "recalc_normals_all". */
void recalc_normals_all(void);
/* Repositions the object's built subdivided copies from their weights,
 * lowest first, and refreshes the normals of the copy of the current level
 * (QBObject::refresh_subdivision). The refresh calls it for a subdivided
 * object whose copies are not out of date. */
void qb_object_refresh_subdivision(QBObject *object);
/* qb_object_refresh_subdivision of each listed object. */
void qb_objectlist_refresh_subdivisions(listitem *objects);
/* Every surface of every built subdivided copy takes the material, smooth
 * and two-sided bits of its source surface. */
void qb_object_refresh_subdivision_material(QBObject *object);
/* Recomputes the normals of the surfaces flagged dirty and the corners at
 * dirty vertices, then the same for the highest built subdivided copy. With
 * flag 0 (a drag in progress) the marks stay for the final refresh; with any
 * other flag they are consumed and the all-normals-dirty flag cleared. */
void object_update_dirty_normals(QBObject *object, int flag);

#endif
