// The selection box of the views: its enlarged corners, edges, handles and
// cones, and its faces under their pick names.
#include "view/selection_box.h"

#include <GL/gl.h>

#include <cmath>
#include <initializer_list>

#include "quib/draw_mode.h"
#include "quib/draw_object.h"
#include "quib/pref_values.h"
#include "quib/selection.h"
#include "quib/view.h"
#include "quib/winglue.h"
#include "view/render_internal.h"

namespace {

float axis_of(const Point3 &p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }
void set_axis(Point3 *p, int axis, float value) { (axis == 0 ? p->x : axis == 1 ? p->y : p->z) = value; }

// A face as the view facing it shows it: the model axes that run to the
// right and upwards on the screen (with their signs), the depth axis and
// whether the face lies at the box's maximum on it. right x up = outward.
struct FaceFrame {
  int right, right_sign, up, up_sign, depth, at_max;
};
const FaceFrame kFaces[6] = {
    {0, 1, 1, 1, 2, 1},    // front: z max
    {2, 1, 1, 1, 0, 0},    // left: x min
    {0, 1, 2, -1, 1, 1},   // top: y max
    {0, -1, 1, 1, 2, 0},   // back: z min
    {2, -1, 1, 1, 0, 1},   // right: x max
    {0, 1, 2, 1, 1, 0},    // bottom: y min
};

// The point of a face at h model units right of its left edge and v below
// its top edge (seen from the view facing it).
Point3 face_point(const FaceFrame &f, const Point3 &max, const Point3 &min, float h, float v) {
  Point3 p;
  set_axis(&p, f.depth, axis_of(f.at_max ? max : min, f.depth));
  const float left = axis_of(f.right_sign > 0 ? min : max, f.right);
  const float top = axis_of(f.up_sign > 0 ? max : min, f.up);
  set_axis(&p, f.right, left + (float)f.right_sign * h);
  set_axis(&p, f.up, top - (float)f.up_sign * v);
  return p;
}

// One handle square spanning [h0, h1] x [v0, v1] of the face, wound to face
// outwards.
void handle_square(const FaceFrame &f, const Point3 &max, const Point3 &min, float h0, float h1,
                   float v0, float v1, unsigned name) {
  const float corners[4][2] = {{h0, v1}, {h1, v1}, {h1, v0}, {h0, v0}};
  glLoadName(name);
  glBegin(GL_QUADS);
  for (const auto &hv : corners) {
    const Point3 p = face_point(f, max, min, hv[0], hv[1]);
    glVertex3f(p.x, p.y, p.z);
  }
  glEnd();
}

// The eight handles of one face.
void face_handles(QBViewWin *view, int face, Point3 &max, Point3 &min) {
  const FaceFrame &f = kFaces[face];
  const float w = std::fabs(axis_of(max, f.right) - axis_of(min, f.right));
  const float h = std::fabs(axis_of(max, f.up) - axis_of(min, f.up));
  struct Handle {
    unsigned name;
    float at_h, at_v;  // the reference point: 0 left/top, 1 right/bottom, 0.5 middle
  };
  static const Handle handles[8] = {
      {BOX_HANDLE_TOP | BOX_HANDLE_LEFT, 0, 0},      {BOX_HANDLE_BOTTOM | BOX_HANDLE_LEFT, 0, 1},
      {BOX_HANDLE_TOP | BOX_HANDLE_RIGHT, 1, 0},     {BOX_HANDLE_BOTTOM | BOX_HANDLE_RIGHT, 1, 1},
      {BOX_HANDLE_SIDE | BOX_HANDLE_TOP, 0.5f, 0},   {BOX_HANDLE_SIDE | BOX_HANDLE_BOTTOM, 0.5f, 1},
      {BOX_HANDLE_SIDE | BOX_HANDLE_LEFT, 0, 0.5f},  {BOX_HANDLE_SIDE | BOX_HANDLE_RIGHT, 1, 0.5f},
  };
  for (const Handle &k : handles) {
    const float rh = k.at_h * w, rv = k.at_v * h;
    Point3 reference = face_point(f, max, min, rh, rv);
    float sx = 0, sy = 0;
    view->pixels_to_world(&reference, (float)prefs_handle_size, &sx, &sy);
    // Corners and edges: the square starts at the edge and reaches into the
    // face; a middle is centred on its edge.
    auto span = [](float at, float ref, float size, float extent, float *a, float *b) {
      if (at == 0) *a = 0, *b = size;
      else if (at == 1) *a = extent - size, *b = extent;
      else *a = ref - size / 2, *b = ref + size / 2;
    };
    float h0, h1, v0, v1;
    span(k.at_h, rh, sx, w, &h0, &h1);
    span(k.at_v, rv, sy, h, &v0, &v1);
    handle_square(f, max, min, h0, h1, v0, v1, k.name);
  }
}

void one_cone(float h) {
  glScalef(0.2f, 0.2f, 0.2f);
  glEnable(GL_CULL_FACE);
  glBegin(GL_TRIANGLE_FAN);
  glNormal3f(0, 8 * h, 0);
  glVertex3f(0, 8 * h, 0);
  for (int k = 1; k <= 21; k++) {
    const float a = (float)k * 0.31415927f;
    const float c = 2 * h * std::cos(-a), s = 2 * h * std::sin(-a);
    glNormal3f(c, c, s);
    glVertex3f(c, 0, s);
  }
  glEnd();
}

void cones(QBViewWin *view, const Point3 &max, const Point3 &min) {
  Point3 c, size;
  find_box_centre(const_cast<Point3 *>(&max), const_cast<Point3 *>(&min), &c);
  find_box_size(const_cast<Point3 *>(&max), const_cast<Point3 *>(&min), &size);
  float h = 0, unused = 0;
  view->pixels_to_world(&c, (float)prefs_handle_size, &h, &unused);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glTranslatef(c.x, c.y, c.z);
  set_col_lit(5);
  struct Cone {
    unsigned name;
    float tx, ty, tz, angle, rx, ry, rz;
  };
  const Cone all[6] = {
      {BOX_CONE | 2, 0, size.y / 2, 0, 0, 1, 0, 0},    {BOX_CONE | 5, 0, -size.y / 2, 0, 180, 1, 0, 0},
      {BOX_CONE | 1, -size.x / 2, 0, 0, 90, 0, 0, 1},  {BOX_CONE | 4, size.x / 2, 0, 0, -90, 0, 0, 1},
      {BOX_CONE | 0, 0, 0, size.z / 2, 90, 1, 0, 0},   {BOX_CONE | 3, 0, 0, -size.z / 2, -90, 1, 0, 0},
  };
  for (const Cone &k : all) {
    glPushMatrix();
    glTranslatef(k.tx, k.ty, k.tz);
    if (k.angle != 0) glRotatef(k.angle, k.rx, k.ry, k.rz);
    glLoadName(k.name);
    one_cone(h);
    glPopMatrix();
  }
  glPopMatrix();
}

// The six faces of a box as polygons wound to face outwards, each after its
// name is loaded (names ignored outside GL_SELECT mode).
void box_faces(const Point3 &M, const Point3 &m, bool named) {
  struct Face {
    unsigned name;
    Point3 corners[4];
  };
  const Face faces[6] = {
      {2, {{m.x, M.y, m.z}, {m.x, M.y, M.z}, {M.x, M.y, M.z}, {M.x, M.y, m.z}}},
      {5, {{m.x, m.y, m.z}, {M.x, m.y, m.z}, {M.x, m.y, M.z}, {m.x, m.y, M.z}}},
      {0, {{m.x, m.y, M.z}, {M.x, m.y, M.z}, {M.x, M.y, M.z}, {m.x, M.y, M.z}}},
      {3, {{m.x, m.y, m.z}, {m.x, M.y, m.z}, {M.x, M.y, m.z}, {M.x, m.y, m.z}}},
      {1, {{m.x, m.y, m.z}, {m.x, m.y, M.z}, {m.x, M.y, M.z}, {m.x, M.y, m.z}}},
      {4, {{M.x, m.y, m.z}, {M.x, M.y, m.z}, {M.x, M.y, M.z}, {M.x, m.y, M.z}}},
  };
  for (const Face &f : faces) {
    if (named) glLoadName(f.name);
    glBegin(GL_POLYGON);
    for (const Point3 &p : f.corners) glVertex3f(p.x, p.y, p.z);
    glEnd();
  }
}

// The faces' front sides as lines: the edges of the faces towards the viewer.
void box_edges(const Point3 &max, const Point3 &min) {
  glLineWidth((float)prefs_bb_line_width);
  glEnable(GL_CULL_FACE);
  glPolygonMode(GL_FRONT, GL_LINE);
  box_faces(max, min, false);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glLineWidth(1);
}

void hidden_style(bool on) {
  if (on) {
    glDepthFunc(GL_GEQUAL);
    glEnable(GL_POLYGON_STIPPLE);
    glPolygonStipple(render_checkerboard());
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, 0x5555);
  } else {
    glDisable(GL_POLYGON_STIPPLE);
    glDisable(GL_LINE_STIPPLE);
    glDepthFunc(GL_LESS);
  }
}

