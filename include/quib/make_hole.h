/* Holes in surfaces: each selected polygon becomes a ring of quads around an
 * opening, the step "make hole" (`surface_make_hole`, the preference
 * `hole_percent` giving the opening's size as a share of the polygon), and
 * the one-surface function the boolean operations use. */
#ifndef QUIB_MAKE_HOLE_H
#define QUIB_MAKE_HOLE_H

#include "quib/list.h"
#include "quib/undo_steps.h"

class QBObject;

/* The hole of one surface of the object: its corners are copied, the copies
 * moved towards their mean by p -> (p - m) * scale + m and put first in the
 * object (and first on *new_vertices); one quad per edge joins the corners
 * to the copies (texture coordinates drawn towards 0.5 by the scale on the
 * inner corners; order reversed when the scale is above 1), each put first
 * in the object and on *new_surfaces. The surface itself stays in the
 * object. When no_inner is 0 a new surface over the copies, in the corner
 * order and with the surface's properties, comes back (not added to the
 * object: the caller owns it); otherwise null. A surface that is not a
 * polygon of three or more corners is left alone and null comes back. */
Surface *surface_make_hole(QBObject *object, Surface *surface, float scale, int no_inner,
                           listitem **new_vertices, listitem **new_surfaces);

/* The step: rings around the whole surfaces the selection covers, which
 * leave their objects; the rings are selected. */
class UndoableMakeHole : public UndoableModifyGeometry {
 public:
  UndoableMakeHole();
  ~UndoableMakeHole() override;
  void execute() override;
};

/* Handler of `surface_make_hole`: no whole surfaces selected says so on the
 * status line; a negative `hole_percent` refuses with a message box; either
 * records nothing. */
void selected_surfaces_make_hole(void);

#endif
