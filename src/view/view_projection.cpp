// A view's projections: pixel/model mapping, the GL projection and
// modelview set-up, the jittered frustum of anti-aliasing, the saved GL state.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdio>

#include "quib/pref_values.h"
#include "quib/view.h"
#include "view/picking/pointer_geometry.h"
#include "view/view_mapping.h"

static ViewMapping mapping_of(const QBViewWin *v) {
  return ViewMapping{v->projection, v->scale, v->centre_x, v->centre_y, v->pan};
}

int QBViewWin::point2xy(const Point3 *point, int *x, int *y) {
  if (view_mapping_point_to_xy(mapping_of(this), *point, x, y)) return 1;
  std::printf("point2xy - unknown proj %d\n", projection);
  return 0;
}

// Success in an orthographic view returns its number, 0 to 5, so callers must test for a negative
// result and not for zero.
int QBViewWin::xy2point(int x, int y, Point3 *point) {
  if (view_mapping_xy_to_point(mapping_of(this), x, y, *qb_get_3d_cursor(), point))
    return projection;
  // The perspective view finds its point on the axis plane under the pointer.
  if (projection == QB_PROJ_3D) return mouse_to_point_on_axis_plane(this, x, y, point);
  std::printf("xy2point - unknown proj %d\n", projection);
  return -1;
}

// The point is projected to the window, shifted by the given pixels along x and then along y at
// the same depth, and projected back; the results are the distances moved, so they carry no sign.
// The matrices come from the last read_opengl_state and must match the view as drawn.
void QBViewWin::pixels_to_world(const Point3 *point, float pixels, float *dx, float *dy) {
  double wx, wy, wz, ax, ay, az, bx, by, bz;
  gluProject(point->x, point->y, point->z, modelview, projmatrix, viewport, &wx, &wy, &wz);
  gluUnProject(wx + pixels, wy, wz, modelview, projmatrix, viewport, &ax, &ay, &az);
  gluUnProject(wx, wy + pixels, wz, modelview, projmatrix, viewport, &bx, &by, &bz);
  *dx = (float)std::sqrt((ax - point->x) * (ax - point->x) + (ay - point->y) * (ay - point->y) +
                         (az - point->z) * (az - point->z));
  *dy = (float)std::sqrt((bx - point->x) * (bx - point->x) + (by - point->y) * (by - point->y) +
                         (bz - point->z) * (bz - point->z));
}

// GL measures y from the bottom of the window and the mouse from the top: at height 400, a
// projected y of 100 becomes 300. This too depends on the matrices saved by read_opengl_state.
void QBViewWin::world_to_mouse(const Point3 *point, int *x, int *y) {
  double wx, wy, wz;
  gluProject(point->x, point->y, point->z, modelview, projmatrix, viewport, &wx, &wy, &wz);
  *x = (int)wx;
  *y = height - (int)wy;
}

// Adding a half rounds distances that are not negative to the nearest pixel: 2.4 units at scale 4
// are 9.6 pixels and give 10.
int QBViewWin::distance_to_pixels(float distance) { return (int)(distance * scale + 0.5f); }
float QBViewWin::pixels_to_distance(int pixels) { return (float)pixels / scale; }

// The values are those of the current GL context, so this view's context must be current and its
// projection and position already set.
void QBViewWin::read_opengl_state() {
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
  glGetDoublev(GL_PROJECTION_MATRIX, projmatrix);
}

void QBViewWin::opengl_get_viewport_size(int *w, int *h) {
  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  *w = vp[2];
  *h = vp[3];
}

// The calls below multiply onto the current matrix, so each matrix is reset first. GL_MODELVIEW is
// left as the current mode, ready for drawing.
void QBViewWin::opengl_set_projection_and_position() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  opengl_set_view_projection();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  opengl_set_view_position();
}

static constexpr float kPi = 3.1415927410125732f;

// Half-width and half-height of the near plane: the field of view is
// horizontal in a wide view, vertical in a tall one.
static void frustum_half_sizes(float fov, float aspect, float near_plane, float *half_w,
                               float *half_h) {
  // Dividing by 360 halves the angle and turns degrees into radians at once. With a field of view
  // of 90 and a near plane at 1, t is 1; an aspect of 2 then gives half sizes 1 and 0.5, and an
  // aspect of 0.5 gives 0.5 and 1.
  const float t = std::tan(fov * kPi / 360.0f) * near_plane;
  if (aspect >= 1) {
    *half_w = t;
    *half_h = t / aspect;
  } else {
    *half_h = t;
    *half_w = t * aspect;
  }
}

