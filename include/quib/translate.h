/* Moving the selection by an offset, as the undo step "move selection", and
 * the small object-moving functions other operations share.
 *
 * What moves depends on the select mode: vertex mode the selected vertices;
 * surface mode the vertices of the selected surfaces, each once; object mode
 * every selected object with its descendants (a selected object below a
 * selected one moves once, with its ancestor); group mode every selected
 * child of the world with its descendants. Undo moves back by the negated
 * offset. */
#ifndef QUIB_TRANSLATE_H
#define QUIB_TRANSLATE_H

#include "quib/list.h"
#include "quib/undo.h"
#include "quib/vector.h"

class QBObject;

/* The move of the selection by an offset. With moved-already set (a drag
 * that moved the geometry live) the first execute only refreshes; redo
 * always moves. */
class UndoableTranslateSelection : public Undoable {
 public:
  int moved_already;
  Point3 offset;

  UndoableTranslateSelection(Point3 *offset, int moved_already);
  ~UndoableTranslateSelection() override;
  void execute() override;
  void undo() override;
  void redo() override;
};

/* Records and runs "move selection" by the offset; returns add_undoable's
 * result. A non-finite offset is refused with a message (0). A move with
 * nothing selected is recorded and changes nothing. */
int selected_translate(Point3 *offset);
/* The same for a drag that already moved the selection by the offset. */
int selected_translate_moved_already(Point3 *offset);
/* Moves the selection at once, without an undo step; normals follow in
 * surface and vertex mode. */
void selection_translate(Point3 *offset);
/* The walk all of them use, from the object down (start it at the world). */
void selection_translate_recurse(QBObject *object, Point3 *offset);
/* The `move` command's work for a point: selected_translate. */
int move_selection(Point3 *offset);
/* Handler of `move`: the selection by (x, y, z). */
void command_move_selection(float x, float y, float z);

/* The object's virtual translate: location, vertices, surface centres,
 * subdivided copies and, recursively, the children. No undo step. */
void translate_object(QBObject *object, Point3 *offset);
/* Moves the object so that its location becomes the point. */
void translate_object_abs(QBObject *object, Point3 *point);
/* Moves the object so that its location becomes the origin. */
void translate_object_zero(QBObject *object);
/* translate_object on each object of the list. */
void translate_objectlist(listitem *objects, Point3 *offset);
/* Adds the offset to every Point3 of the list. */
void translate_pointlist(listitem *points, Point3 *offset);

#endif
