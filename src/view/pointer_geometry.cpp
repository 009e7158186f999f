// The pointer's model points and the parts of the selection box under it.
#include "view/pointer_geometry.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "quib/selection.h"
#include "quib/view.h"
#include "view/selection_box.h"

namespace {

// Loads both GL matrices afresh from identity and leaves GL_MODELVIEW as the current mode.
// mouse_to_world reads them back right after, so it does not depend on what was drawn last.
void view_matrices(QBViewWin *view) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  view->opengl_set_view_projection();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  view->opengl_set_view_position();
}

enum class BoxPart { faces, handles };

// Draws the box's faces or handles under a 1-pixel pick matrix in selection
// mode; the first name of the first hit, or -1.
int pick_box_part(int x, int y, QBViewWin *view, BoxPart part) {
  QBSelection *selection = qb_get_selection();
  if (!selection->valid) return -1;
  view->set_current();
  // A hit record is the name count, two depths, then the names. The box parts are drawn with one
  // name on the stack, so a record takes 4 entries and its name is at index 3.
  GLuint buffer[10] = {0};
  glSelectBuffer(10, buffer);
  glRenderMode(GL_SELECT);
  glInitNames();
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The pick matrix has to come before the view's projection on the stack. GL counts y upwards, so
  // in a viewport 600 high the pointer's y of 10 becomes 590.
  gluPickMatrix(x, viewport[3] - y, 1, 1, viewport);
  view->opengl_set_view_projection();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  view->opengl_set_view_position();
  Point3 max, min;
  selection_box_enlarged(view, &selection->max, &selection->min, &max, &min);
  if (part == BoxPart::faces) draw_box_faces_named(view, &max, &min);
  else draw_box_handles(view, -1, &max, &min);
  const int hits = glRenderMode(GL_RENDER);
  // The drawing of the box parts turns culling on, which keeps faces turned away from the viewer
  // out of the hits; it is turned off again here.
  glDisable(GL_CULL_FACE);
  // A buffer that overflowed still holds its first whole record.
  if (hits == 0 || buffer[0] == 0 || buffer[0] + 3 > 10) return -1;
  return (int)buffer[3];
}

void pointer_at_depth(QBViewWin *view, int x, int y, float depth, Point3 *out) {
  if (!out) return;
  const Point3 window = {(float)x, (float)y, depth};
  mouse_to_world(view, &window, out);
}

}  // namespace

void mouse_to_world(QBViewWin *view, const Point3 *window, Point3 *world) {
  view->set_current();
  view_matrices(view);
  GLint viewport[4];
  GLdouble model[16], projection[16];
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetDoublev(GL_MODELVIEW_MATRIX, model);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  // These zeros remain the result when gluUnProject cannot invert the matrices.
  GLdouble wx = 0, wy = 0, wz = 0;
  gluUnProject(window->x, (double)view->height - window->y, window->z, model, projection, viewport,
               &wx, &wy, &wz);
  *world = Point3{(float)wx, (float)wy, (float)wz};
}

Point3 mouse_ray_direction(QBViewWin *view, int x, int y) {
  Point3 p0, p1;
  const Point3 near_point = {(float)x, (float)y, 0}, far_point = {(float)x, (float)y, 0.9f};
  mouse_to_world(view, &near_point, &p0);
  mouse_to_world(view, &far_point, &p1);
  Point3 d = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // A difference of (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). Two equal points give the
  // zero vector instead of a division by zero.
  if (length > 0) d = Point3{d.x / length, d.y / length, d.z / length};
  return d;
}

int check_side(int x, int y, QBViewWin *view, Point3 *out) {
  // The pick comes first: on a miss `out` keeps its old value, and on a hit it may be null.
  const int face = pick_box_part(x, y, view, BoxPart::faces);
  if (face >= 0) pointer_at_depth(view, x, y, 999, out);
  return face;
}

int check_handle(int x, int y, QBViewWin *view, Point3 *out) {
  const int handle = pick_box_part(x, y, view, BoxPart::handles);
  if (handle >= 0) pointer_at_depth(view, x, y, 998, out);
  return handle;
}
