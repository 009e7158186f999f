// The 3D cursor in the frames, and inverted lines and crosses drawn onto
// the front buffer of every view.
#include <GL/gl.h>

#include "quib/overlay.h"
#include "quib/view.h"
#include "quib/winglue.h"

static const int kCursorPixels = 12;

void draw_3d_cursor(QBViewWin *view) {
  Point3 c = *qb_get_3d_cursor();
  float sx = 0, sy = 0;
  view->pixels_to_world(&c, (float)kCursorPixels, &sx, &sy);
  const float a = (sx + sy) / 2;
  glDisable(GL_LIGHTING);
  glColor3ub(170, 170, 170);
  glBegin(GL_LINES);
  glVertex3f(c.x - a, c.y, c.z), glVertex3f(c.x + a, c.y, c.z);
  glVertex3f(c.x, c.y - a, c.z), glVertex3f(c.x, c.y + a, c.z);
  glVertex3f(c.x, c.y, c.z - a), glVertex3f(c.x, c.y, c.z + a);
  glEnd();
}

// Inverted drawing goes into the back buffer, which holds the frame on
// screen, and the back buffer is then copied to the front. (Under X the
// front buffer of a double-buffered GL window does not hold the picture
// shown, so inverting it directly would invert something else.) Drawn
// twice, the back buffer and the screen are as they were.
static void show_back_buffer(QBViewWin *view) {
  int w = 0, h = 0;
  QBViewWin::opengl_get_viewport_size(&w, &h);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, w, 0, h, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glReadBuffer(GL_BACK);
  view->draw_to_front();
  glRasterPos2i(0, 0);
  glCopyPixels(0, 0, w, h, GL_COLOR);
  view->draw_to_back();
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glFlush();
}

static void xor_line_all(Point3 *p, Point3 *q, bool stipple) {
  QBWin *remembered = QBWin::get_current();
  for (listitem *l = qb_views_get_list(); l; l = l->next) {
    QBViewWin *view = (QBViewWin *)l->data;
    if (!view->togl) continue;
    view->set_current();
    view->draw_to_back();
    view->opengl_set_projection_and_position();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    if (stipple) view->xor_mode_stipple(1);
    else view->xor_mode(1);
    set_col(0);
    glBegin(GL_LINES);
    glVertex3f(p->x, p->y, p->z);
    glVertex3f(q->x, q->y, q->z);
    glEnd();
    if (stipple) view->xor_mode_stipple(0);
    else view->xor_mode(0);
    show_back_buffer(view);
  }
  if (remembered && remembered->togl) remembered->set_current();
}

void xor_3dline(Point3 *p, Point3 *q) { xor_line_all(p, q, false); }
void xor_3dline_stipple(Point3 *p, Point3 *q) { xor_line_all(p, q, true); }

void xor_cross_all(Point3 *point, int size) {
  QBWin *remembered = QBWin::get_current();
  for (listitem *l = qb_views_get_list(); l; l = l->next) {
    QBViewWin *view = (QBViewWin *)l->data;
    if (!view->togl || view->is_3d()) continue;
    view->set_current();
    // Onto what is on screen, in window pixels.
    view->draw_to_back();
    view->prepare_opengl_mouse();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    set_col(0);
    int x = 0, y = 0;
    view->point2xy(point, &x, &y);
    view->xor_line(x - size, y, x + size, y);
    view->xor_line(x, y - size, x, y + size);
    show_back_buffer(view);
  }
  if (remembered && remembered->togl) remembered->set_current();
}

void xor_cursor_all(void) { xor_cross_all((Point3 *)qb_get_3d_cursor(), kCursorPixels); }

void draw_cross(QBViewWin *view, Point3 *point, int size) {
  int x = 0, y = 0;
  view->point2xy(point, &x, &y);
  view->draw_line(x - size, y, x + size, y);
  view->draw_line(x, y - size, x, y + size);
}
