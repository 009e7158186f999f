// The projections of coordwrap: each sets u, v of every corner of the listed
// surfaces (whole surfaces of the selection) from the corner positions the
// map gives.
#ifndef COORDWRAP_STYLES_H
#define COORDWRAP_STYLES_H

#include "coordwrap_map.h"
#include "quib/list.h"
#include "quib/vector.h"

struct Surface;

// Corner positions' box and mean (corners counted once per surface). An
// extent of 0 counts as 1, so that axis maps to 0 rather than to NaN.
struct CoordwrapBounds {
  Point3 min, max, centre;
  double ext[3];
};

// The settings of the global style: percentages and degrees.
struct CoordwrapGlobal {
  double stretch_x = 100, stretch_y = 100, shift_x = 0, shift_y = 0, rotate = 0;
};

CoordwrapBounds wyncoordwrap_bounds(listitem *surfaces, const CoordwrapMap &map);
// 0 X, 1 Y, 2 Z: the dominant axis of a normal (ties to X, then Y).
int wyncoordwrap_dominant_axis(const Point3 &normal);

// Styles 1 to 6: along X/Y (1, 2), Z/Y (3, 4), X/-Z (5, 6); even ones mirror u.
void wyncoordwrap_planar(listitem *surfaces, const CoordwrapMap &map, const CoordwrapBounds &b, int style);
// Every other style: each surface planar along the dominant axis of its normal.
void wyncoordwrap_box_by_normal(listitem *surfaces, const CoordwrapMap &map, const CoordwrapBounds &b);
// Style 7 (alignment 0 X, 1 Y, 2 Z), with the seam fix and, on request, the pole fix.
void wyncoordwrap_spherical(listitem *surfaces, const CoordwrapMap &map, const CoordwrapBounds &b, int align);
// Style 8.
void wyncoordwrap_cylindrical(listitem *surfaces, const CoordwrapMap &map, const CoordwrapBounds &b, int align);
// Style 10: surfaces facing along the axis are flat caps, the others style 8.
void wyncoordwrap_capped_cylinder(listitem *surfaces, const CoordwrapMap &map, const CoordwrapBounds &b,
                                  int align);
// Style 11: global positions by the dominant axis, stretched (with the
// owner's texture aspect), shifted and turned; surfaces lying wholly beyond
// ±1 are brought back by whole numbers.
void wyncoordwrap_global(listitem *surfaces, const CoordwrapMap &map, const CoordwrapGlobal &g);

// One surface whose u values straddle the texture's seam: they continue past 1.
void wyncoordwrap_seam_fix(Surface *surface);
// Corners on the pole axis take the middle of their surface's other u values.
void wyncoordwrap_pole_fix(listitem *surfaces, const Point3 &centre, int align);

#endif
