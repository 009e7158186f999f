/* Welding: selected vertices of one object that lie at (almost) the same
 * place become one vertex, as the undo step "weld vertices".
 *
 * Two vertices of the same object weld when their coordinates differ by
 * less than 5e-7 on each axis (vertices of different objects never weld).
 * Of each close pair the vertex the selection lists later survives; the
 * other one's corners move to it, or are dropped from a surface that
 * already has a corner at the survivor, and the welded-away vertex leaves
 * the scene. Works in every select mode on the vertices the selection
 * covers. Cost: linear in the covered vertices and the surfaces of their
 * objects (a spatial hash finds close pairs). */
#ifndef QUIB_WELD_H
#define QUIB_WELD_H

#include "quib/undo_steps.h"

/* Coordinates closer than this on every axis weld. */
#define QB_WELD_TOLERANCE 5e-7f

/* The weld as a geometry record: the welded-away vertices are the removed
 * vertices, and the corner lists of the surfaces that changed are backed
 * up, so undo and redo restore exactly, in every select mode. */
class WYNUndoableWeld : public UndoableModifyGeometry {
 public:
  WYNUndoableWeld();
  ~WYNUndoableWeld() override;
  void execute() override;
  void undo() override;
  void redo() override;
};

/* Handler of `weld_vertices`: with nothing selected shows "weld : nothing
 * selected" and records nothing; otherwise records "weld vertices". */
void command_weld_selected_vertices(void);

#endif
