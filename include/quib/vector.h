/* Points, vectors, 3x3 and 4x4 matrices. */
#ifndef QUIB_VECTOR_H
#define QUIB_VECTOR_H

/* Three 32-bit floats: a position, a direction or a colour. */
struct Point3 {
  float x, y, z;
};

#endif
