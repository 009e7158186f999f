// Conversions between an object's frame and the world's, and rotating whole
// objects by the global rotation matrix.
#include "quib/hierarchy.h"
#include "quib/vector.h"

int object_global_to_local(QBObject *object, float *matrix, Point3 *offset) {
  if (!object->parent) {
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
