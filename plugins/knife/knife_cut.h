// The geometry of the knife tool: an edge cut by a knife triangle, surfaces
// split between their two new corners, the inside test of a closed knife
// and the list intersection the cut-away uses.
#ifndef KNIFE_CUT_H
#define KNIFE_CUT_H

#include <vector>

#include "quib.h"

// One triangle of a knife surface: its corners and the normal of the knife
// surface it came from.
struct KnifeTriangle {
  Point3 v0, v1, v2;
  Point3 normal;
};

// The triangles of a knife surface (its triangulation), each with the
// surface's normal.
std::vector<KnifeTriangle> wynknife_surface_triangles(Surface *surface);
// The triangles of every surface of the knife, each with its own normal.
std::vector<KnifeTriangle> wynknife_object_triangles(QBObject *knife);

// Where the edge from a to b crosses the triangle: true with the edge
// parameter t (strictly between 0 and 1) and the point, false when it does
// not cross (parallel, outside the triangle, a degenerate triangle).
bool wynknife_crossing(const Point3 &a, const Point3 &b, const KnifeTriangle &t, float *param,
                       Point3 *point);
// Cuts the edge with the triangle: a new vertex at the crossing in every
// surface of the edge, its texture coordinates interpolated per surface.
// The new vertex, or null when the edge is not cut.
Vertex *wynknife_cut_edge(QBEdge_t *edge, const KnifeTriangle &t);
// Splits every surface that uses two of the new vertices at corners that
// are not neighbours into two surfaces along the line between them; returns
// how many surfaces were split.
int wynknife_split_surfaces(const std::vector<Vertex *> &new_vertices);
// True when the point lies on or behind every triangle's plane (within a
// small tolerance): inside a convex closed knife.
bool wynknife_point_inside(const Point3 &point, const std::vector<KnifeTriangle> &triangles);
// Puts at the head of *result every item of a that b also holds; returns
// how many.
int wynknife_list_intersection(listitem **result, listitem *a, listitem *b);

#endif
