// The checks both boolean engines make of the two selected operands.
#ifndef QUIB_SHAPES_BOOLEAN_OPERANDS_H
#define QUIB_SHAPES_BOOLEAN_OPERANDS_H

class QBObject;

// The first and second object of the ordered selection when they can be
// operands: exactly two objects, no group, both with surfaces, polygons
// only. Otherwise shows the message box of the first failing check and
// returns 0 (a and b untouched). Closedness is the caller's check.
int boolean_selected_operands(QBObject **a, QBObject **b);

#endif
