/* Solid booleans of two polygon objects: union, intersection, subtraction,
 * cut (intersection and subtraction as two objects), knife (the first
 * object's surfaces cut along the second) and knifecut (the first object cut
 * into its parts inside and outside the second). Results replace the
 * operands in one undo step "Boolean". */
#ifndef QUIB_BOOLEAN_H
#define QUIB_BOOLEAN_H

#include "quib/boolean_undo.h"

/* Handler of `boolean`: argv[1] is the operation word ("union",
 * "intersect", "subtract", "cut", "knife", "knifecut", case-sensitive) and
 * the two objects of the ordered selection are the operands. Refusals are
 * told in message boxes and change nothing; another word changes nothing.
 * Escape while faces are split stops the run: the operands stay, the part
 * split so far is added to the world as a triangle object, no undo step.
 * Returns 1 when a result was recorded, else 0. */
int command_do_boolean(int argc, char **argv);

#endif
