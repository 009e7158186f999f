// The full normal pass of an object whose surfaces and vertices are at hand
// in list order (a reader that built them keeps them): the same as
// QBObject::refresh with all normals out of date, without walking the lists.
#ifndef QUIB_MODEL_NORMALS_PASS_H
#define QUIB_MODEL_NORMALS_PASS_H

#include <functional>
#include <vector>

#include "quib/object.h"

void qb_object_refresh_all(QBObject *object, const std::vector<Surface *> &surfaces,
                           const std::vector<Vertex *> &vertices);

// Gives an object's surfaces and vertices in list order when the caller has
// them (false: the lists are walked).
using ListsAtHand =
    std::function<bool(QBObject *, const std::vector<Surface *> **, const std::vector<Vertex *> **)>;
// object_calc_normals_force, taking the lists the caller has at hand.
void object_calc_normals_force_with(QBObject *object, const ListsAtHand &at_hand);

#endif
