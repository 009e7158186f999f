/* Revolving (lathing): the outlines of the selected objects turned about an
 * axis through the origin in steps, joined by new surfaces into a surface
 * of revolution, as the whole-world step "revolve" (`revolve`). The
 * preferences `revolve_degs`, `revolve_segments` and `revolve_offset` give
 * the sweep, the number of steps and the advance along the axis per turn. */
#ifndef QUIB_REVOLVE_H
#define QUIB_REVOLVE_H

#include "quib/list.h"

/* A new list of copies of the vertices (flags and fields too, not in any
 * object), each position turned by the global rotation matrix. */
listitem *copy_pointlist_rotate(listitem *vertices);

/* The revolve of the selected objects and their descendants about the axis
 * (0 x, 1 y, 2 z; another axis neither turns nor advances) through the
 * given degrees in `segments` steps, advancing degrees / 360 * offset along
 * the axis. Degrees not above 0, fewer than one segment or values that are
 * not numbers refuse with a message box and record nothing. A full turn
 * without advance closes on the starting outline. The objects' lines go,
 * their polygons stay, the last step's polygons close the end. Returns 1
 * when done. */
int rotate_form_selected_objects_param(int axis, float degrees, int segments, float offset);

/* Handler of `revolve`: the preferences' sweep, segments and offset. */
int rotate_form_selected_objects(int axis);

#endif
