// Shared steps of the primitive builders.
#include "shapes/shape_builder.h"

// Returns null when no object could be made; the callers test for it.
QBObject *new_named_object(const char *name) {
  QBObject *o = qb_new_object();
  if (o) qb_object_set_name(o, name);
  return o;
}

Vertex *prepend_vertex(QBObject *object, float x, float y, float z) {
  Vertex *v = new_vertex_set(x, y, z);
  object_add_vertex_head(object, v);
  return v;
}

// Codes 3, 4 and 5 are 0, 1 and 2 with one coordinate negated, so the same walk round the circle
// turns the other way.
Point3 rim_point(int plane, float c, float s) {
  switch (plane) {
    case 0: return {c, s, 0};
    case 1: return {0, s, c};
    case 2: return {c, 0, -s};
    case 3: return {-c, s, 0};
    case 4: return {0, s, -c};
    case 5: return {c, 0, s};
    default: return {0, 0, 0};
  }
}
