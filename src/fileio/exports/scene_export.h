// What the scene exporters read the same way: a material's values by
// palette index, an object's materials in order of first use, its frame
// relative to its parent and corner positions in that frame.
#ifndef QUIB_FILEIO_SCENE_EXPORT_H
#define QUIB_FILEIO_SCENE_EXPORT_H

#include <vector>

#include "quib/material.h"
#include "quib/vector.h"

class QBObject;
struct Surface;
struct Vertex;

// The palette entry's values; a new material's for an index that outlived
// its entry.
material_template_t exported_material(int index);
// The material indices of the object's surfaces (all kinds) in order of
// first appearance.
std::vector<int> materials_in_order(QBObject *object);
// Whether any surface of the object is smooth.
bool object_has_smooth_surface(QBObject *object);
// The object's rotation (nine values in storage order) and translation
// relative to its parent.
struct LocalFrame {
  float rotation[9];
  Point3 translation;
};
LocalFrame local_frame(QBObject *object);
// A vertex's position in the object's own frame.
Point3 local_point(QBObject *object, const Vertex *vertex);

#endif
