// Turning the selection: the three rotation steps, the walk that applies the
// global matrix to the selection, and the handlers of `rotate`,
// `rotate_about`, `rotate_axis_angle` and `rotate_full_axis_angle`.
#include "quib/rotate.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "edit/operation.h"
#include "model/feedback.h"
#include "quib/hierarchy.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/vertex.h"

namespace {

// Turns the selected geometry about a point through one shared global matrix: the matrix is set,
// the walk turns vertices and object locations by it, then normals and the bounding box are worked
// out from the new positions. The handlers check their numbers and hand an undoable step to
// add_undoable. The view-axis step sets the matrix inside its own execute; the other two apply
// whatever the matrix holds, so it must be set just before they run. Handlers take degrees, the
// matrix setters radians.
const float degrees_to_radians = (float)(M_PI / 180.0);

// The matrix turns about the origin, so the point is taken relative to the centre and shifted back
// afterwards: with centre (1, 0, 0), the point (3, 0, 0) is turned as (2, 0, 0).
void turn_point(Point3 *p, const Point3 &centre) {
  Point3 d{p->x - centre.x, p->y - centre.y, p->z - centre.z};
  rotate_point_3d(&d);
  *p = Point3{d.x + centre.x, d.y + centre.y, d.z + centre.z};
}

void turn_vertex(Vertex *v, const Point3 &centre) {
  turn_point(v, centre);
  v->flags |= VERTEX_NORMALS_DIRTY;
  qb_object_touch(v->owner);
}

// An object and its descendants: vertices, location, all normals dirty.
void turn_tree(QBObject *o, const Point3 &centre) {
  for (listitem *l = o->geom.vertexlist; l; l = l->next) turn_vertex(static_cast<Vertex *>(l->data), centre);
  if (!edit_location_is_placeless(o->loc)) turn_point(&o->loc, centre);
  o->flags |= OBJECT_NORMALS_DIRTY;
  qb_object_touch(o);
  // The whole subtree turns with the object, so calling this for an object and again for one of
  // its descendants would turn the descendant twice.
  for (listitem *k = o->children; k; k = k->next) turn_tree(static_cast<QBObject *>(k->data), centre);
}

// The Euler angles that turn by `a` about a view axis (face codes 0..5).
void turn_and_refresh_normals(Point3 *centre) {
  model_message("rotating...");
  rotate_selected_with_global_matrix(centre);
  model_message("calculating normals");
  selected_calc_normals();
}

Point3 selection_centre(void) {
  Point3 c{0, 0, 0};
  qb_selection_get_bounding_box_centre(&c);
  return c;
}

// Handlers end with the views showing the result.
int refreshed(int recorded) {
  edit_refresh_views();
  return recorded;
}

}  // namespace

// Codes three apart turn about the same axis in opposite senses: for a = 0.5, code 0 gives (0, 0,
// -0.5) and code 3 gives (0, 0, 0.5). The angle is in radians.
void set_matrix_for_view_axis(int axis, float a) {
  switch (axis) {
    case 0: set_global_matrix_rotate(0, 0, -a); break;
    case 1: set_global_matrix_rotate(a, 0, 0); break;
    case 2: set_global_matrix_rotate(0, -a, 0); break;
    case 3: set_global_matrix_rotate(0, 0, a); break;
    case 4: set_global_matrix_rotate(-a, 0, 0); break;
    case 5: set_global_matrix_rotate(0, a, 0); break;
    default: set_global_matrix_rotate(0, 0, 0); break;  // no such axis: no turn
  }
}

void rotate_selected_with_global_matrix(Point3 *centre) {
  Point3 about{0, 0, 0};
  if (centre)
    about = *centre;
  else
    std::printf("rotate_selected_with_global_matrix fixing for NULL about point\n");
  edit_walk_selection(
      qb_get_world(), qb_get_select_mode(), [&about](Vertex *v) { turn_vertex(v, about); },
      [&about](QBObject *o) { turn_tree(o, about); });
  find_bounding_box();
}

// ---- About a view axis ----

UndoableRotateSelected::UndoableRotateSelected(float a, int ax, Point3 *c, int already)
    : angle(a), axis(ax), centre(*c), rotated_already(already) {}

UndoableRotateSelected::~UndoableRotateSelected() {}

void UndoableRotateSelected::execute() {
  model_message("rotating...");
  // With rotated_already set the points are in their final place, so the turn and the normals are
  // skipped and just the box and the views are brought up to date.
  if (!rotated_already) {
    set_matrix_for_view_axis(axis, angle);
    turn_and_refresh_normals(&centre);
  }
  find_bounding_box();
  model_feedback.redraw_all();
  model_message("rotation done");
  model_feedback.status();
  // Cleared after the first run, because undo goes through execute and would otherwise turn
  // nothing back.
  rotated_already = 0;
}

void UndoableRotateSelected::undo() {
  // A turn about a single axis is undone by the opposite angle; the sign is put back afterwards so
  // that a later redo turns forwards again.
  angle = -angle;
  execute();
  angle = -angle;
}

void UndoableRotateSelected::redo() {
  rotated_already = 0;
  execute();
}

