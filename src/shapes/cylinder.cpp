// Cylinders: two rings joined by quads, each end closed by a fan of
// triangles about its centre when asked for.
#include <cmath>
#include <vector>

#include "shapes/shape_builder.h"
#include "quib/normals.h"
#include "quib/pref_values.h"
#include "quib/primitives.h"

namespace {

// Positions of one step on rings A and B for the axis code; other codes
// leave both at the origin.
void ring_points(int axis, float c, float s, float e, Point3 *a, Point3 *b) {
  // The sign of e differs by axis so that theta turns in the same sense about the direction from A
  // to B in each case (+z, -x, -y); one vertex order then serves every axis.
  switch (axis) {
    case 0: case 3: *a = {c, s, -e}, *b = {c, s, e}; break;
    case 1: case 4: *a = {e, s, c}, *b = {-e, s, c}; break;
    case 2: case 5: *a = {c, e, s}, *b = {c, -e, s}; break;
    default: *a = *b = {0, 0, 0}; break;
  }
}

// Mean position of a ring; for a ring without vertices the centre it would
// have, so an empty ring gives a finite cap centre.
Point3 ring_centre(const std::vector<Vertex *> &ring, const Point3 &empty_centre) {
  if (ring.empty()) return empty_centre;
  double x = 0, y = 0, z = 0;
  for (const Vertex *v : ring) x += v->x, y += v->y, z += v->z;
  const double n = (double)ring.size();
  return {(float)(x / n), (float)(y / n), (float)(z / n)};
}

void add_cap_triangle(QBObject *o, Vertex *a, Vertex *b, Vertex *c) {
  Surface *s = new_surface();
  surface_add_tri_refs(s, a, b, c);
  surface_set_shading(s, 0);
  surface_set_twosided(s, 0);
  object_add_surface_head(o, s);
}

}  // namespace

void object_add_cylinder_geometry(QBObject *object, int axis, float radius, float height, int cap_a, int cap_b) {
  if (!object) return;
  const int n = prefs_cylinder_segments;
  // With both caps there are 3n surfaces: n sides and n per cap. A count below 1 asks for 0, since
  // a negative one would turn huge as size_t.
  GeomScope scope(object, shape_records(n > 0 ? 3 * (size_t)n : 0));
  const float e = height / 2;
  const float step = n > 0 ? (float)(2 * 3.14159265358979323846 / n) : 0;
  std::vector<Vertex *> ring_a, ring_b;
  // Starting one step in puts the last vertex at the full turn: 4 segments give 90, 180, 270 and
  // 360 degrees.
  float theta = step;
  for (int j = 0; j < n; j++, theta += step) {
    Point3 a, b;
    ring_points(axis, radius * std::cos(theta), radius * std::sin(theta), e, &a, &b);
    ring_a.push_back(new_vertex_set(a.x, a.y, a.z));
    ring_b.push_back(new_vertex_set(b.x, b.y, b.z));
  }
  for (int j = 0; j < n; j++) {
    // The index wraps to vertex 0, so the seam closes exactly whatever rounding theta has
    // gathered.
    const int k = (j + 1) % n;
    // With 4 segments the first quad spans 1 to 0.75 and the last 0.25 to 0, so ring vertex 0
    // needs both 1 and 0; that is why u is given per quad corner.
    const float u0 = 1 - (float)j / n, u1 = 1 - (float)(j + 1) / n;
    Surface *s = new_surface();
    surface_add_vertex(s, ring_a[(size_t)k], u1, 1);
    surface_add_vertex(s, ring_b[(size_t)k], u1, 0);
    surface_add_vertex(s, ring_b[(size_t)j], u0, 0);
    surface_add_vertex(s, ring_a[(size_t)j], u0, 1);
    // With an end open the inner side can be seen, so the setting is cleared only when both caps
    // are present.
    if (cap_a && cap_b) surface_set_twosided(s, 0);
    object_add_surface_head(object, s);
  }
  for (Vertex *v : ring_a) object_add_vertex_head(object, v);
  for (Vertex *v : ring_b) object_add_vertex_head(object, v);

  Point3 axis_a, axis_b;
  // Radius 0 leaves just the axis points, (0, 0, -e) and (0, 0, e) for axis 0, used when the rings
  // are empty.
  ring_points(axis, 0, 0, e, &axis_a, &axis_b);
  if (cap_a) {
    Point3 c = ring_centre(ring_a, axis_a);
    Vertex *centre = prepend_vertex(object, c.x, c.y, c.z);
    for (int j = 0; j < n; j++)
      add_cap_triangle(object, centre, ring_a[(size_t)((j + 1) % n)], ring_a[(size_t)j]);
  }
  if (cap_b) {
    Point3 c = ring_centre(ring_b, axis_b);
    Vertex *centre = prepend_vertex(object, c.x, c.y, c.z);
    // This fan runs round the ring opposite to cap A's, because the two ends face opposite ways.
    for (int j = 0; j < n; j++)
      add_cap_triangle(object, centre, ring_b[(size_t)j], ring_b[(size_t)((j + 1) % n)]);
  }
}

QBObject *object_add_cylinder_view(QBObject *object, int axis, float radius, float height,
                                   int cap_a, int cap_b) {
  if (!object) return nullptr;
  object_add_cylinder_geometry(object, axis, radius, height, cap_a, cap_b);
  // Must follow the geometry call, so that sides and caps all exist when the normals are worked
  // out.
  object_calc_normals_force(object);
  return object;
}

QBObject *new_cylinder(int axis) {
  QBObject *cylinder = new_named_object("cylinder");
  if (!cylinder) return nullptr;
  // One preference sets both caps, so a new cylinder is closed at both ends or open at both.
  const int ends = prefs_cylinder_has_ends;
  return object_add_cylinder_view(cylinder, axis, 0.5f, 1, ends, ends);
}
