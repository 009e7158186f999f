// Splitting an edge of a polygon mesh at a point, for the tool plug-ins: a
// new vertex that every surface of the edge takes as a corner between the
// edge's ends. Unlike the midpoint insertion of the program, it never takes
// an existing vertex for the new one and costs O(corners of the edge's
// surfaces), not a search of the whole object.
#ifndef EDGE_SPLIT_H
#define EDGE_SPLIT_H

#include "quib.h"

// The new vertex at `point` in the object of the edge's surfaces; in each
// surface its corner goes between the neighbouring corners at v1 and v2,
// with texture coordinates and normal taken `share` of the way from v1's
// corner to v2's. Null, and nothing changed, when the edge has no surface
// or a surface lacks v1 and v2 as neighbouring corners.
Vertex *edge_split_at(QBEdge_t *edge, const Point3 &point, float share);

#endif
