// Points and planes: normalising, centres and sizes, projection planes and
// the coplanarity test.
#include <cmath>
#include <cstdio>

#include "model/math/unit_length.h"
#include "quib/pref_values.h"
#include "quib/vector.h"

// A zero vector has no direction and comes back as (1, 0, 0), so callers get a unit vector instead
// of a division by zero.
void normalize_point(Point3 *p) { scale_to_unit_length(p); }

void point_swap_yz(Point3 *p) {
  float y = p->y;
  p->y = p->z;
  p->z = y;
}

void calc_centre(const Point3 *a, const Point3 *b, Point3 *out) {
  *out = {(a->x + b->x) * 0.5f, (a->y + b->y) * 0.5f, (a->z + b->z) * 0.5f};
}

// Absolute differences, so the two corners may come in either order and no extent is negative.
void calc_size(const Point3 *a, const Point3 *b, Point3 *out) {
  *out = {std::fabs(b->x - a->x), std::fabs(b->y - a->y), std::fabs(b->z - a->z)};
}

// The sign is ignored and the largest component must win strictly: (0, -3, 1) gives 2, while a tie
// such as (1, 1, 0), or a zero normal, gives -1.
int normal_find_plane(const Point3 *normal) {
  float x = std::fabs(normal->x), y = std::fabs(normal->y), z = std::fabs(normal->z);
  if (y > x && y > z) return 2;
  if (z > x && z > y) return 0;
  if (x > y && x > z) return 1;
  return -1;
}

// The first three points fix the plane, so if they are collinear or coincide the answer is 0,
// whatever the later points are.
int points_are_coplanar(listitem *points) {
  if (!points || !points->next || !points->next->next) return 0;
  const Point3 *p0 = static_cast<const Point3 *>(points->data);
  const Point3 *p1 = static_cast<const Point3 *>(points->next->data);
  const Point3 *p2 = static_cast<const Point3 *>(points->next->next->data);
  float ux = p1->x - p0->x, uy = p1->y - p0->y, uz = p1->z - p0->z;
  float vx = p2->x - p0->x, vy = p2->y - p0->y, vz = p2->z - p0->z;
  Point3 n = {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
  if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) {
    std::printf("zero plane normal\n");
    return 0;
  }
  // With unit length, the dot products below give true distances, comparable with the precision
  // setting whatever the triangle's size.
  normalize_point(&n);
  float d = n.x * p0->x + n.y * p0->y + n.z * p0->z;
  for (listitem *l = points; l; l = l->next) {
    const Point3 *p = static_cast<const Point3 *>(l->data);
    float distance = std::fabs(n.x * p->x + n.y * p->y + n.z * p->z - d);
    if (distance > prefs_convexhull_precision) return 0;
  }
  return 1;
}
