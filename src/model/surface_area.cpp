// Areas of surfaces and their triangles, in space and in texture space, and
// the triangles an object's polygons make.
#include <cmath>

#include "quib/object.h"
#include "quib/triangulate.h"
#include "quib/vertex.h"

namespace {

// Heron's formula. Rounding can push the product of a flat triangle below
// zero; such a triangle has area 0, not NaN.
double heron(double a, double b, double c) {
  double s = (a + b + c) / 2;
  double p = s * (s - a) * (s - b) * (s - c);
  return p > 0 ? std::sqrt(p) : 0;
}

double distance(double ax, double ay, double az, double bx, double by, double bz) {
  return std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by) + (az - bz) * (az - bz));
}

// The three corners of a triangle piece, or false when it has not three.
bool corners3(Surface *piece, SVertex *c[3]) {
  listitem *l = piece->svlist;
  for (int i = 0; i < 3; i++, l = l->next) {
    if (!l) return false;
    c[i] = (SVertex *)l->data;
  }
  return l == nullptr;
}

}  // namespace

float qb_surface_calculate_area(Surface *surface) {
  listitem *pieces = surface_get_triangulations(surface);
  double area = 0;
  for (listitem *l = pieces; l; l = l->next) {
    SVertex *c[3];
    if (!corners3((Surface *)l->data, c)) break;
    Vertex *p = c[0]->vertex, *q = c[1]->vertex, *r = c[2]->vertex;
    area += heron(distance(p->x, p->y, p->z, q->x, q->y, q->z),
                  distance(q->x, q->y, q->z, r->x, r->y, r->z),
                  distance(r->x, r->y, r->z, p->x, p->y, p->z));
  }
  qb_surfacelist_free(&pieces);
  return (float)area;
}

int qb_surface_contains_degenerate_uvs(Surface *surface) {
  listitem *pieces = surface_get_triangulations(surface);
  int degenerate = 0;
  for (listitem *l = pieces; l && !degenerate; l = l->next) {
    SVertex *c[3];
    if (!corners3((Surface *)l->data, c)) break;
    double a = distance(c[0]->u, c[0]->v, 0, c[1]->u, c[1]->v, 0);
    double b = distance(c[1]->u, c[1]->v, 0, c[2]->u, c[2]->v, 0);
    double d = distance(c[2]->u, c[2]->v, 0, c[0]->u, c[0]->v, 0);
    if (heron(a, b, d) == 0) degenerate = 1;
  }
  qb_surfacelist_free(&pieces);
  return degenerate;
}

listitem *qb_object_get_triangle_surfaces(QBObject *object) {
  listitem *out = nullptr;
  for (listitem *l = object->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    if (s->type != SURFACE_POLYGON || s->numvert < 3) continue;
    if (s->numvert == 3) {
      list_add_item_head(&out, surface_clone(s, object));
      continue;
    }
    listitem *pieces = surface_get_triangulations(s);
    for (listitem *p = pieces; p; p = p->next) list_add_item_head(&out, p->data);
    list_free(&pieces);
  }
  return out;
}
