// The sculpt extrude: selected surfaces moved out along their mean normal
// with side walls, their texture coordinates drawn a quarter of the way
// towards their mean, so that a sculpt map's texture mapping stays usable.
// One undoable step, "Extrude", undone and redone by the geometry step it
// derives from over the vertices and surfaces it records.
#ifndef QUIB_PLUGINS_SCULPT_EXTRUDE_H
#define QUIB_PLUGINS_SCULPT_EXTRUDE_H

#include "quib/undo_steps.h"

struct Surface;

class UndoableSculptiesExtrude : public UndoableModifyGeometry {
 public:
  // Extrudes the surfaces the selection covers wholly. Without an outline
  // edge, or when their normals cancel out, it says so on the status line
  // and changes nothing (the step is still kept).
  void execute() override;
};

// The command `zalsculpties_extrudesurface`: the step, recorded as "Extrude".
void zalsculpties_extrudesurface(void);

// The area of a polygon: Heron's formula for a triangle (0 below a squared
// area of 1e-17), the sum of its triangles' areas for more corners, 0 for
// fewer.
double zalsculpties_surface_size(Surface *surface);

#endif
