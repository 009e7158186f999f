// 3x3 rotation matrices, stored column by column: element (r, c) at 3c + r.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "quib/vector.h"

void matrix_copy(const float *source, float *destination) {
  std::memmove(destination, source, 9 * sizeof(float));
}

int matrix_is_identity(const float *m) {
  for (int i = 0; i < 9; i++)
    if (m[i] != (i % 4 == 0 ? 1.0f : 0.0f)) return 0;
  return 1;
}

void matrix_multiply(const float *a, const float *b, float *out) {
  float r[9];  // out may be a or b
  for (int c = 0; c < 3; c++)
    for (int row = 0; row < 3; row++)
      r[3 * c + row] = a[row] * b[3 * c] + a[3 + row] * b[3 * c + 1] + a[6 + row] * b[3 * c + 2];
  std::memcpy(out, r, sizeof r);
}

void rotmult(float *out, const float *a, const float *b) { matrix_multiply(a, b, out); }

void rotinvert(float *out, const float *m) {
  float r[9] = {m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]};
  std::memcpy(out, r, sizeof r);
}

void matrix_rotate_point(const float *m, Point3 *p) {
  float x = p->x, y = p->y, z = p->z;
  p->x = m[0] * x + m[3] * y + m[6] * z;
  p->y = m[1] * x + m[4] * y + m[7] * z;
  p->z = m[2] * x + m[5] * y + m[8] * z;
}

void pointlist_rotate_matrix(listitem *points, const float *m) {
  for (listitem *l = points; l; l = l->next) matrix_rotate_point(m, static_cast<Point3 *>(l->data));
}

void matrix_set_rotate(float *m, float a, float b, float c) {
  double ca = std::cos((double)a), sa = std::sin((double)a);
  double cb = std::cos((double)b), sb = std::sin((double)b);
  double cc = std::cos((double)c), sc = std::sin((double)c);
  m[0] = (float)(cc * cb);
  m[1] = (float)(cc * sb * sa + sc * ca);
  m[2] = (float)(sc * sa - cc * sb * ca);
  m[3] = (float)(-sc * cb);
  m[4] = (float)(cc * ca - sc * sb * sa);
  m[5] = (float)(sc * sb * ca + cc * sa);
  m[6] = (float)sb;
  m[7] = (float)(-cb * sa);
  m[8] = (float)(cb * ca);
}

void matrix_set_rotate_quaternion(float *m, float x, float y, float z, float w) {
  m[0] = 1.0f - 2.0f * (y * y + z * z);
  m[1] = 2.0f * (x * y - z * w);
  m[2] = 2.0f * (x * z + y * w);
  m[3] = 2.0f * (x * y + z * w);
  m[4] = 1.0f - 2.0f * (x * x + z * z);
  m[5] = 2.0f * (y * z - x * w);
  m[6] = 2.0f * (x * z - y * w);
  m[7] = 2.0f * (y * z + x * w);
  m[8] = 1.0f - 2.0f * (x * x + y * y);
}

void matrix_set_rotate_angle_axis(float *m, float x, float y, float z, float angle) {
  // In double, as the three-angle matrix is: only the elements are rounded
  // to float, so the matrix is a rotation within half a unit of each, and
  // the turn by -angle is its exact transpose (undo turns back within float
  // rounding, however often it runs).
  const double dx = x, dy = y, dz = z;
  const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (length == 0.0) {  // no axis, no turn (rather than a matrix of NaNs)
    matrix_set_rotate_quaternion(m, 0.0f, 0.0f, 0.0f, 1.0f);
    return;
  }
  const double h = (double)angle * 0.5;
  const double k = std::sin(h) / length;
  const double qx = k * dx, qy = k * dy, qz = k * dz, qw = std::cos(h);
  m[0] = (float)(1.0 - 2.0 * (qy * qy + qz * qz));
  m[1] = (float)(2.0 * (qx * qy - qz * qw));
  m[2] = (float)(2.0 * (qx * qz + qy * qw));
  m[3] = (float)(2.0 * (qx * qy + qz * qw));
  m[4] = (float)(1.0 - 2.0 * (qx * qx + qz * qz));
  m[5] = (float)(2.0 * (qy * qz - qx * qw));
  m[6] = (float)(2.0 * (qx * qz - qy * qw));
  m[7] = (float)(2.0 * (qy * qz + qx * qw));
  m[8] = (float)(1.0 - 2.0 * (qx * qx + qy * qy));
}

void matrix_print(const float *m) {
  std::printf("Matrix:\n%f %f %f\n%f %f %f\n%f %f %f\n", m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7],
              m[8]);
}
