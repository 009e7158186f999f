/* Moving selected vertices into place: smoothing, snapping together, to the
 * first, by distance or to the grid, pushing onto a sphere, and moving a
 * whole object so that two vertices meet. Each command records the
 * positions it changes (or the object's move) as one undo step. */
#ifndef QUIB_VERTEX_MOVES_H
#define QUIB_VERTEX_MOVES_H

#include "quib/list.h"
#include "quib/undo.h"
#include "quib/vector.h"

class QBObject;

/* Each listed vertex moves to the mean of its own position and the stored
 * centres of the surfaces of its object that use it; all new positions are
 * computed before any is written. No undo step. */
void smooth_vertices(listitem *vertices);

/* A new list (newest first) of the listed vertices at most `distance` from
 * the point; their mean position goes to *mean ((0, 0, 0) when none). */
listitem *vertexlist_get_closest(listitem *vertices, Point3 *point, float distance, Point3 *mean);

/* An object moved by an offset; undo moves it back. */
class UndoableTranslateObject : public Undoable {
 public:
  Point3 offset;
  QBObject *object;
  UndoableTranslateObject(QBObject *object, Point3 *offset);
  ~UndoableTranslateObject() override;
  void execute() override;
  void undo() override;
};

/* Handler of `smooth_vertices` ("smooth vertices"). */
void selected_smooth_vertices(void);
/* Handler of `object_snap_together_by_vertices`: two selected vertices of
 * different objects; the first one's object moves so that it meets the
 * second ("snap object by vertices"). */
void allign_objects_using_2_vert(void);
/* Handler of `snaptofirst`: every selected vertex to the first selected
 * ("snap vertices to first"). */
void selected_snap_to_first(void);
/* Handler of `snaptogether`: the covered vertices to their mean ("snap
 * vertices together"). */
void selected_snap_together(void);
/* Handler of `snaptogetherdistance`: clusters of covered vertices within the
 * distance of a cluster's first vertex meet at their mean ("snap together
 * by distance"); a distance that is not a number refuses. */
void selected_snap_together_distance(float distance);
/* Handler of `snaptogrid`: each covered vertex to the nearest multiple of
 * the preference `grid` on every axis ("snap to grid"); a grid of 0 or one
 * that is not a number refuses with a message box. */
void selected_snap_to_grid(void);
/* Handler of `spherize`: the covered vertices onto the sphere about the
 * selection box's centre through the farthest of them ("spherize"). */
void selected_vertices_spherize(void);

#endif
