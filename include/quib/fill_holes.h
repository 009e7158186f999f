/* Filling holes: new surfaces on the open boundaries of objects, as the
 * undo step "fill holes". */
#ifndef QUIB_FILL_HOLES_H
#define QUIB_FILL_HOLES_H

#include "quib/list.h"
#include "quib/undo_steps.h"

class QBObject;

/* Surfaces that exist already when the step is recorded (its added-surface
 * list holds them): execute does nothing; undo takes them out, redo puts
 * them back. */
class UndoableNewSurfaces : public UndoableModifyGeometry {
 public:
  UndoableNewSurfaces();
  ~UndoableNewSurfaces() override;
  void execute() override;
};

/* Closes each hole of the object: every chain of edges bordering one
 * surface becomes a new surface (default properties, texture coordinates
 * 0, 0) wound against its neighbours. Fewer than 3 boundary edges: the
 * message "<n> boundary edges found.  Not enough to make a surface." and
 * nothing is made. Returns the new surfaces (a new list), or null. Linear in
 * the object's corners. */
listitem *object_fill_holes(QBObject *object);

/* fill_holes: fills the holes of every selected object (in surface and
 * vertex mode the objects of the selection); "Holes filled: <n>", and when
 * n > 0 the step "fill holes". */
void command_fill_holes(void);

#endif
