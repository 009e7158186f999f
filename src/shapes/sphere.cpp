// Spheres of latitude rings: bands of quads (or triangle pairs) between the
// rings and a fan of triangles at each pole.
#include <cmath>
#include <vector>

#include "shapes/shape_builder.h"
#include "quib/messages.h"
#include "quib/normals.h"
#include "quib/pref_values.h"
#include "quib/primitives.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Radii may differ per axis, which gives an ellipsoid. The two flags hold what separates a sphere
// object of its own from one added to an existing object.
struct SphereForm {
  Point3 radii, centre;
  bool prepend_vertices;  // else appended
  bool half_step_poles;   // pole u halfway across its cap triangle
};

void add_sphere_surface(QBObject *o, Surface *s) {
  surface_set_shading(s, 1);
  surface_set_twosided(s, 0);
  object_add_surface_head(o, s);
}

// The corners keep the order given, so the caller decides which way the triangle faces; the
// surface joins no object here.
Surface *triangle(Vertex *a, float ua, float va, Vertex *b, float ub, float vb, Vertex *c,
                  float uc, float vc) {
  Surface *s = new_surface();
  surface_add_vertex(s, a, ua, va);
  surface_add_vertex(s, b, ub, vb);
  surface_add_vertex(s, c, uc, vc);
  return s;
}

// Rings 0 (south pole) to N (north pole) of N = prefs_num_surface_div
// segments; a count of 0 or below makes no ring.
void add_sphere_geometry(QBObject *o, const SphereForm &form) {
  const int n = prefs_num_surface_div;
  if (n <= 0) return;
  const float h = 1.0f / (float)n;
  // A double, so an odd count keeps its half: 5 segments give 2.5.
  const double half = n / 2.0;
  GeomScope scope(o, shape_records((size_t)n * (size_t)n));
  ShapeAppender add(o);
  std::vector<std::vector<Vertex *>> rings((size_t)n + 1);
  for (int i = 0; i <= n; i++) {
    // Runs from -90 to 90 degrees; with n = 4 the rings lie at -90, -45, 0, 45 and 90.
    const double phi = (i - half) * kPi / half / 2;
    // A pole is one vertex shared by its whole fan. With n = 4 that makes 3 rings of 4 plus 2
    // poles, 14 vertices.
    const int count = i == 0 || i == n ? 1 : n;
    for (int j = 0; j < count; j++) {
      const double lambda = j * 2 * kPi / n;
      const float x = (float)(std::cos(lambda) * std::cos(phi)) * form.radii.x + form.centre.x;
      const float y = (float)std::sin(phi) * form.radii.y + form.centre.y;
      const float z = (float)(std::sin(lambda) * std::cos(phi)) * form.radii.z + form.centre.z;
      rings[(size_t)i].push_back(form.prepend_vertices ? prepend_vertex(o, x, y, z)
                                                       : add.vertex(x, y, z));
    }
  }
  // Wraps j, so column n is column 0 again and closes the ring; on a pole ring of one vertex every
  // j gives the pole.
  auto at = [&](int i, int j) {
    const std::vector<Vertex *> &ring = rings[(size_t)i];
    return ring[(size_t)(j % (int)ring.size())];
  };

  // Band i lies between rings i - 1 and i. The bands touching the poles are left to the fans
  // below, so n = 3 has a single band.
  for (int i = 2; i <= n - 1; i++) {
    for (int j = 0; j < n; j++) {
      Vertex *P = at(i - 1, j), *Q = at(i, j), *R = at(i, j + 1), *S = at(i - 1, j + 1);
      // u falls from 1 to 0 round the ring. It is stored per corner, not per vertex, so column 0
      // can carry u = 1 in the first quad and 0 in the last.
      const float u0 = 1 - j * h, u1 = 1 - (j + 1) * h, v0 = (i - 1) * h, v1 = i * h;
      if (!prefs_sphere_triangles) {
        Surface *s = new_surface();
        surface_add_vertex(s, P, u0, v0);
        surface_add_vertex(s, Q, u0, v1);
        surface_add_vertex(s, R, u1, v1);
        surface_add_vertex(s, S, u1, v0);
        add_sphere_surface(o, s);
      } else if ((i + j + 1) % 2 == 1) {
        add_sphere_surface(o, triangle(P, u0, v0, Q, u0, v1, R, u1, v1));
        add_sphere_surface(o, triangle(R, u1, v1, S, u1, v0, P, u0, v0));
      } else {
        add_sphere_surface(o, triangle(S, u1, v0, P, u0, v0, Q, u0, v1));
        add_sphere_surface(o, triangle(Q, u0, v1, R, u1, v1, S, u1, v0));
      }
    }
  }
  // With n = 4, h is 0.25: the first cap triangle spans u from 1 to 0.75, and the shift of 0.125
  // puts its pole corner at 0.875. Without it the pole takes the u of one rim corner.
  const float pole_shift = form.half_step_poles ? h / 2 : 0;
  for (int j = 0; j < n; j++)
    add_sphere_surface(o, triangle(at(0, 0), 1 - j * h - pole_shift, 0, at(1, j), 1 - j * h, h,
                                   at(1, j + 1), 1 - (j + 1) * h, h));
  // The rim corners are taken in the opposite order to the south cap, because seen from outside
  // the pole now lies above them.
  for (int j = 0; j < n; j++)
    add_sphere_surface(o, triangle(at(n, 0), 1 - (j + 1) * h + pole_shift, n * h, at(n - 1, j + 1),
                                   1 - (j + 1) * h, (n - 1) * h, at(n - 1, j), 1 - j * h,
                                   (n - 1) * h));
}

}  // namespace

// The centre is already part of every vertex position; qb_object_set_centre passes the same point
// to the object. With a segment count of 0 or below the object comes back without geometry.
QBObject *add_sphere_size_centre(Point3 *radii, Point3 *centre) {
  QBObject *sphere = new_named_object("sphere");
  if (!sphere) return nullptr;
  add_sphere_geometry(sphere, {*radii, *centre, true, true});
  qb_object_set_crease_angle(sphere, 45);
  object_calc_normals_force(sphere);
  qb_object_set_centre(sphere, centre);
  return sphere;
}

// Computes no normals, so the caller has to run that pass once its shapes are in.
void object_add_sphere_geometry(QBObject *object, float radius) {
  if (object) add_sphere_geometry(object, {{radius, radius, radius}, {0, 0, 0}, false, false});
}

QBObject *object_add_sphere_view(QBObject *object, float radius) {
  if (!object) return nullptr;
  object_add_sphere_geometry(object, radius);
  object_calc_normals_force(object);
  return object;
}

QBObject *add_sphere(int unused, Point3 *a, Point3 *b) {
  (void)unused;
  // This check guards only this entry; the regular spheres and the view go straight to the
  // geometry.
  if (prefs_num_surface_div < 3) {
    message_dialog("Please set sphere segments to 3 or above");
    return nullptr;
  }
  Point3 size, centre;
  calc_size(a, b, &size);
  calc_centre(a, b, &centre);
  // The sphere fills the box between the corners: a size of 2 by 4 by 6 gives radii 1, 2 and 3.
  Point3 radii = {size.x / 2, size.y / 2, size.z / 2};
  return add_sphere_size_centre(&radii, &centre);
}

QBObject *create_regular_sphere(void) {
  Point3 origin = {0, 0, 0};
  return create_regular_sphere_at(&origin);
}

QBObject *create_regular_sphere_at(Point3 *point) {
  Point3 radii = {0.5f, 0.5f, 0.5f};
  return add_sphere_size_centre(&radii, point);
}
