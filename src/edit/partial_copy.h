// Partial copies of objects: a new object of the same class with the
// settings, the part of the geometry a rule takes, and the partial copies of
// the children. Copying the selection and deleting it both build on them.
#ifndef QUIB_EDIT_PARTIAL_COPY_H
#define QUIB_EDIT_PARTIAL_COPY_H

#include <functional>

#include "quib/object.h"
#include "quib/vertex.h"

// Fills `copy` with the part of `object`'s own geometry (not its children's)
// that the copy takes; false when the object gets no copy at all (nor do
// its children).
using CopyGeometryRule = std::function<bool(QBObject *object, QBObject *copy)>;

// The object's copy with its children's copies in child order; null (and
// nothing left behind) when it would be empty: no vertices, no children and
// not a light.
QBObject *edit_partial_copy(QBObject *object, const CopyGeometryRule &rule);

// Copies every vertex of the object that `take` accepts into `copy` (put
// first when `head`, else appended in list order) and links each original
// to its copy through the scratch link; every other vertex the object's
// surfaces use is linked to nothing.
void edit_copy_vertices(QBObject *object, QBObject *copy, bool head, const std::function<bool(Vertex *)> &take);

// A new surface with the properties of `s` on the linked copies of its
// corners, with their texture coordinates. A corner whose vertex has no copy
// is left out, unless `copy_missing_into` is given: such a vertex (one
// outside the object's list) then gets a copy appended there. *all_copied
// tells whether every corner's vertex had a copy already.
Surface *edit_surface_on_copies(Surface *s, bool *all_copied, QBObject *copy_missing_into = nullptr);

// Clears the scratch links of the object's vertices (they mean nothing once
// the copy is made).
void edit_clear_copy_links(QBObject *object);

#endif