static int record_view_axis_turn(float angle, int axis, Point3 *centre, int already) {
  if (!centre || !edit_values_are_finite("Rotate", {angle, centre->x, centre->y, centre->z})) return 0;
  model_message("rotating...");
  return add_undoable("rotate selected",
                      new UndoableRotateSelected(angle * degrees_to_radians, axis, centre, already));
}

int rotate_selected(float angle, int axis, Point3 *centre) { return record_view_axis_turn(angle, axis, centre, 0); }

int rotate_selected_rotated_already(float angle, int axis, Point3 *centre) {
  return record_view_axis_turn(angle, axis, centre, 1);
}

// Axis x goes to view 1, y to 2 and anything else to 0, so an angle a reaches the matrix as (a, 0,
// 0), (0, -a, 0) or (0, 0, -a).
int axis_to_view(int axis) { return axis == 0 ? 1 : axis == 1 ? 2 : 0; }

// The axis number is truncated: 1.9 picks y and -0.5 picks x. The size test before the cast keeps
// out values too large for an int, whose conversion is undefined.
int selection_rotate_axis_angle(float axis, float angle) {
  if (!edit_values_are_finite("Rotate", {axis, angle})) return 0;
  Point3 centre = selection_centre();
  // Axis numbers far outside 0..2 pick z, as any other value does.
  int view = axis_to_view(std::fabs(axis) < 3 ? (int)axis : 2);
  return refreshed(rotate_selected(angle, view, &centre));
}

// ---- By three angles ----

UndoableRotateSelected3f::UndoableRotateSelected3f(float ra, float rb, float rc, Point3 *about)
    : a(ra), b(rb), c(rc), centre(*about) {
  // The first execute relies on this, so nothing may change the matrix between construction and
  // that run.
  set_global_matrix_rotate(a, b, c);
}

UndoableRotateSelected3f::~UndoableRotateSelected3f() {}

void UndoableRotateSelected3f::execute() {
  turn_and_refresh_normals(&centre);
  model_message("rotation done");
}

void UndoableRotateSelected3f::undo() {
  // The inverse of the turn (its transpose): exact for any three angles.
  set_global_matrix_rotate_inv(a, b, c);
  execute();
}

void UndoableRotateSelected3f::redo() {
  set_global_matrix_rotate(a, b, c);
  execute();
}

static int record_three_angles(const char *name, float a, float b, float c, Point3 *centre) {
  if (!edit_values_are_finite("Rotate", {a, b, c, centre->x, centre->y, centre->z})) return 0;
  return refreshed(add_undoable(
      name, new UndoableRotateSelected3f(a * degrees_to_radians, b * degrees_to_radians, c * degrees_to_radians,
                                         centre)));
}

int rotate_selection_f(float a, float b, float c) {
  // The centre is measured once and kept in the step, so undo and redo turn about this same point
  // whatever the box has become.
  Point3 centre = selection_centre();
  return record_three_angles("rotate selection", a, b, c, &centre);
}

int rotate_selection_about_f(float a, float b, float c, float x, float y, float z) {
  Point3 centre{x, y, z};
  return record_three_angles("rotate about", a, b, c, &centre);
}

// ---- About any axis ----

UndoableRotateSelectedAxis::UndoableRotateSelectedAxis(float ax, float ay, float az, float degrees, Point3 *c)
    : x(ax), y(ay), z(az), angle(degrees), centre(*c) {}

UndoableRotateSelectedAxis::~UndoableRotateSelectedAxis() {}

void UndoableRotateSelectedAxis::execute() {
  turn_and_refresh_normals(&centre);
  model_message("rotation done");
  model_feedback.redraw_all();
}

void UndoableRotateSelectedAxis::undo() {
  set_global_matrix_angle_axis(x, y, z, -angle * degrees_to_radians);
  execute();
}

void UndoableRotateSelectedAxis::redo() {
  set_global_matrix_angle_axis(x, y, z, angle * degrees_to_radians);
  execute();
}

// A word of a raw-word command as a finite number, or false.
static bool read_number(const char *word, float *out) {
  char *end = nullptr;
  errno = 0;
  double v = std::strtod(word, &end);
  // Rejects a word with no number, trailing characters as in "12x", infinities and NaN, and
  // doubles beyond the float range, so the cast below stays finite.
  if (end == word || *end != '\0' || !std::isfinite(v) || std::fabs(v) > 3.4e38) return false;
  *out = (float)v;
  return true;
}

int com_selection_rotate_full_axis_angle(int argc, char **argv) {
  float w[7];
  if (argc < 8) {
    model_dialog("rotate_full_axis_angle: expected 7 numbers: axis x y z, centre x y z, angle.");
    return 0;
  }
  for (int i = 0; i < 7; i++)
    if (!read_number(argv[i + 1], &w[i])) {
      model_dialog("rotate_full_axis_angle: \"%s\" is not a number.", argv[i + 1]);
      return 0;
    }
  debugf("com_selection_rotate_full_axis_angle %f %f %f  %f %f %f   %f\n", w[0], w[1], w[2], w[3], w[4], w[5],
         w[6]);
  Point3 centre{w[3], w[4], w[5]};
  auto *step = new UndoableRotateSelectedAxis(w[0], w[1], w[2], w[6], &centre);
  set_global_matrix_angle_axis(w[0], w[1], w[2], w[6] * degrees_to_radians);
  return refreshed(add_undoable("rotate about axis", step));
}
