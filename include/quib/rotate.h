/* Turning the selection about a point, as undo steps. Every rotation goes
 * through the one global rotation matrix (vector.h): a step sets it, then
 * turns the selection with it.
 *
 * What turns depends on the select mode: vertex mode the selected vertices;
 * surface mode the vertices of the selected surfaces, each once; object mode
 * every selected object with its descendants (once, also when a descendant
 * is selected too); group mode every selected child of the world with its
 * descendants. Angles of commands and of these functions are degrees; the
 * steps keep radians. */
#ifndef QUIB_ROTATE_H
#define QUIB_ROTATE_H

#include "quib/undo.h"
#include "quib/vector.h"

/* A turn by an angle about one of the view axes (0 to 5, the face codes)
 * through a centre. With rotated-already set (a drag that turned the
 * selection live) the first execute only refreshes. Undo turns back by the
 * negated angle. A view axis outside 0..5 turns nothing. */
class UndoableRotateSelected : public Undoable {
 public:
  float angle;  /* radians */
  int axis;     /* view axis 0..5 */
  Point3 centre;
  int rotated_already;

  UndoableRotateSelected(float angle_radians, int axis, Point3 *centre, int rotated_already);
  ~UndoableRotateSelected() override;
  void execute() override;
  void undo() override;
  void redo() override;
};

/* A turn by three Euler angles (matrix_set_rotate) about a centre. Undo
 * turns back with the inverse matrix, so it restores the positions whatever
 * the angles (up to float rounding). */
class UndoableRotateSelected3f : public Undoable {
 public:
  float a, b, c; /* radians */
  Point3 centre;

  UndoableRotateSelected3f(float a, float b, float c, Point3 *centre);
  ~UndoableRotateSelected3f() override;
  void execute() override;
  void undo() override;
  void redo() override;
};

/* A turn about an axis through a centre (set_global_matrix_angle_axis);
 * undo turns by the negated angle. */
class UndoableRotateSelectedAxis : public Undoable {
 public:
  float x, y, z; /* the axis */
  float angle;   /* degrees */
  Point3 centre;

  UndoableRotateSelectedAxis(float x, float y, float z, float angle_degrees, Point3 *centre);
  ~UndoableRotateSelectedAxis() override;
  void execute() override;
  void undo() override;
  void redo() override;
};

/* Turns the selection with the global matrix about the centre (the origin,
 * with a console line, when null): p := G·(p - centre) + centre; turned
 * vertices get their normals-dirty bit, turned objects their location and
 * all-normals flag. Ends with find_bounding_box. No undo step. */
void rotate_selected_with_global_matrix(Point3 *centre);
/* The global matrix := the turn by `a` radians that rotate_selected makes
 * about a view axis (face code 0..5; any other code: no turn). */
void set_matrix_for_view_axis(int axis, float a);
/* Records "rotate selected": the angle (degrees) about the view axis through
 * the centre. Returns add_undoable's result; non-finite numbers are refused
 * with a message (0). */
int rotate_selected(float angle, int axis, Point3 *centre);
/* The same for a drag that already turned the selection. */
int rotate_selected_rotated_already(float angle, int axis, Point3 *centre);
/* View axis for an axis number: 0 gives 1, 1 gives 2, anything else 0. */
int axis_to_view(int axis);
/* Handler of `rotate_axis_angle`: axis 0, 1 or 2 (x, y, z; truncated) and
 * the angle, about the selection box's centre. */
int selection_rotate_axis_angle(float axis, float angle);
/* Handler of `rotate`: Euler angles (degrees) about the selection box's
 * centre, recorded as "rotate selection". */
int rotate_selection_f(float a, float b, float c);
/* Handler of `rotate_about`: the same about the point (x, y, z), recorded
 * as "rotate about". */
int rotate_selection_about_f(float a, float b, float c, float x, float y, float z);
/* Handler of `rotate_full_axis_angle` (raw words): axis x y z, centre x y z,
 * angle in degrees, recorded as "rotate about axis". Fewer than seven words
 * or a word that is not a finite number: a message, nothing recorded. */
int com_selection_rotate_full_axis_angle(int argc, char **argv);

#endif
