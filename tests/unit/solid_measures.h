// Measures of closed polygon objects for the solid-making tests.
#ifndef QUIB_TESTS_SOLID_MEASURES_H
#define QUIB_TESTS_SOLID_MEASURES_H

#include <cmath>
#include <vector>

#include "quib/object.h"
#include "quib/vertex.h"

// The corners of a surface as vertices.
inline std::vector<Vertex *> corner_vertices(Surface *s) {
  std::vector<Vertex *> c;
  for (listitem *k = s->svlist; k; k = k->next) c.push_back(((SVertex *)k->data)->vertex);
  return c;
}

// Signed volume the surfaces enclose (fans from each first corner): positive
// when the corners run counter-clockwise seen from outside.
inline double enclosed_volume(QBObject *o) {
  double sum = 0;
  for (listitem *l = o->geom.surfacelist; l; l = l->next) {
    std::vector<Vertex *> c = corner_vertices((Surface *)l->data);
    for (size_t k = 2; k < c.size(); k++) {
      const Vertex *a = c[0], *b = c[k - 1], *d = c[k];
      sum += (double)a->x * ((double)b->y * d->z - (double)b->z * d->y) -
             (double)a->y * ((double)b->x * d->z - (double)b->z * d->x) +
             (double)a->z * ((double)b->x * d->y - (double)b->y * d->x);
    }
  }
  return sum / 6;
}

// Total area of the surfaces (fans).
inline double surface_area(QBObject *o) {
  double sum = 0;
  for (listitem *l = o->geom.surfacelist; l; l = l->next) {
    std::vector<Vertex *> c = corner_vertices((Surface *)l->data);
    for (size_t k = 2; k < c.size(); k++) {
      double u[3] = {(double)c[k - 1]->x - c[0]->x, (double)c[k - 1]->y - c[0]->y, (double)c[k - 1]->z - c[0]->z};
      double v[3] = {(double)c[k]->x - c[0]->x, (double)c[k]->y - c[0]->y, (double)c[k]->z - c[0]->z};
      double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
      sum += std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / 2;
    }
  }
  return sum;
}

#endif
