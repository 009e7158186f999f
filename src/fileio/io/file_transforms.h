// Object frames as files store them (relative to the parent) turned into the
// scene's (world) frames.
#ifndef QUIB_FILEIO_FILE_TRANSFORMS_H
#define QUIB_FILEIO_FILE_TRANSFORMS_H

#include "model/normals_pass.h"

class QBObject;

// For the object and then each descendant (parents first): the location and
// 3x3 rotation, read as relative to the parent, become world values, and the
// vertices, read as relative to their object, are rotated and moved into
// world coordinates. The vertices of objects whose lists are at hand are
// moved over the threads. Afterwards a matrix that also scaled or sheared
// keeps only its rotation (the scale is in the vertices), so that the
// object's frame can be taken back out of its vertices with the transpose.
void object_apply_file_transforms(QBObject *object, const ListsAtHand &at_hand = nullptr);

#endif
