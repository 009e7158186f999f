/* Triangulation of polygons through the GLU tessellator. */
#ifndef QUIB_TRIANGULATE_H
#define QUIB_TRIANGULATE_H

#include "quib/list.h"

struct Surface;

/* New list of new triangle surfaces covering the polygon, in reverse order
 * of delivery; each has the polygon's properties and copies of its corners
 * (vertex, texture coordinates, corner normal). The surface is not changed;
 * the caller owns the list and the surfaces (qb_surfacelist_free). Null for
 * fewer than three corners and for a polygon the tessellator rejects (edges
 * crossing, nothing to fill), except that a rejected quad is split along its
 * first diagonal into (0, 1, 2) and (0, 2, 3). Works without an OpenGL
 * context. */
listitem *surface_get_triangulations(Surface *surface);

#endif
