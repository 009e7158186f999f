// Shapes and measures for the solid boolean tests: boxes and spheres placed
// anywhere, a rigid move, volume and area of a closed polygon object.
#ifndef QUIB_TESTS_BOOLEAN_FIXTURES_H
#define QUIB_TESTS_BOOLEAN_FIXTURES_H

#include <cmath>
#include <random>

#include "quib/object.h"
#include "quib/primitives.h"
#include "quib/vertex.h"

// A new box spanning the two corners (6 quads).
inline QBObject *box_between(float x0, float y0, float z0, float x1, float y1, float z1) {
  Point3 a{x0, y0, z0}, b{x1, y1, z1};
  return add_cube(0, &a, &b);
}

// Rotates every vertex by the unit quaternion (w, x, y, z), then moves it.
inline void move_rigidly(QBObject *o, double w, double x, double y, double z, double tx,
                         double ty, double tz) {
  double n = std::sqrt(w * w + x * x + y * y + z * z);
  w /= n, x /= n, y /= n, z /= n;
  double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                    {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                    {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
  for (listitem *l = o->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    double p[3] = {v->x, v->y, v->z};
    v->x = (float)(r[0][0] * p[0] + r[0][1] * p[1] + r[0][2] * p[2] + tx);
    v->y = (float)(r[1][0] * p[0] + r[1][1] * p[1] + r[1][2] * p[2] + ty);
    v->z = (float)(r[2][0] * p[0] + r[2][1] * p[1] + r[2][2] * p[2] + tz);
  }
  qb_object_touch(o);
}

// Signed volume enclosed by the polygons (fans from each first corner).
inline double object_volume(QBObject *o) {
  double sum = 0;
  for (listitem *l = o->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    if (s->numvert < 3) continue;
    Vertex *a = ((SVertex *)s->svlist->data)->vertex;
    for (listitem *c = s->svlist->next; c && c->next; c = c->next) {
      Vertex *b = ((SVertex *)c->data)->vertex, *d = ((SVertex *)c->next->data)->vertex;
      sum += (double)a->x * ((double)b->y * d->z - (double)b->z * d->y) -
             (double)a->y * ((double)b->x * d->z - (double)b->z * d->x) +
             (double)a->z * ((double)b->x * d->y - (double)b->y * d->x);
    }
  }
  return sum / 6;
}

// Area of the polygons (fans from each first corner).
inline double object_area(QBObject *o) {
  double sum = 0;
  for (listitem *l = o->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    if (s->numvert < 3) continue;
    Vertex *a = ((SVertex *)s->svlist->data)->vertex;
    for (listitem *c = s->svlist->next; c && c->next; c = c->next) {
      Vertex *b = ((SVertex *)c->data)->vertex, *d = ((SVertex *)c->next->data)->vertex;
      double u[3] = {(double)b->x - a->x, (double)b->y - a->y, (double)b->z - a->z};
      double v[3] = {(double)d->x - a->x, (double)d->y - a->y, (double)d->z - a->z};
      double x = u[1] * v[2] - u[2] * v[1], y = u[2] * v[0] - u[0] * v[2],
             z = u[0] * v[1] - u[1] * v[0];
      sum += std::sqrt(x * x + y * y + z * z) / 2;
    }
  }
  return sum;
}

#endif
