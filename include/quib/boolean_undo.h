/* The undo step of the boolean operations: the two operand objects leave the
 * scene and the one or two result objects join the world, and the reverse.
 *
 * Ownership: the step owns the objects that are out of the scene, the
 * operands while it is applied (state 1) and the results while it is undone
 * (state 0); its destructor frees exactly those. The layout (fields and
 * virtual slots in this order) is part of the plug-in interface. */
#ifndef QUIB_BOOLEAN_UNDO_H
#define QUIB_BOOLEAN_UNDO_H

#include "quib/undo.h"

class QBObject;

class UndoableRemoveAddObjects : public Undoable {
 public:
  int state;              /* 0: operands in the scene; 1: results in the scene */
  QBObject *a, *b;        /* the operands */
  QBObject *parent_a;     /* their parents before the step ran */
  QBObject *parent_b;
  QBObject *result;       /* the first result (selected after execute) */
  QBObject *result2;      /* the second result, or null */
  int index_a, index_b;   /* their places among their parents' children */

  /* State 0: the operands are in the scene, the results not yet. */
  UndoableRemoveAddObjects(QBObject *a, QBObject *b, QBObject *result, QBObject *result2);
  ~UndoableRemoveAddObjects() override;
  /* Operands out of their parents (an emptied parent is kept), results in as
   * the last children of the world, the first result alone selected. */
  void execute() override;
  /* Results out of the world, operands back in their former places among
   * their parents' children, both selected (A first). */
  void undo() override;
};

#endif
