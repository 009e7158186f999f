/* Mirroring: the selection flipped about its own centre on one axis (the
 * steps "flip X", "flip Y", "flip Z", command `mirror`), and mirrored copies
 * added to whole objects (the step "Mirror geometry", command
 * `object_mirror`). */
#ifndef QUIB_MIRROR_H
#define QUIB_MIRROR_H

#include "quib/undo.h"
#include "quib/undo_steps.h"

/* The selection scaled by -1 on the axis (0 x, 1 y, 2 z) about the centre of
 * its box; the surfaces it covers wholly are turned round so that their
 * normals keep pointing the same way relative to the shape. Undo mirrors
 * again. */
class UndoableMirror : public Undoable {
 public:
  int axis;
  /* The plane's point: the selection box's centre when the step first
   * runs. Undo and redo flip about the same plane, so a box that the flip
   * changes (items counted in it that the flip does not move) cannot shift
   * them. */
  Point3 centre = {0, 0, 0};
  int have_centre = 0;
  explicit UndoableMirror(int axis);
  ~UndoableMirror() override;
  void execute() override;
  void undo() override;
};

/* Handler of `mirror`: an axis outside 0-2 refuses with a message box,
 * nothing selected says "nothing selected"; neither records a step. */
void selected_mirror(int axis);

/* For every selected object and its descendants with vertices: every vertex
 * off the mirror plane gets a mirrored copy, every surface a mirrored copy
 * with its corners reversed (vertices on the plane are shared). The plane:
 * side 0, 1, 2 the selection box's maximum x, y, z, sides 3, 4, 5 its
 * minimum, 6, 7, 8 the planes x = 0, y = 0, z = 0. */
class UndoableObjectMirror : public UndoableModifyGeometry {
 public:
  int side;
  explicit UndoableObjectMirror(int side);
  ~UndoableObjectMirror() override;
  void execute() override;
};

/* Handler of `object_mirror`: a side outside 0-8 refuses with a message box,
 * nothing selected says "nothing selected"; neither records a step. */
void selected_object_mirror(int side);

#endif
