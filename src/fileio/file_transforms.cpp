// Applying the frames read from a file to an object tree.
#include "fileio/file_transforms.h"

#include "quib/object.h"
#include "quib/vector.h"
#include "quib/vertex.h"

// Object locations and rotations in the file are relative to the parent and
// vertices relative to their object; the scene keeps world coordinates.
void object_apply_file_transforms(QBObject *object) {
  QBObject *parent = object->parent;
  if (parent) {
    matrix_rotate_point(parent->rotation, &object->loc);
    matrix_multiply(parent->rotation, object->rotation, object->rotation);
  }
  if (!matrix_is_identity(object->rotation))
    for (listitem *l = object->geom.vertexlist; l; l = l->next)
      matrix_rotate_point(object->rotation, (Vertex *)l->data);
  if (parent) {
    object->loc.x += parent->loc.x;
    object->loc.y += parent->loc.y;
    object->loc.z += parent->loc.z;
  }
  for (listitem *l = object->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    v->x += object->loc.x;
    v->y += object->loc.y;
    v->z += object->loc.z;
  }
  for (listitem *k = object->children; k; k = k->next) object_apply_file_transforms((QBObject *)k->data);
}

