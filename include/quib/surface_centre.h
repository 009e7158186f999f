/* Surface centres and neighbouring corners, for the operations that reshape
 * surfaces (smooth, spike, slice) and for plug-ins. */
#ifndef QUIB_SURFACE_CENTRE_H
#define QUIB_SURFACE_CENTRE_H

#include "quib/vertex.h"

/* The surface's centre becomes the mean of its corner positions ((0, 0, 0)
 * for a surface without corners). */
void qb_surface_calc_centre(Surface *surface);
/* The same, and the mean texture coordinates of its corners go to u and v
 * (0, 0 without corners; either pointer may be null). */
void qb_surface_calc_centre_uv(Surface *surface, float *u, float *v);
/* 1 when b is the vertex of the corner after or before a's corner in the
 * surface (both used by it); otherwise 0. */
int qb_surface_vertices_are_adjacent(Surface *surface, Vertex *a, Vertex *b);

#endif
