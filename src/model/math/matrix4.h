// 4x4 helpers of the object transforms, internal to the program (column by
// column storage, offset at 12..14).
#ifndef QUIB_MODEL_MATRIX4_H
#define QUIB_MODEL_MATRIX4_H

#include "quib/vector.h"

// Upper 3x3 of m = Rz(z)·Ry(y)·Rx(x), x applied first; other elements kept.
void matrix4_set_rotate_xyz(float *m, const Point3 *angles);
// Elements 12, 13, 14 = offset.
void matrix4_set_translation(float *m, const Point3 *offset);
// m := m·b for affine matrices (bottom row 0, 0, 0, 1).
void matrix4_postmultiply(float *m, const float *b);

// point := m·point with w = 1 (m affine). Inline so that a loop over an
// array of points compiles to one tight loop.
inline void matrix4_transform_point(const float *__restrict m, Point3 *__restrict point) {
  float x = point->x, y = point->y, z = point->z;
  point->x = m[0] * x + m[4] * y + m[8] * z + m[12];
  point->y = m[1] * x + m[5] * y + m[9] * z + m[13];
  point->z = m[2] * x + m[6] * y + m[10] * z + m[14];
}

#endif
