// Small polygon routines of the nubble tool: polygon area and centroid (a fan
// of triangles from the last corner), the angle between two rays in the
// plane, and the distance from a point to a segment. Plain functions over
// coordinate arrays; computed in double precision.
#ifndef NUBBLE_GEOMETRY_H
#define NUBBLE_GEOMETRY_H

struct Point3;

// Sum over i = 0 .. n-3 of the areas of the triangles (P_i, P_i+1, P_n-1):
// the area of a convex planar polygon. An edge of length 0 adds 0.
double nubble_polygon_area(int n, const float *xs, const float *ys, const float *zs);

// The centroids of the same triangles weighted by their areas. A polygon of
// no area (all corners on one line or one point) has the mean of its
// corners as its centroid, so the answer is always finite.
void nubble_polygon_centroid(int n, const float *xs, const float *ys, const float *zs, double out[3]);

// The angle at Q2 from the ray toward Q1 to the ray toward Q3, counter-
// clockwise, in 0 .. 2 pi; 0 when the rays are degenerate.
double nubble_angle_2d(double q1x, double q1y, double q2x, double q2y, double q3x, double q3y);

// Distance from q to the segment a b (to a when a equals b).
double nubble_point_segment_distance(const Point3 &q, const Point3 &a, const Point3 &b);

#endif
