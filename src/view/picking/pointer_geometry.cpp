// The pointer's model points and the parts of the selection box under it.
#include "view/picking/pointer_geometry.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "quib/selection.h"
#include "quib/view.h"
#include "view/selection_box.h"

namespace {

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
// mode into a buffer of `size` names; the hit count (-1 on overflow).
int pick_box_part_into(int x, int y, QBViewWin *view, BoxPart part, std::vector<GLuint> &buffer) {
  QBSelection *selection = qb_get_selection();
  std::fill(buffer.begin(), buffer.end(), 0);
  glSelectBuffer((GLsizei)buffer.size(), buffer.data());
  glRenderMode(GL_SELECT);
  glInitNames();
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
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
  glDisable(GL_CULL_FACE);
  return hits;
}

int last_pick_hits = 0;

// The first name of the first hit, or -1. Ten names hold two records; at a
// box edge or corner more faces are hit, and a buffer that overflows is
// made larger and the pick drawn again.
int pick_box_part(int x, int y, QBViewWin *view, BoxPart part) {
  if (!qb_get_selection()->valid) return -1;
  view->set_current();
  std::vector<GLuint> buffer(10);
  int hits = pick_box_part_into(x, y, view, part, buffer);
  while (hits < 0 && buffer.size() < 10240) {
    buffer.resize(buffer.size() * 4);
    hits = pick_box_part_into(x, y, view, part, buffer);
  }
  last_pick_hits = hits;
  if (hits <= 0 || buffer[0] == 0) return -1;
  return (int)buffer[3];
}

// The pointer ray at (x, y) as its point at depth 0.9 (far) and its unit
// direction, from one conversion of each end.
struct PointerRay {
  Point3 far;
  Point3 direction;
};

PointerRay pointer_ray(QBViewWin *view, int x, int y) {
  PointerRay ray;
  Point3 p0;
  const Point3 near_point = {(float)x, (float)y, 0}, far_point = {(float)x, (float)y, 0.9f};
  mouse_to_world(view, &near_point, &p0);
  mouse_to_world(view, &far_point, &ray.far);
  Point3 d = {ray.far.x - p0.x, ray.far.y - p0.y, ray.far.z - p0.z};
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (length > 0) d = Point3{d.x / length, d.y / length, d.z / length};
  ray.direction = d;
  return ray;
}

// The ray met with the plane n·p + d = 0, as mouse_to_point_on_plane.
bool ray_on_plane(const PointerRay &ray, const Point3 &n, float d, Point3 *out) {
  const Point3 &p1 = ray.far, &dir = ray.direction;
  const float along = n.x * dir.x + n.y * dir.y + n.z * dir.z;
  *out = p1;
  if (along == 0) return false;
  const float t = -(n.x * p1.x + n.y * p1.y + n.z * p1.z + d) / along;
  *out = Point3{p1.x + t * dir.x, p1.y + t * dir.y, p1.z + t * dir.z};
  return d == 0 || t >= 0;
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
  GLdouble wx = 0, wy = 0, wz = 0;
  gluUnProject(window->x, (double)view->height - window->y, window->z, model, projection, viewport,
               &wx, &wy, &wz);
  *world = Point3{(float)wx, (float)wy, (float)wz};
}

Point3 mouse_ray_direction(QBViewWin *view, int x, int y) { return pointer_ray(view, x, y).direction; }

int pointer_last_box_pick_hits(void) { return last_pick_hits; }

int check_side(int x, int y, QBViewWin *view, Point3 *out) {
  const int face = pick_box_part(x, y, view, BoxPart::faces);
  if (face >= 0) pointer_at_depth(view, x, y, 999, out);
  return face;
}

int check_handle(int x, int y, QBViewWin *view, Point3 *out) {
  const int handle = pick_box_part(x, y, view, BoxPart::handles);
  if (handle >= 0) pointer_at_depth(view, x, y, 998, out);
  return handle;
}

Point3 face_plane_normal(int face) {
  switch (face) {
    case 1:
    case 4: return Point3{1, 0, 0};
    case 2:
    case 5: return Point3{0, 1, 0};
    default: return Point3{0, 0, 1};
  }
}

bool mouse_to_point_on_plane(QBViewWin *view, int x, int y, const Point3 &n, float d, Point3 *out) {
  return ray_on_plane(pointer_ray(view, x, y), n, d, out);
}

int mouse_to_point_on_axis_plane(QBViewWin *view, int x, int y, Point3 *out) {
  const PointerRay ray = pointer_ray(view, x, y);
  Point3 p = ray.far;
  const float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
  if (length > 0) p = Point3{p.x / length, p.y / length, p.z / length};
  const float ax = std::fabs(p.x), ay = std::fabs(p.y), az = std::fabs(p.z);
  int code = 2;
  if (ax > ay && ax > az) code = p.x > 0 ? 4 : 1;
  else if (ay > ax && ay > az) code = p.y > 0 ? 2 : 5;
  else if (az > ax && az > ay) code = p.z > 0 ? 0 : 3;
  ray_on_plane(ray, face_plane_normal(code), 0, out);
  return code;
}
