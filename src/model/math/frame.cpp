// Rigid frames: a 3x3 rotation R with an offset t, mapping p to R·p + t.
#include <cstring>

#include "quib/vector.h"

namespace {

// Rᵀ·p.
Point3 rotate_transposed(const float *R, const Point3 &p) {
  // Storage is by column, so a row of the transpose is three neighbouring elements.
  return {R[0] * p.x + R[1] * p.y + R[2] * p.z, R[3] * p.x + R[4] * p.y + R[5] * p.z,
          R[6] * p.x + R[7] * p.y + R[8] * p.z};
}

}  // namespace

void point_transform_local_to_global(Point3 *out, const float *R, const Point3 *origin, const Point3 *p) {
  // Rotates a copy, which leaves *p unchanged and lets out be p.
  Point3 r = *p;
  matrix_rotate_point(R, &r);
  *out = {r.x + origin->x, r.y + origin->y, r.z + origin->z};
}

void point_transform_global_to_local(Point3 *out, const float *R, const Point3 *origin, const Point3 *p) {
  *out = rotate_transposed(R, {p->x - origin->x, p->y - origin->y, p->z - origin->z});
}

void frame_cp(float *dR, Point3 *dt, const float *R, const Point3 *t) {
  matrix_copy(R, dR);
  *dt = *t;
}

void frame_invert(float *oR, Point3 *ot, const float *R, const Point3 *t) {
  // The inverse of a rotation is its transpose, so the new offset is -Rᵀ·t. It is taken before
  // rotinvert writes, since oR may be R.
  Point3 r = rotate_transposed(R, *t);
  rotinvert(oR, R);
  *ot = {-r.x, -r.y, -r.z};
}

void frame_mult(float *oR, Point3 *ot, const float *R1, const Point3 *t1, const float *R2, const Point3 *t2) {
  Point3 t;
  // Frame 2 applies first, giving the offset R1·t2 + t1. It must be computed before oR is written,
  // because frame_postmult passes R as both.
  point_transform_local_to_global(&t, R1, t1, t2);
  matrix_multiply(R1, R2, oR);
  *ot = t;
}

void frame_postmult(float *R, Point3 *t, const float *R2, const Point3 *t2) { frame_mult(R, t, R, t, R2, t2); }

// Gives frame 2 as seen from frame 1: R1ᵀ·R2 with offset R1ᵀ·(t2 - t1).
void frame_multinv(float *oR, Point3 *ot, const float *R1, const Point3 *t1, const float *R2, const Point3 *t2) {
  Point3 t;
  point_transform_global_to_local(&t, R1, t1, t2);
  float inverse[9];
  rotinvert(inverse, R1);
  matrix_multiply(inverse, R2, oR);
  *ot = t;
}
