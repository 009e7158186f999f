/* The boolean on space-partitioning trees, for plug-ins. */
#ifndef QUIB_BSP_BOOLEAN_H
#define QUIB_BSP_BOOLEAN_H

/* Subtracts the second object of the ordered selection from the first: a new
 * object named "object" (texture coordinates kept, default material)
 * replaces both operands as the undo step "Boolean" (UndoableRemoveAddObjects,
 * quib/boolean_undo.h). Non-convex surfaces go in as their triangles. The
 * operand checks show their message box and change nothing. Cost: the trees
 * clip every polygon of one operand against the other's planes; the pieces
 * are bounded by the operands' size (past the bound a message box, nothing
 * changed), and Escape stops the run with nothing changed. */
void command_do_boolean3(void);

#endif
