// Node transforms of the COLLADA reader as 4x4 matrices in column order.
// Each step multiplies on the right, with the matrices the fixed-function
// GL and GLU calls build (rotate, translate, scale, look-at, multiply), so
// the results equal what those calls leave on the modelview matrix without
// needing a GL context.
#include <cmath>
#include <string>

#include "fileio/collada/dae_reader.h"
#include "model/math/matrix4.h"
#include "quib/vector.h"

void dae_matrix_rotate(float *m, float angle_degrees, float x, float y, float z) {
  float r[16];
  matrix4_set_rotation(angle_degrees, x, y, z, r);  // the identity for a null axis, as GL does
  matrix4_multiply(m, m, r);
}

void dae_matrix_translate(float *m, float x, float y, float z) {
  for (int row = 0; row < 4; row++) m[12 + row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row];
}

void dae_matrix_scale(float *m, float x, float y, float z) {
  for (int row = 0; row < 4; row++) {
    m[row] *= x;
    m[4 + row] *= y;
    m[8 + row] *= z;
  }
}

// A zero vector stays as it is.
static void normalise(float *v) {
  float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length == 0.0f) return;
  v[0] /= length, v[1] /= length, v[2] /= length;
}

static void cross(const float *a, const float *b, float *out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

void dae_matrix_lookat(float *m, const float *e) {
  const float *eye = e, *centre = e + 3, *up_in = e + 6;
  float forward[3] = {centre[0] - eye[0], centre[1] - eye[1], centre[2] - eye[2]};
  float up[3] = {up_in[0], up_in[1], up_in[2]}, side[3];
  normalise(forward);
  cross(forward, up, side);
  normalise(side);
  cross(side, forward, up);
  // Rows side, up and -forward.
  float view[16] = {side[0], up[0], -forward[0], 0, side[1], up[1], -forward[1], 0,
                    side[2], up[2], -forward[2], 0, 0,       0,     0,           1};
  matrix4_multiply(m, m, view);
  dae_matrix_translate(m, -eye[0], -eye[1], -eye[2]);
}

void dae_matrix_multiply_rows(float *m, const float *rows) {
  float columns[16];
  matrix4_transpose(columns, rows);
  matrix4_multiply(m, m, columns);
}

void dae_up_axis_matrix(const std::string &up_axis, float *m) {
  matrix4_set_identity(m);
  if (up_axis == "Z_UP") {
    // (x, y, z) -> (x, z, -y)
    m[5] = 0, m[6] = -1;
    m[9] = 1, m[10] = 0;
  } else if (up_axis == "X_UP") {
    // (x, y, z) -> (-y, x, z)
    m[0] = 0, m[1] = 1;
    m[4] = -1, m[5] = 0;
  }
}

void dae_transform_point(const float *m, Point3 *p) { matrix4_transform_point(m, p); }
