/* Slicing surfaces: each surface with two selected, non-neighbouring
 * corners is split into two surfaces along the line between them, as the
 * step "slice surface" (`surface_slice`). */
#ifndef QUIB_SLICE_H
#define QUIB_SLICE_H

#include "quib/undo_steps.h"

/* The step: a surface touched by the selection with exactly two selected
 * vertices p, q (in the selection list's order) that are not neighbours
 * becomes two surfaces, p's corner forward to q's and q's corner forward to
 * p's, both ends included; one selected vertex leaves a surface alone.
 * Neighbouring pairs, three or more selected vertices in one surface, a
 * touched surface of fewer than three corners, or nothing to split refuse
 * the whole command with a message box. */
class UndoableSliceSurfaces : public UndoableModifyGeometry {
 public:
  UndoableSliceSurfaces();
  ~UndoableSliceSurfaces() override;
  void execute() override;
};

/* Handler of `surface_slice`. */
void selected_slice_surface_across_vertices(void);

#endif
