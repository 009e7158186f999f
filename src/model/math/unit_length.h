// normalize_point for the hot loops of this library (the normal passes call
// it once per corner): the same arithmetic, inlined.
#ifndef QUIB_MODEL_MATH_UNIT_LENGTH_H
#define QUIB_MODEL_MATH_UNIT_LENGTH_H

#include <cmath>

#include "quib/vector.h"

inline void scale_to_unit_length(Point3 *p) {
  float length = std::sqrt(p->x * p->x + p->y * p->y + p->z * p->z);
  if (length == 0.0f) {
    *p = {1.0f, 0.0f, 0.0f};
    return;
  }
  p->x /= length;
  p->y /= length;
  p->z /= length;
}

#endif
