// Applying the frames read from a file to an object tree.
#include "fileio/io/file_transforms.h"

#include <cmath>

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
static void apply_frames(QBObject *object, const ListsAtHand &at_hand) {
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
  for (listitem *k = object->children; k; k = k->next) apply_frames((QBObject *)k->data, at_hand);
}

// Whether the rows of the 3x3 matrix are of unit length and at right angles
// to each other (then its transpose is its inverse).
static bool is_orthonormal(const float *m) {
  for (int i = 0; i < 3; i++)
    for (int j = i; j < 3; j++) {
      double dot = (double)m[3 * i] * m[3 * j] + (double)m[3 * i + 1] * m[3 * j + 1] + (double)m[3 * i + 2] * m[3 * j + 2];
      if (std::fabs(dot - (i == j ? 1.0 : 0.0)) > 1e-5) return false;
    }
  return true;
}

// A frame whose matrix also scales or shears (a file may give one) keeps
// only its rotation: the scale is in the vertices already, and a model file
// or exporter takes an object's frame back out of its vertices with the
// transpose, which undoes a rotation only. The rows are made of unit length
// and at right angles in turn (a mirroring stays a mirroring); a matrix that
// squashes a direction to nothing becomes the identity.
static void keep_rotation_only(QBObject *object) {
  float *m = object->rotation;
  if (!is_orthonormal(m)) {
    double r[3][3];
    bool flat = false;
    for (int i = 0; i < 3 && !flat; i++) {
      for (int k = 0; k < 3; k++) r[i][k] = m[3 * i + k];
      for (int j = 0; j < i; j++) {
        double d = r[i][0] * r[j][0] + r[i][1] * r[j][1] + r[i][2] * r[j][2];
        for (int k = 0; k < 3; k++) r[i][k] -= d * r[j][k];
      }
      double len = std::sqrt(r[i][0] * r[i][0] + r[i][1] * r[i][1] + r[i][2] * r[i][2]);
      if (!(len > 1e-12) || !std::isfinite(len)) flat = true;
      else
        for (int k = 0; k < 3; k++) r[i][k] /= len;
    }
    for (int i = 0; i < 3; i++)
      for (int k = 0; k < 3; k++) m[3 * i + k] = flat ? (i == k ? 1.0f : 0.0f) : (float)r[i][k];
  }
  for (listitem *k = object->children; k; k = k->next) keep_rotation_only((QBObject *)k->data);
}

void object_apply_file_transforms(QBObject *object, const ListsAtHand &at_hand) {
  apply_frames(object, at_hand);
  keep_rotation_only(object);
}

