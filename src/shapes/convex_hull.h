// The 3D convex hull on integer coordinates (each model coordinate times
// 100000, truncated toward zero), built one point at a time.
#ifndef QUIB_SHAPES_CONVEX_HULL_H
#define QUIB_SHAPES_CONVEX_HULL_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "quib/vector.h"

using HullPoint = std::array<int64_t, 3>;
using HullTriangle = std::array<int, 3>;

// The grid point of a model position: each coordinate times 100000 (in
// double), truncated toward zero; beyond the 64-bit range it is held at the
// largest magnitude (not a number: 0).
HullPoint convex_hull_grid_point(const Point3 &p);

// 1 when p sees the face (a, b, c) from outside (the volume
// (a - p) . ((b - p) x (c - p)) is negative), -1 when p is behind it, 0 when
// in its plane. The volume is formed with 32-bit wrap-around and in doubles
// from the same coordinates; the 32-bit result decides when the two agree
// within 1, else the double does (by at least 1 either way, else 0).
int convex_hull_volume_sign(const HullPoint &a, const HullPoint &b, const HullPoint &c, const HullPoint &p);

// The hull of the points: its triangles as indexes into the points, in the
// order of the hull's face list, corners counter-clockwise seen from
// outside. The points are taken first, last, second-to-last, ..., second.
// Returns 1 when made; 0 when all points are collinear or coplanar (the
// console says which); -1 when memory ran out (nothing is kept).
// Cost: each point waits on one face it sees and is tested again only when
// that face goes; about n log n tests for points in random order. Points
// nearly in a face's plane with coordinates more than about a unit apart
// make it test every face instead (see convex_hull_runs_on_every_face).
int convex_hull_3d(const std::vector<HullPoint> &points, std::vector<HullTriangle> *faces);

// Hull records (vertices, edges, faces, conflicts) the builder may make
// before it reports that memory ran out; tests lower it.
extern size_t convex_hull_record_limit;

// Makes the hull test every face of the hull for each point, by the volume
// test above, instead of following the faces a point sees; tests compare.
extern bool convex_hull_test_every_face;

// Runs that tested every face of their own accord: the exact volume and the
// volume test above disagreed on a point near a face's plane, or the points
// lie too far apart for the exact volume.
extern size_t convex_hull_runs_on_every_face;

// Checks of a finished hull, printed to the error stream: counts (V - E + F
// = 2, F = 2V - 4, 2E = 3F), each edge run in opposite directions by its two
// faces, and every hull vertex on or behind every face. Success lines only
// when verbose. Returns true when every check holds.
bool convex_hull_checks(const std::vector<HullPoint> &points, const std::vector<HullTriangle> &faces, bool verbose);

// A point projected onto a coordinate plane.
struct HullPoint2 {
  float first, second;
};

// The 2D hull of the projected points as indexes, counter-clockwise from the
// lowest first coordinate (the highest second among those): the lower chain
// then the upper chain. Points on a straight stretch are left out.
std::vector<int> convex_hull_2d_order(const std::vector<HullPoint2> &points);

#endif
