/* Extrusion along a path: the first selected object holds a profile (one
 * surface, open or closed), the second a path (one surface of at least three
 * corners, open line or closed outline). The profile is turned to face the
 * first path segment and carried along the path; at each bend the ring is
 * turned by at most 90 degrees and joined to the previous segment by a
 * mitre. The result is a new object of rings joined by quads (no end caps),
 * added to the world as the undo step "Extrude along path". The two
 * selected objects are not changed. Cost: rings x profile points. */
#ifndef QUIB_EXTRUDE_PATH_H
#define QUIB_EXTRUDE_PATH_H

#include "quib/list.h"
#include "quib/vector.h"

struct Surface;

/* Handler of `extrude_along_path`: runs extrude_along_path; returns 1. */
int qb_extrude_along_path(void);
/* The sweep; refusals give a console line and a message box, and record
 * nothing. Returns 1 when the new object was recorded. */
int extrude_along_path(void);
/* New list of new loose vertices: each point p of the list becomes
 * R (p - centre) + centre, R the right-handed turn about the unit axis by the
 * angle whose cosine is c, c first limited to 0..1. A zero axis leaves the
 * points where they are. Free with list_free_all. */
listitem *eap_vtx_list_rotate(listitem *points, Point3 *centre, Point3 *axis, float c);
/* Appends the corner records to the surface and adds their number to its
 * corner count; the surface takes the records. */
void surface_append_vertlist(Surface *surface, listitem *corners);
/* New list of new loose vertices at the surface's corners, in corner
 * order. Free with list_free_all. */
listitem *eap_vtx_list_from_surface(Surface *surface);
/* The average of the points of the list ((0, 0, 0) for an empty list). */
Point3 eap_vtx_list_get_centre(listitem *points);
/* The normalised sum of the normalised cross products (p - centre) x
 * (next - centre) over consecutive pairs (the last and the first not
 * paired); (0, 0, 0) when the sum is zero. */
Point3 eap_vtx_list_get_normal(listitem *points, Point3 *centre);

#endif
