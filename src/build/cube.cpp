// The box primitive.
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/primitives.h"

// Adds a box centred on the object's origin: sizes of 1, 1, 1 give corners at -0.5 and 0.5. The
// vertices are appended to what the object already holds, and its normals are recalculated last.
// One negative size mirrors the corners and turns the faces inwards.
QBObject *object_add_cube_view(QBObject *object, float sx, float sy, float sz) {
  float hx = sx / 2, hy = sy / 2, hz = sz / 2;
  const float corners[8][3] = {{-hx, -hy, -hz}, {hx, -hy, -hz}, {hx, -hy, hz}, {-hx, -hy, hz},
                               {-hx, hy, hz},   {hx, hy, hz},   {hx, hy, -hz}, {-hx, hy, -hz}};
  Vertex *p[8];
  listitem *tail = list_end(object->geom.vertexlist);
  for (int i = 0; i < 8; i++) {
    p[i] = new_vertex_set(corners[i][0], corners[i][1], corners[i][2]);
    tail = qb_object_add_vertex_fast(object, p[i], tail);
  }
  // bottom, top, +z, -z, -x, +x; all faces point outwards.
  const int faces[6][4] = {{0, 1, 2, 3}, {7, 4, 5, 6}, {4, 3, 2, 5},
                           {6, 1, 0, 7}, {7, 0, 3, 4}, {5, 2, 1, 6}};
  // The quads refer to the eight vertices instead of copying them, so each corner is shared by
  // three faces.
  for (const auto &f : faces) {
    Surface *s = new_surface();
    surface_add_quad_refs(s, p[f[0]], p[f[1]], p[f[2]], p[f[3]]);
    object_add_surface_head(object, s);
  }
  object_calc_normals_force(object);
  return object;
}

QBObject *create_regular_cube(void) {
  QBObject *box = qb_new_object();
  if (!box) return nullptr;
  qb_object_set_name(box, "box");
  return object_add_cube_view(box, 1, 1, 1);
}
