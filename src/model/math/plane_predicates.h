// Exact signs of the two planar tests a triangulation needs: which side of a
// line a point lies on, and whether a point lies inside the circle through
// three others. Both are computed first in doubles with an error bound and,
// only when the bound cannot decide, exactly with floating-point expansions
// (sums of doubles that do not overlap), so nearly degenerate inputs get the
// true answer instead of rounding noise.
#ifndef QUIB_MODEL_MATH_PLANE_PREDICATES_H
#define QUIB_MODEL_MATH_PLANE_PREDICATES_H

// 1 when c lies to the left of the line from a to b (a, b, c turn
// counter-clockwise), -1 to the right, 0 on the line.
int orient_2d(const double *a, const double *b, const double *c);

// The determinant of the rows (p - d, |p - d|^2) for p = a, b, c: positive
// when d lies inside the circle through a, b, c turning counter-clockwise
// (equal to the determinant of the three points and d lifted onto the
// paraboloid z = x^2 + y^2). Returns 1 when it exceeds `tolerance`, -1 when
// it is below -tolerance, 0 in between (tolerance >= 0).
int in_circle_2d(const double *a, const double *b, const double *c, const double *d, double tolerance);

#endif
