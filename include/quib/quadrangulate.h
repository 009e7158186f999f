/* Joining two triangles that share an edge into one quad, the step
 * "quadrangulate" (`quad_from_triangle_pair`). */
#ifndef QUIB_QUADRANGULATE_H
#define QUIB_QUADRANGULATE_H

#include "quib/undo_steps.h"

/* The quad over two triangles of one object that share exactly two
 * vertices: A, A', B, B', where A is the first triangle's corner off the
 * shared edge, B the second's, and A', B' the corners after them; corners
 * keep their texture coordinates, the quad takes the first triangle's
 * properties. Null (nothing made) when they are not such a pair. The quad
 * is the caller's; the triangles stay where they are. */
Surface *quad_from_triangle_pair(Surface *first, Surface *second);

/* The step: the two triangles leave their object, the quad takes their
 * place (first in the object). */
class UndoableQuadrangulate : public UndoableModifyGeometry {
 public:
  Surface *first, *second, *quad;
  UndoableQuadrangulate(Surface *first, Surface *second, Surface *quad);
  ~UndoableQuadrangulate() override;
  void execute() override;
};

/* Handler of `quad_from_triangle_pair`, on the two surfaces the selection
 * covers wholly: anything but two triangles of one object sharing an edge
 * refuses (a message box, or nothing when they share other than two
 * vertices) and records nothing. */
void selected_quad_from_triangle_pair(void);

#endif
