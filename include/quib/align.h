/* Lining objects up with the first selected one, flattening the selected
 * vertices onto a coordinate plane, and moving object centres (locations)
 * without moving geometry, each as one undo step; and two point helpers. */
#ifndef QUIB_ALIGN_H
#define QUIB_ALIGN_H

#include "quib/list.h"
#include "quib/undo.h"
#include "quib/vector.h"

class QBObject;

/* Objects moved by their own offsets (translate_object: location, vertices,
 * descendants); undo moves them back. The arrays are the step's. */
class UndoableTranslateObjects : public Undoable {
 public:
  int count;
  Point3 *offsets;
  QBObject **objects;

  /* Copies the first `count` objects and offsets. */
  UndoableTranslateObjects(int count, QBObject **objects, Point3 *offsets);
  ~UndoableTranslateObjects() override;
  void execute() override;
  void undo() override;
};

/* Object locations recorded before the caller changes them; the locations
 * after the change are taken at the first undo. Undo and redo swap them. */
class UndoableChangeObjectCentre : public Undoable {
 public:
  listitem *objects;      /* own copy of the list */
  listitem *before_list;  /* of Point3 (myalloc blocks), one per object */
  listitem *after_list;

  explicit UndoableChangeObjectCentre(listitem *objects);
  ~UndoableChangeObjectCentre() override;
  void execute() override;
  void undo() override;
  void redo() override;
};

/* Handler of `align_objects` (raw words x-flag y-flag z-flag kind): moves
 * the second and later selected objects (in selection order) so that their
 * reference points match the first one's on each flagged axis. Kinds: 0 the
 * maximum corner of the object tree's bound, 1 the minimum corner, 2 their
 * middle, 3 the location. For kinds 0-2 objects without geometry are left
 * where they are, and a first object without geometry refuses the step.
 * Words that are not four integers: a console line and 0; otherwise 1. */
int command_selected_objects_align(int argc, char **argv);
/* Handler of `align_vertices_to_axis`: sets the x (0), y (1) or z (2)
 * coordinate of every vertex the selection covers to 0, as the step "align
 * vertices" (any other axis changes nothing). */
void selected_vertices_align_to_axis(int axis);

/* Records the locations of the listed objects as a step of that name (the
 * caller changes them afterwards); returns add_undoable's result. */
int add_undoable_object_centres(const char *name, listitem *objects);
/* Handler of `object_mincentre`: the selected objects' trees get their
 * minimum-corner locations (object_calculate_mincentre), as "object
 * min-center". */
void selected_mincentre(void);
/* Handler of `object_recentre`: the same with the bound centres
 * (object_calculate_centre_recurse), as "object recenter". */
void selected_recentre(void);

/* Euclidean distance between two points. */
float points_dist(Point3 *a, Point3 *b);
/* The point of the (non-empty) list nearest to the given one; the first of
 * equally near points. */
Point3 *point_find_nearest(Point3 *point, listitem *points);

#endif
