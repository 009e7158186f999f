// Applying the frames read from a file to an object tree.
#include "fileio/io/file_transforms.h"

#include "model/parallel.h"
#include "quib/object.h"
#include "quib/vector.h"
#include "quib/vertex.h"

// The rotation, then the location, added to one vertex.
static void place(Vertex *v, const QBObject *object, bool rotate) {
  if (rotate) matrix_rotate_point(object->rotation, v);
  v->x += object->loc.x;
  v->y += object->loc.y;
  v->z += object->loc.z;
}

// Object locations and rotations in the file are relative to the parent and
// vertices relative to their object; the scene keeps world coordinates.
void object_apply_file_transforms(QBObject *object, const ListsAtHand &at_hand) {
  QBObject *parent = object->parent;
  if (parent) {
    matrix_rotate_point(parent->rotation, &object->loc);
    matrix_multiply(parent->rotation, object->rotation, object->rotation);
  }
  bool rotate = !matrix_is_identity(object->rotation);
  if (parent) {
    object->loc.x += parent->loc.x;
    object->loc.y += parent->loc.y;
    object->loc.z += parent->loc.z;
  }
  const std::vector<Surface *> *surfaces;
  const std::vector<Vertex *> *vertices;
  if (at_hand && at_hand(object, &surfaces, &vertices)) {
    parallel_for(vertices->size(), 4096, [&](size_t b, size_t e) {
      for (size_t i = b; i < e; i++) place((*vertices)[i], object, rotate);
    });
  } else {
    for (listitem *l = object->geom.vertexlist; l; l = l->next) place((Vertex *)l->data, object, rotate);
  }
  for (listitem *k = object->children; k; k = k->next) object_apply_file_transforms((QBObject *)k->data, at_hand);
}

