// The icosahedron of unit radius.
#include "shapes/shape_builder.h"
#include "quib/normals.h"
#include "quib/primitives.h"

QBObject *create_ico(void) {
  QBObject *ico = qb_new_object();
  if (!ico) return nullptr;
  const float X = 0.525731086730957f, Z = 0.8506507873535156f;
  const float points[12][3] = {{-X, 0, Z}, {X, 0, Z},  {-X, 0, -Z}, {X, 0, -Z},
                               {0, Z, X},  {0, Z, -X}, {0, -Z, X},  {0, -Z, -X},
                               {Z, X, 0},  {-Z, X, 0}, {Z, -X, 0},  {-Z, -X, 0}};
  const int triangles[20][3] = {{0, 4, 1},  {0, 9, 4},  {9, 5, 4},  {4, 5, 8},  {4, 8, 1},
                                {8, 10, 1}, {8, 3, 10}, {5, 3, 8},  {5, 2, 3},  {2, 7, 3},
                                {7, 10, 3}, {7, 6, 10}, {7, 11, 6}, {11, 0, 6}, {0, 1, 6},
                                {6, 1, 10}, {9, 0, 11}, {9, 11, 2}, {9, 2, 5},  {7, 2, 11}};
  ShapeAppender add(ico);
  Vertex *v[12];
  for (int i = 0; i < 12; i++) v[i] = add.vertex(points[i][0], points[i][1], points[i][2]);
  // The table winds each triangle clockwise seen from outside; the corners
  // go in as first, third, second so that every face points outwards like
  // the other solids' faces.
  for (const auto &t : triangles) {
    Surface *s = new_surface();
    surface_add_tri_refs(s, v[t[0]], v[t[2]], v[t[1]]);
    add.surface(s);
  }
  calc_texture_coors(ico, 0);
  object_calc_normals_force(ico);
  return ico;
}
