/* Bevel, indent and thicken: each selected polygon replaced by a smaller
 * copy set in from its edges (raised along its normal for a bevel, flat for
 * an indent) and a ring of quads joining the two; whole objects given a
 * thickness, every polygon getting a reversed copy offset along the vertex
 * normals and open borders closed with side walls. */
#ifndef QUIB_BEVEL_H
#define QUIB_BEVEL_H

#include "quib/list.h"
#include "quib/undo_steps.h"

class QBObject;
struct Surface;

/* The steps "bevel" (indent 0) and "indent" (indent 1) over the whole
 * selected surfaces; the inner surfaces end selected. Escape takes the work
 * back and records nothing. */
class UndoableBevel : public UndoableModifyGeometry {
 public:
  int indent;   /* 0 bevel, 1 indent */
  int no_inner; /* 1: no inner surface, only the ring */

  UndoableBevel(int indent, int no_inner);
  ~UndoableBevel() override;
  void execute() override;
};

/* Handler of `surface_bevel`: the step "bevel" (preferences bevel_indent and
 * bevel_out); 1 when recorded. */
int selected_surfaces_bevel(void);
/* Handler of `surface_indent`: the step "indent" (preference
 * indent_distance); 1 when recorded. */
int selected_surfaces_indent(void);

/* Bevels one polygon or closed line of three or more corners: new vertices
 * set in by `inset` along each corner's bisector (and lifted along the
 * normal by `lift`) appended to the object and put first on *new_vertices;
 * one quad per edge appended to the object and to *new_surfaces; the inner
 * surface (unless no_inner) appended to the object and put first on
 * *new_surfaces; the surface taken out of the object and put first on
 * *removed_surfaces. `unused` is not touched. Returns the inner surface, or
 * null (also for a surface it leaves alone). The inset at a corner is at
 * most ten times `inset`, so sharp spikes stay near their corner. */
Surface *surface_bevel(QBObject *object, Surface *surface, float inset, float lift, int no_inner,
                       listitem **new_vertices, listitem **new_surfaces, listitem **unused,
                       listitem **removed_surfaces);

/* Handler of `selected_thicken`: thickens every selected object by
 * `thickness` (direction -1 inwards, 0 both ways, 1 outwards) as the step
 * "thicken". */
void command_selected_objects_thicken(int direction, float thickness);
/* Thickens one object into the record: a copy of every vertex, a reversed
 * back face for every polygon, side walls along edges of one surface, line
 * surfaces removed; vertices moved by the direction's share of their
 * offset (recorded as translations). */
void object_thicken(QBObject *object, float thickness, int direction, UndoableModifyGeometryVT *record);

#endif
