// 4x4 matrices of the camera and the object tree, stored column by column
// as in OpenGL: element (r, c) at 4c + r, offset at 12..14.
#include "model/math/matrix4.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "quib/vector.h"

void matrix4_set_identity(float *m) {
  for (int i = 0; i < 16; i++) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void matrix4_copy(float *destination, const float *source) {
  std::memmove(destination, source, 16 * sizeof(float));
}

void matrix4_multiply(float *out, const float *a, const float *b) {
  float r[16];  // out may be a or b
  for (int c = 0; c < 4; c++)
    for (int row = 0; row < 4; row++)
      r[4 * c + row] = a[row] * b[4 * c] + a[4 + row] * b[4 * c + 1] + a[8 + row] * b[4 * c + 2] +
                       a[12 + row] * b[4 * c + 3];
  std::memcpy(out, r, sizeof r);
}

void matrix4_transpose(float *out, const float *m) {
  float r[16];
  for (int c = 0; c < 4; c++)
    for (int row = 0; row < 4; row++) r[4 * row + c] = m[4 * c + row];
  std::memcpy(out, r, sizeof r);
}

void matrix4_normalise(float *m) {
  for (int c = 0; c < 3; c++) {
    Point3 v = {m[4 * c], m[4 * c + 1], m[4 * c + 2]};
    normalize_point(&v);
    m[4 * c] = v.x, m[4 * c + 1] = v.y, m[4 * c + 2] = v.z;
  }
}

// The rows are side (0, 4, 8), up (1, 5, 9) and forward (2, 6, 10), with
// up = side × forward, as matrix4_set_direction builds them. Dropping the y
// parts of side and forward and normalising them one by one would leave a
// sheared, non-unit frame whenever the camera is both turned and tilted, so
// the level frame is rebuilt from the heading instead.
void matrix4_level(float *m) {
  Point3 forward = {m[2], 0.0f, m[10]};
  if (forward.x * forward.x + forward.z * forward.z < 1e-6f) {
    // Looking (within rounding) straight up or down: what is left of the
    // forward row is noise, but the side row still knows the heading.
    forward = {m[8], 0.0f, -m[0]};
  }
  normalize_point(&forward);
  Point3 side = {-forward.z, 0.0f, forward.x};
  m[0] = side.x, m[4] = side.y, m[8] = side.z;
  m[1] = 0.0f, m[5] = 1.0f, m[9] = 0.0f;
  m[2] = forward.x, m[6] = forward.y, m[10] = forward.z;
}

void matrix4_set_rotation(float angle, float x, float y, float z, float *out) {
  float radians = angle * 0.017453292f;
  float s = std::sin(radians), c = std::cos(radians);
  matrix4_set_identity(out);
  float length = std::sqrt(x * x + y * y + z * z);
  if (length <= 0.0001f) return;
  x /= length, y /= length, z /= length;
  float d = 1.0f - c;
  out[0] = x * x * d + c;
  out[1] = x * y * d + s * z;
  out[2] = x * z * d - s * y;
  out[4] = x * y * d - s * z;
  out[5] = y * y * d + c;
  out[6] = y * z * d + s * x;
  out[8] = x * z * d + s * y;
  out[9] = y * z * d - s * x;
  out[10] = z * z * d + c;
}

void matrix4_set_direction(float *out, const Point3 *direction, float unused) {
  Point3 f = *direction;
  normalize_point(&f);
  Point3 s = {-f.z, 0.0f, f.x};
  normalize_point(&s);
  Point3 u = {s.y * f.z - s.z * f.y, s.z * f.x - s.x * f.z, s.x * f.y - s.y * f.x};
  matrix4_set_identity(out);
  out[0] = s.x, out[4] = s.y, out[8] = s.z;
  out[1] = u.x, out[5] = u.y, out[9] = u.z;
  out[2] = f.x, out[6] = f.y, out[10] = f.z;
}

void matrix4_print(const float *m) {
  std::printf("\n");
  for (int r = 0; r < 4; r++) std::printf("\t%f %f %f %f\n", m[r], m[4 + r], m[8 + r], m[12 + r]);
}

void matrix4_set_rotate_xyz(float *m, const Point3 *angles) {
  float sx = std::sin(angles->x), cx = std::cos(angles->x);
  float sy = std::sin(angles->y), cy = std::cos(angles->y);
  float sz = std::sin(angles->z), cz = std::cos(angles->z);
  m[0] = cz * cy;
  m[1] = sz * cy;
  m[2] = -sy;
  m[4] = sy * sx * cz - sz * cx;
  m[5] = sy * sx * sz + cz * cx;
  m[6] = cy * sx;
  m[8] = sy * cx * cz + sz * sx;
  m[9] = sy * cx * sz - cz * sx;
  m[10] = cy * cx;
}

void matrix4_set_translation(float *m, const Point3 *offset) {
  m[12] = offset->x, m[13] = offset->y, m[14] = offset->z;
}

void matrix4_postmultiply(float *m, const float *b) { matrix4_multiply(m, m, b); }
