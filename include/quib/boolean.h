/* Solid booleans of two polygon objects: union, intersection, subtraction,
 * cut (intersection and subtraction as two objects), knife (the first
 * object's surfaces cut along the second) and knifecut (the first object cut
 * into its parts inside and outside the second). Results replace the
 * operands in one undo step "Boolean". */
#ifndef QUIB_BOOLEAN_H
#define QUIB_BOOLEAN_H

#include "quib/undo.h"

class QBObject;

/* The undo step of the boolean operations: takes operands A and B out of
 * their parents and adds the one or two result objects to the world, and
 * the reverse. It owns whichever objects are out of the scene: destroyed in
 * state 1 it frees A and B, in state 0 the results. */
class UndoableRemoveAddObjects : public Undoable {
 public:
  int state;              /* 0: operands in the scene, 1: results */
  QBObject *a, *b;        /* the operands */
  QBObject *a_parent, *b_parent; /* their parents before the step ran */
  QBObject *result1, *result2;   /* result2 null for one result */
  int a_position, b_position;    /* their places among their parents' children */

  /* State 0 with the operands and results (b or result2 may be null). */
  UndoableRemoveAddObjects(QBObject *a, QBObject *b, QBObject *result1, QBObject *result2);
  ~UndoableRemoveAddObjects() override;
  /* Operands out (their parents kept even when emptied), results in as the
   * last children of the world, the first result selected; state 1. */
  void execute() override;
  /* Results out, operands back at their former places in their parents,
   * both selected; state 0. */
  void undo() override;
};

/* Handler of `boolean`: argv[1] is the operation word ("union",
 * "intersect", "subtract", "cut", "knife", "knifecut", case-sensitive) and
 * the two objects of the ordered selection are the operands. Refusals are
 * told in message boxes and change nothing; another word changes nothing.
 * Escape while faces are split stops the run: the operands stay, the part
 * split so far is added to the world as a triangle object, no undo step.
 * Returns 1 when a result was recorded, else 0. */
int command_do_boolean(int argc, char **argv);

#endif
