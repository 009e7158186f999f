// Surface centres from the corner positions, and corner neighbours.
#include "quib/surface_centre.h"

#include "quib/edge_edit.h"

// Averages the corner positions of a surface into its stored centre, and the corner u and v for
// callers that pass pointers; passing null for both, as here, updates the centre alone.
void qb_surface_calc_centre(Surface *surface) { qb_surface_calc_centre_uv(surface, nullptr, nullptr); }

void qb_surface_calc_centre_uv(Surface *surface, float *u, float *v) {
  if (!surface) return;
  double x = 0, y = 0, z = 0, su = 0, sv = 0;
  int n = 0;
  for (listitem *c = surface->svlist; c; c = c->next, n++) {
    const SVertex *corner = static_cast<SVertex *>(c->data);
    x += corner->vertex->x;
    y += corner->vertex->y;
    z += corner->vertex->z;
    su += corner->u;
    sv += corner->v;
  }
  // Guards the division: a surface without corners gets its centre at the origin and u and v of 0.
  // Corner x values 0, 4, 4, 0 give 8 / 4 = 2.
  if (n) {
    surface->centre = Point3{(float)(x / n), (float)(y / n), (float)(z / n)};
    su /= n;
    sv /= n;
  } else {
    surface->centre = Point3{0, 0, 0};
  }
  if (u) *u = (float)su;
  if (v) *v = (float)sv;
}

int qb_surface_vertices_are_adjacent(Surface *surface, Vertex *a, Vertex *b) {
  if (!surface || !a || !b || !surface_contains_vertex(surface, a) || !surface_contains_vertex(surface, b)) return 0;
  return surface_has_adjacent_vertices(surface, a, b) ? 1 : 0;
}
