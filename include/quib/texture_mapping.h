/* Texture coordinates by projection: planar mappings along the six view axes
 * fitted to a box, and a spherical mapping about the centre of a box with
 * repairs for the seams it leaves.
 *
 * Mapping types: 0 front, 1 left, 2 top, 3 back, 4 right, 5 bottom (the view
 * projection codes) project along that view's axis; 6 is spherical (only
 * surfaces_calc_texture_coors and surfaces_calc_texture_coors_bound take
 * it). Any other type leaves every corner at u = v = 0.
 *
 * These functions change only the u and v of surface corners: no vertex,
 * flag, normal or undo step is touched (callers record the undo step). Lists
 * of surfaces are read, never changed. Cost: O(corners), except FixUVWrap
 * and sphere_fix_polar_mapping, O(corners²) per surface. */
#ifndef QUIB_TEXTURE_MAPPING_H
#define QUIB_TEXTURE_MAPPING_H

#include "quib/list.h"
#include "quib/vector.h"

class QBObject;
struct Surface;

enum { TEXTURE_MAPPING_SPHERE = 6 };

/* Planar mapping of every corner of the object's surfaces, fitted to the box
 * whose minimum is the object's own vertex minimum and whose extent is that
 * of the object tree; then each child in turn with its own box. */
void calc_texture_coors(QBObject *object, int type);
/* surfaces_calc_texture_coors_bound with the selection's bounding box and
 * scale (1, 1, 1); used by the remap command. */
void surfaces_calc_texture_coors(listitem *surfaces, int type);
/* Planar mapping (types 0-5) fitted to the box lo-hi and multiplied by the
 * scale, or the spherical mapping about the box centre (type 6). */
void surfaces_calc_texture_coors_bound(listitem *surfaces, int type, Point3 *lo, Point3 *hi,
                                       Point3 *scale);
/* When two corners' u differ by 0.5 or more, lifts the u below 0.5 by 1 and
 * then lowers all by 1 if that keeps the span nearer [0, 1]. */
void FixUVWrap(Surface *surface);
/* Corners on the polar axis (axis 0 x, 2 z, other values y) through the
 * centre get the mid u of the surface's other corners; the seam is repaired. */
void sphere_fix_polar_mapping(listitem *surfaces, int axis, Point3 *centre);
/* Cylindrical mapping of the object's own surfaces about the y axis, printing
 * every position and (u, v) on the console; the int is not used. */
void crap_calc_texture_coors(QBObject *object, int unused);

#endif
