// Objects with texture coordinates for the sculpt-map and sculpt-extrude
// tests: a mesh from points and faces whose corners carry their own
// coordinates, and a box whose six faces lie apart in texture space on
// whole map pixels.
#ifndef QUIB_TESTS_SCULPT_FIXTURES_H
#define QUIB_TESTS_SCULPT_FIXTURES_H

#include <array>
#include <vector>

#include "quib/normals.h"
#include "quib/object.h"
#include "quib/vertex.h"

struct UvCorner {
  int vertex;
  float u, v;
};

// A polygon object added to `parent`, normals computed.
inline QBObject *add_uv_mesh(QBObject *parent, const char *name, const std::vector<std::array<float, 3>> &points,
                             const std::vector<std::vector<UvCorner>> &faces) {
  QBObject *o = qb_new_object();
  qb_object_set_name(o, name);
  std::vector<Vertex *> v;
  for (const auto &p : points) {
    v.push_back(new_vertex_set(p[0], p[1], p[2]));
    object_add_vertex(o, v.back());
  }
  for (const auto &face : faces) {
    Surface *s = new_surface();
    for (const UvCorner &c : face) surface_add_vertex(s, v[(size_t)c.vertex], c.u, c.v);
    object_add_surface(o, s);
  }
  object_add_child(parent, o);
  object_calc_normals_force(o);
  return o;
}

// The box from (0,0,0) to (sx, sy, sz): vertex i at (i&1, i&2, i&4) scaled.
// Face f (x=0, x=1, y=0, y=1, z=0, z=1) takes the cell f % 3, f / 3 of a 3
// by 2 grid in texture space, inset so that no two cells touch; cell
// corners fall on whole 64ths (whole 8-pixel blocks of the raster). With
// `split` each face is two triangles, corners (0, 1, 2) and (0, 2, 3).
inline const int kBoxFaces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                    {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
inline float box_cell_u(int face, int side) { return (float)((face % 3) * 21 + (side ? 20 : 1)) / 64; }
inline float box_cell_v(int face, int side) { return (float)((face / 3) * 32 + (side ? 30 : 1)) / 64; }
inline QBObject *add_uv_box(QBObject *parent, const char *name, float sx = 1, float sy = 1, float sz = 1,
                            bool split = false) {
  std::vector<std::array<float, 3>> points;
  for (int i = 0; i < 8; i++) points.push_back({i & 1 ? sx : 0, i & 2 ? sy : 0, i & 4 ? sz : 0});
  std::vector<std::vector<UvCorner>> faces;
  for (int f = 0; f < 6; f++) {
    const int side_u[4] = {0, 1, 1, 0}, side_v[4] = {0, 0, 1, 1};
    std::vector<UvCorner> face;
    for (int k = 0; k < 4; k++)
      face.push_back({kBoxFaces[f][k], box_cell_u(f, side_u[k]), box_cell_v(f, side_v[k])});
    if (split) {
      faces.push_back({face[0], face[1], face[2]});
      faces.push_back({face[0], face[2], face[3]});
    } else {
      faces.push_back(face);
    }
  }
  return add_uv_mesh(parent, name, points, faces);
}

// A unit square in the plane y = 0 facing +y, texture coordinates (0,0) to (1,1).
inline QBObject *add_triangle_box(QBObject *parent, const char *name) {
  return add_uv_box(parent, name, 1, 1, 1, true);
}

inline QBObject *add_uv_square(QBObject *parent, const char *name) {
  return add_uv_mesh(parent, name, {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}},
                     {{{0, 0, 0}, {1, 0, 1}, {2, 1, 1}, {3, 1, 0}}});
}

#endif
