/* Scaling the selection per axis about a centre, as undo steps, and the
 * operations built on it: scale by factors, size to extents, map one box
 * onto another, move the selection's centre to a point; and scaling whole
 * objects about the origin.
 *
 * The scaling maps each covered point p to (p - c1) × f + c2, per axis.
 * What it covers depends on the select mode: vertex mode the selected
 * vertices; surface mode the vertices of the selected surfaces, each once;
 * object mode each selected object's location and own vertices (children
 * only when selected themselves); group mode every object under a selected
 * child of the world. With all factors non-zero the step is the exact
 * inverse mapping; with a zero factor the positions (and, in object and
 * group mode, the locations) are recorded first instead. */
#ifndef QUIB_SCALE_H
#define QUIB_SCALE_H

#include <utility>
#include <vector>

#include "quib/undo_steps.h"
#include "quib/vector.h"

class QBObject;

/* The mapping p -> (p - c1) × f + c2. Undo maps back with the reciprocal
 * factors and the centres exchanged (a factor of 0 would count as 1, but
 * the step is only used when none is 0). Redo executes again. */
class UndoableScale : public Undoable {
 public:
  Point3 c1, f, c2;

  UndoableScale(Point3 *c1, Point3 *f, Point3 *c2);
  ~UndoableScale() override;
  void execute() override;
  void undo() override;
};

/* The form for a mapping with a zero factor: the positions of the covered
 * vertices and the locations of the covered objects, recorded before the
 * caller changes them. */
class UndoableScalePositions : public UndoableVertexPositions {
 public:
  std::vector<std::pair<QBObject *, Point3>> before_locations, after_locations;
  int have_after_locations;

  UndoableScalePositions(listitem *vertices, listitem *objects);
  ~UndoableScalePositions() override;
  void undo() override;
  void redo() override;
};

/* The mapping at once, without an undo step: the walk, the normals of the
 * selected objects and the selection box. */
void qb_selection_scale(Point3 *c1, Point3 *f, Point3 *c2);
/* The walk from the object down (start it at the world); sets the
 * normals-dirty bit of every vertex it moves. */
void selection_scale_recurse(QBObject *object, Point3 *c1, Point3 *f, Point3 *c2);
/* The mapping on the object's location and own vertices (not its children). */
void object_scale_about(QBObject *object, Point3 *c1, Point3 *f, Point3 *c2);

/* Handler of `scale`: the factors about the selection box's centre, as
 * "scale selection" ("scale selected" with a zero factor). Nothing
 * selected: "scale: nothing selected" in the status line, nothing recorded. */
void selected_scale(float fx, float fy, float fz);
/* Sizes the selection to the extents: per axis the factor is the requested
 * size over the box's, or 1 where the box is flat or the request negative;
 * "size to" ("size-to" with a zero factor). Nothing selected: "size to:
 * nothing selected", nothing recorded. */
void selection_size_to(Point3 *size);
/* Handler of `size_to`. */
void selection_size_to_f(float x, float y, float z);
/* Handler of `move_to`: moves the selection so that its box's centre lands
 * on the point, as "move selection". Nothing selected: "move to: nothing
 * selected", nothing recorded. */
void selection_move_to_f(float x, float y, float z);
/* Records the mapping of the box with corners a1, a2 onto the box with
 * corners b1, b2 ("size selection", or "size selected" when box b is flat on
 * an axis): centres from box to box, factors size b / size a per axis (size
 * b where box a is flat); returns add_undoable's result. */
int selected_scale_to_bound(Point3 *a1, Point3 *a2, Point3 *b1, Point3 *b2);
/* The same mapping at once, without an undo step. */
void selection_scale_to_bound(Point3 *a1, Point3 *a2, Point3 *b1, Point3 *b2);

/* Multiplies, about the origin, the object's location, its stored scale and
 * its vertex coordinates, then the same for every descendant. No undo step;
 * vertices are not marked moved. */
void object_scale(QBObject *object, float fx, float fy, float fz);
/* object_scale with the factors as a point. */
void scale_object_point(QBObject *object, Point3 *factors);

#endif