void box_outline(const Point3 &max, const Point3 &min) {
  const bool turned = render_drag_preview && render_preview.kind == PREVIEW_ROTATE;
  if (turned) render_push_preview_transform();
  box_edges(max, min);
  if (turned) {
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
  }
}

}  // namespace

void selection_box_enlarged(QBViewWin *view, const Point3 *max, const Point3 *min, Point3 *big_max,
                            Point3 *big_min) {
  float m = 0;
  bool first = true;
  for (const Point3 *corner : {max, min}) {
    float dx = 0, dy = 0;
    view->pixels_to_world(corner, (float)prefs_boundbox_space, &dx, &dy);
    for (float d : {dx, dy})
      if (first || d < m) m = d, first = false;
  }
  *big_max = Point3{max->x + m, max->y + m, max->z + m};
  *big_min = Point3{min->x - m, min->y - m, min->z - m};
}

void draw_box_handles(QBViewWin *view, int face, Point3 *max, Point3 *min) {
  const bool cones_wanted = view->is_3d() ? prefs_drag_cones : prefs_drag_cones_orth;
  if ((manip_type == MANIP_MOVE || manip_type == MANIP_EXTRUDE) && cones_wanted) {
    gl_set_lighting(1);
    glPushName(0);
    cones(view, *max, *min);
    glPopName();
    gl_set_lighting(0);
  }
  if (!qb_get_selection()->resize_handles_are_valid(view->projection)) return;
  glPushName(0);
  glEnable(GL_CULL_FACE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  for (int f = 0; f < 6; f++)
    if (face < 0 || face == f) face_handles(view, f, *max, *min);
  glPopName();
}

void draw_box_faces_named(QBViewWin *, Point3 *max, Point3 *min) {
  glEnable(GL_CULL_FACE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glPushName(0);
  box_faces(*max, *min, true);
  glPopName();
}

void draw_selection_box_full(QBViewWin *view, Point3 *max, Point3 *min) {
  Point3 big_max, big_min;
  selection_box_enlarged(view, max, min, &big_max, &big_min);
  glEnable(GL_DEPTH_TEST);
  set_col(5);
  hidden_style(true);
  draw_box_handles(view, -1, &big_max, &big_min);
  box_edges(big_max, big_min);
  hidden_style(false);
  set_col(5);
  draw_box_handles(view, -1, &big_max, &big_min);
  box_edges(big_max, big_min);
  glDisable(GL_CULL_FACE);
}

void draw_selection_box_outline(QBViewWin *, Point3 *max, Point3 *min) {
  glEnable(GL_DEPTH_TEST);
  set_col(5);
  box_outline(*max, *min);
  hidden_style(true);
  box_outline(*max, *min);
  hidden_style(false);
  glDisable(GL_CULL_FACE);
}
