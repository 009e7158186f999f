/* Delaunay triangulation of the selected vertices: the vertices are
 * projected onto a coordinate plane and triangulated so that no vertex lies
 * inside the circle of a triangle (the lower hull of the points lifted onto
 * a paraboloid). The triangles join the vertices' own object when they all
 * belong to one (undo step "create mesh" of kind UndoableAddSurfaces),
 * otherwise a new object of copies (also "create mesh"). Cost: expected
 * O(n log n) in the number of vertices. */
#ifndef QUIB_DELAUNAY_H
#define QUIB_DELAUNAY_H

#include <vector>

#include "quib/undo_steps.h"

/* Surfaces added to their objects: execute selects them (after keeping the
 * selection before); undo takes them out of their objects, redo puts them
 * back first, in the order they were first added, each refreshing the
 * normals of the touched objects. While undone the step owns the surfaces. */
class UndoableAddSurfaces : public UndoableSelection {
 public:
  std::vector<Surface *> surfaces; /* in the order they were put first */
  int detached;

  UndoableAddSurfaces(listitem *surfaces, int detached);
  ~UndoableAddSurfaces() override;
  void execute() override;
  void undo() override;
  void redo() override;
};

/* Handler of `delaunay`: axis 0 projects onto the XY plane, 1 onto ZY, 2
 * onto XZ; another axis is refused with a message. Fewer than four selected
 * vertices, or points that give no hull (all in one place, on one line, or
 * on one circle), give a message and record nothing. */
void selected_delaunay(int axis);

/* The Delaunay triangles of the points (a, b), as index triples (corners
 * counter-clockwise seen from +c when (a, b) are the first two axes of a
 * right-handed frame). Of points at one place only the first in the list is
 * used; where several points lie exactly on one circle the triangles depend
 * on the points' places alone (planar_delaunay.h). Returns 0 when the
 * points lie in one place, on one line or on one circle (message set to the
 * text to show); -1 when memory ran out. */
int delaunay_triangles(const std::vector<double> &a, const std::vector<double> &b,
                       std::vector<int> *triangles, const char **message);

#endif