void QBViewWin::opengl_set_view_projection() {
  int w, h;
  opengl_get_viewport_size(&w, &h);
  if (projection != QB_PROJ_3D) {
    // One unit here is one pixel, with the origin in the middle of the window; the model's scale
    // comes later, in opengl_set_view_position. The depth limits are therefore in scaled units
    // too.
    glOrtho(-w / 2.0, w / 2.0, -h / 2.0, h / 2.0, -100000, 100000);
    // The view's turn goes into the projection matrix, which leaves the modelview matrix with only
    // scale and pan, both in model axes.
    switch (projection) {
      case 0: break;
      case 1: glRotatef(90, 0, 1, 0); break;
      case 2: glRotatef(90, 1, 0, 0); break;
      case 3: glRotatef(180, 0, 1, 0); break;
      case 4: glRotatef(270, 0, 1, 0); break;
      case 5: glRotatef(270, 1, 0, 0); break;
      default: std::printf("unknown projection for glrotate %d\n", projection); break;
    }
    return;
  }
  // A window of no height gets an aspect of 1, which avoids a division by zero.
  const float aspect = h > 0 ? (float)w / (float)h : 1.0f;
  const float near_plane = (float)prefs_ogl_near, far_plane = (float)prefs_ogl_far;
  // gluPerspective takes a vertical angle, which suits only the tall window; the wide one needs
  // its frustum worked out from the horizontal angle.
  if (aspect >= 1) {
    float hw, hh;
    frustum_half_sizes(camera->fov, aspect, near_plane, &hw, &hh);
    glFrustum(-hw, hw, -hh, hh, near_plane, far_plane);
  } else {
    gluPerspective(camera->fov, aspect, near_plane, far_plane);
  }
}

void QBViewWin::opengl_set_view_position() {
  if (projection != QB_PROJ_3D) {
    glScalef(scale, scale, scale);
    // The pan is in pixels, but a translation after glScalef is scaled as well. A pan of 60 at
    // scale 4 moves by 15 units, which is 60 pixels again.
    glTranslatef(pan.x / scale, pan.y / scale, pan.z / scale);
    return;
  }
  QBCamera *c = camera;
  if (c->is_walk_vehicle()) {
    // The last three arguments are the up direction, taken from the second row of the matrix when
    // it is read in column-major order.
    gluLookAt(c->location.x, c->location.y, c->location.z, c->location.x + c->direction.x,
              c->location.y + c->direction.y, c->location.z + c->direction.z, c->matrix[1],
              c->matrix[5], c->matrix[9]);
  } else {
    // GL applies these to a vertex from the last call to the first: the origin moves to zero, the
    // model turns about y and then x, and only then is it offset, scaled and pushed away from the
    // eye. Reordering them would change the point it turns about.
    glTranslatef((float)-prefs_init3d_x, (float)-prefs_init3d_y, (float)-prefs_init3d_z);
    glScalef(c->scale, c->scale, c->scale);
    glTranslatef(-c->offset.x, -c->offset.y, -c->offset.z);
    glRotatef(c->rotation.x, 1, 0, 0);
    glRotatef(c->rotation.y, 0, 1, 0);
    glTranslatef(-c->origin.x, -c->origin.y, -c->origin.z);
  }
}

void QBViewWin::clear() {
  // The colour is packed as red, green and blue bytes from high to low, so 0xFF8000 gives 1, about
  // 0.5 and 0.
  const unsigned int c = projection == QB_PROJ_3D ? prefs_col_3dbackground : prefs_col_background;
  glClearColor(((c >> 16) & 255) / 255.0f, ((c >> 8) & 255) / 255.0f, (c & 255) / 255.0f, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void jittered_frustum(double left, double right, double bottom, double top, double near_plane,
                      double far_plane, double pixdx, double pixdy, double eyedx, double eyedy,
                      double focus) {
  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  // The first term turns a fraction of a pixel into a distance on the near plane: a frustum 2 wide
  // over 200 pixels shifts by 0.005 for half a pixel. The second offsets the eye's movement so
  // that points at the focus distance stay in place. The viewport size and focus must not be zero.
  const double dx = -(pixdx * (right - left) / vp[2] + eyedx * near_plane / focus);
  const double dy = -(pixdy * (top - bottom) / vp[3] + eyedy * near_plane / focus);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(left + dx, right + dx, bottom + dy, top + dy, near_plane, far_plane);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // The modelview matrix now holds the eye offset, so the view position must be multiplied on
  // without another glLoadIdentity.
  glTranslatef((GLfloat)-eyedx, (GLfloat)-eyedy, 0);
}

void jittered_perspective(double fov, double aspect, double near_plane, double far_plane,
                          double pixdx, double pixdy, double eyedx, double eyedy, double focus) {
  float hw, hh;
  // Using the same half-size rule as the plain projection keeps each jittered frame in register
  // with it.
  frustum_half_sizes((float)fov, (float)aspect, (float)near_plane, &hw, &hh);
  jittered_frustum(-hw, hw, -hh, hh, near_plane, far_plane, pixdx, pixdy, eyedx, eyedy, focus);
}
