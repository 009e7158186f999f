/* Inserting vertices: a vertex in the middle of every edge the selection
 * covers, used by every surface along the edge, as the step "insert vertex"
 * (`insert_vertex`). */
#ifndef QUIB_INSERT_VERTEX_H
#define QUIB_INSERT_VERTEX_H

#include "quib/undo_steps.h"

/* The step: each edge of qb_selection_get_edges(0) gets a vertex at its
 * midpoint with the mean texture coordinates of its two corners (a vertex
 * of the object already there is used instead of a new one); in vertex
 * mode the new vertices are selected. No edge: a status message and the
 * step aborts. */
class UndoableInsertVertex : public UndoableModifyGeometry {
 public:
  UndoableInsertVertex();
  ~UndoableInsertVertex() override;
  void execute() override;
};

/* Handler of `insert_vertex`. */
void selected_insert_vertex(void);

#endif
