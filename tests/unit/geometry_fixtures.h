// Small polygon objects built through the object interface, for the edge,
// normal and mesh tests.
#ifndef QUIB_TEST_GEOMETRY_FIXTURES_H
#define QUIB_TEST_GEOMETRY_FIXTURES_H

#include <initializer_list>
#include <vector>

#include "quib/entity.h"
#include "quib/object.h"
#include "quib/vertex.h"

// An object with its vertices and surfaces by position; frees the object.
struct Geometry {
  QBObject *o;
  std::vector<Vertex *> v;
  std::vector<Surface *> s;

  Geometry() : o((init_classes(), qb_new_object())) {}
  ~Geometry() { object_free(o); }
  Geometry(const Geometry &) = delete;
  Geometry &operator=(const Geometry &) = delete;

  Vertex *vertex(float x, float y, float z) {
    Vertex *p = new_vertex_set(x, y, z);
    object_add_vertex(o, p);
    v.push_back(p);
    return p;
  }
  // A surface through the vertices at these positions, appended.
  Surface *surface(std::initializer_list<int> corners, int type = 0) {
    Surface *p = new_surface();
    surface_set_type(p, type);
    for (int c : corners) surface_add_vertex(p, v[(size_t)c], 0, 0);
    object_add_surface(o, p);
    s.push_back(p);
    return p;
  }
};

// Unit cube, six outward quads.
inline void build_cube(Geometry &g) {
  for (int i = 0; i < 8; i++) g.vertex((float)(i & 1), (float)((i >> 1) & 1), (float)((i >> 2) & 1));
  g.surface({0, 2, 3, 1});  // z = 0, facing -z
  g.surface({4, 5, 7, 6});  // z = 1, +z
  g.surface({0, 1, 5, 4});  // y = 0, -y
  g.surface({2, 6, 7, 3});  // y = 1, +y
  g.surface({0, 4, 6, 2});  // x = 0, -x
  g.surface({1, 3, 7, 5});  // x = 1, +x
}

// nx by ny quads in the plane y = 0, facing +y; vertex (i, j) at j*(nx+1)+i.
inline void build_grid(Geometry &g, int nx, int ny) {
  for (int j = 0; j <= ny; j++)
    for (int i = 0; i <= nx; i++) g.vertex((float)i, 0, (float)j);
  for (int j = 0; j < ny; j++)
    for (int i = 0; i < nx; i++) {
      int a = j * (nx + 1) + i;
      g.surface({a, a + nx + 1, a + nx + 2, a + 1});
    }
}

#endif
