// Conversions between an object's frame and the world's, and rotating whole
// objects by the global rotation matrix.
#include "quib/hierarchy.h"
#include "quib/vector.h"
#include "quib/vertex.h"

// Relates an object's frame to its parent's or the world's, and rotates objects by rewriting loc
// and the vertex coordinates. With no parent the result is the identity, a zero offset and return
// value 0; otherwise frame_multinv combines both frames and 1 is returned.
int object_global_to_local(QBObject *object, float *matrix, Point3 *offset) {
  if (!object->parent) {
    // Indices 0, 4 and 8 are the diagonal of the 3x3 matrix.
    for (int i = 0; i < 9; i++) matrix[i] = (i % 4 == 0) ? 1.0f : 0.0f;
    *offset = Point3{0, 0, 0};
    return 0;
  }
  QBObject *p = object->parent;
  frame_multinv(matrix, offset, p->rotation, &p->loc, object->rotation, &object->loc);
  return 1;
}

void object_point_global_to_local(QBObject *object, Point3 *point, Point3 *out) {
  point_transform_global_to_local(out, object->rotation, &object->loc, point);
}

void object_translation_local_to_global(QBObject *object, Point3 *local, Point3 *out) {
  if (!object->parent) {
    *out = *local;
    return;
  }
  // A local (1,2,3) under a parent at (10,0,0) gives (11,2,3).
  const Point3 &p = object->parent->loc;
  *out = Point3{local->x + p.x, local->y + p.y, local->z + p.z};
}

void rotate_object_only(QBObject *object) {
  rotate_point_3d(&object->loc);
  for (listitem *l = object->geom.vertexlist; l; l = l->next) rotate_point_3d((Vertex *)l->data);
}

void rotate_object(QBObject *object) {
  rotate_object_only(object);
  for (listitem *k = object->children; k; k = k->next) rotate_object((QBObject *)k->data);
}

namespace {

// Shifting by the centre before and after the rotation leaves a point at the centre where it was.
void rotate_about(const float *m, const Point3 &centre, Point3 *p) {
  Point3 d{p->x - centre.x, p->y - centre.y, p->z - centre.z};
  matrix_rotate_point(m, &d);
  *p = Point3{d.x + centre.x, d.y + centre.y, d.z + centre.z};
}

void rotate_tree_about(QBObject *object, const float *m, const Point3 &centre) {
  rotate_about(m, centre, &object->loc);
  for (listitem *l = object->geom.vertexlist; l; l = l->next) rotate_about(m, centre, (Vertex *)l->data);
  for (listitem *k = object->children; k; k = k->next) rotate_tree_about((QBObject *)k->data, m, centre);
}

}  // namespace

// The centre is copied because the caller may pass the address of a loc or vertex inside this
// tree, which the walk itself rewrites.
void object_rotate_matrix(QBObject *object, const float *matrix, Point3 *centre) {
  rotate_tree_about(object, matrix, Point3(*centre));
}
