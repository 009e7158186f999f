/* Primitive shapes: new objects of simple shapes, not yet in the scene (the
 * caller adds them to the world and records the undo step), and builders that
 * add a shape to a given object. */
#ifndef QUIB_PRIMITIVES_H
#define QUIB_PRIMITIVES_H

#include "quib/object.h"

/* New polygon object "box": a cube of edge 1 centred at the origin. Caller owns it. */
QBObject *create_regular_cube(void);
/* Adds a box of the given sizes centred at the origin; returns the object. */
QBObject *object_add_cube_view(QBObject *object, float sx, float sy, float sz);

#endif
