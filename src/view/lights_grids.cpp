// Lights and guides around the scene: headlights, the scene's light
// objects, the orthographic grids and axis guide, the 3D grid and axes.
#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "quib/colour.h"
#include "quib/hierarchy.h"
#include "quib/object.h"
#include "quib/pref_values.h"
#include "quib/scene_lights.h"
#include "quib/view.h"
#include "quib/winglue.h"
#include "view/render_internal.h"

// Number of scene lights enabled since the last render_clear_lights. It also picks the next GL
// light: at 0 the next one is GL_LIGHT1, at 6 it is GL_LIGHT7.
static int light_count = 0;
// Fixed-function GL guarantees eight lights; GL_LIGHT0 is kept for the headlight, which leaves
// seven.
enum { kMaxSceneLights = 7 };

// Must run before a new round of render_scene_lights: that function continues from the present
// count, and once the count reaches seven it adds nothing more.
void render_clear_lights(void) {
  for (int i = 0; i < 8; i++) glDisable(GL_LIGHT0 + i);
  light_count = 0;
}

int render_light_count(void) { return light_count; }

void render_headlight_3d(QBViewWin *view) {
  if (!prefs_headlight) {
    glDisable(GL_LIGHT0);
    return;
  }
  // The last component, w, of 1 makes this a light at a place rather than a direction. GL
  // transforms the position by the modelview matrix in force at the glLightfv call, so the view's
  // matrix has to be set up before.
  GLfloat position[4] = {0, 0, 0, 1};
  if (view->camera->is_walk_vehicle()) {
    position[0] = view->camera->location.x;
    position[1] = view->camera->location.y;
    position[2] = view->camera->location.z;
  } else {
    position[0] = prefs_init3d_x;
    position[1] = prefs_init3d_y + 2;
    position[2] = prefs_init3d_z;
  }
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  glEnable(GL_LIGHT0);
}

void render_headlight_orth(QBViewWin *view) {
  const float far_away = 1e15f;
  // With w at 0 GL takes the position as a direction towards the light, so the headlight shines
  // along the view axis and its distance does not matter. In the front view it comes from +z.
  GLfloat position[4] = {0, 0, 0, 0};
  switch (view->projection) {
    case QB_PROJ_FRONT: position[2] = far_away; break;
    case QB_PROJ_LEFT: position[0] = -far_away; break;
    case QB_PROJ_TOP: position[1] = far_away; break;
    case QB_PROJ_BACK: position[2] = -far_away; break;
    case QB_PROJ_RIGHT: position[0] = far_away; break;
    case QB_PROJ_BOTTOM: position[1] = -far_away; break;
    // A projection without a case leaves light 0 and the light model as they were.
    default: return;
  }
  glEnable(GL_LIGHT0);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
  glLightfv(GL_LIGHT0, GL_POSITION, position);
}

// Invisible and locked lights are passed over without using up a GL light. The walk ends once
// seven are enabled, so later lights in the list have no effect.
void render_scene_lights(void) {
  for (listitem *l = qb_get_lights_list(); l && light_count < kMaxSceneLights; l = l->next) {
    QBLightObject *light = (QBLightObject *)l->data;
    if (!(light->flags & OBJECT_VISIBLE) || (light->flags & OBJECT_LOCKED)) continue;
    const GLenum gl_light = GL_LIGHT1 + light_count;
    const bool pushed = render_push_preview(light);
    // When no preview matrix was pushed, one is pushed here, so that either branch at the end of
    // the loop has a matrix to pop.
    if (!pushed) {
      glMatrixMode(GL_MODELVIEW);
      glPushMatrix();
    }
    const GLfloat diffuse[4] = {light->diffuse[0], light->diffuse[1], light->diffuse[2], 1};
    const GLfloat specular[4] = {light->specular[0], light->specular[1], light->specular[2], 1};
    glLightfv(gl_light, GL_DIFFUSE, diffuse);
    glLightfv(gl_light, GL_SPECULAR, specular);
    const GLfloat at[4] = {light->loc.x, light->loc.y, light->loc.z, 1};
    switch (light->kind) {
      case LIGHT_DIRECTIONAL: {
        const GLfloat from[4] = {light->direction[0], light->direction[1], light->direction[2],
                                 light->exponent};
        glLightfv(gl_light, GL_POSITION, from);
        break;
      }
      case LIGHT_POINT:
        glLightfv(gl_light, GL_POSITION, at);
        break;
      case LIGHT_SPOT:
        // GL transforms both the position and the spot direction by the current modelview matrix,
        // so both calls must come before the pop below.
        glLightfv(gl_light, GL_POSITION, at);
        glLightfv(gl_light, GL_SPOT_DIRECTION, light->direction);
        glLightf(gl_light, GL_SPOT_EXPONENT, light->exponent);
        glLightf(gl_light, GL_SPOT_CUTOFF, light->cutoff);
        break;
      default:
        std::printf("WARNING - unknown light type %d for light %d object %p\n", light->kind,
                    light_count + 1, (void *)light);
        break;
    }
    glEnable(gl_light);
    light_count++;
    if (pushed) render_pop_preview(true);
    else glPopMatrix();
  }
}

// ---------------------------------------------------------------- 2D grids

// Vertical and horizontal lines d pixels apart through (x0, y0), covering
// the window.
static void grid_lines(QBViewWin *view, float x0, float y0, float d, int w, int h) {
  // Moves the start to the left edge or just beyond it, keeping the phase of the grid. With x0 =
  // 25 and d = 10, ceil(2.5) is 3, so x0 becomes -5 and the lines fall at -5, 5, 15 and so on.
  if (x0 > 0) x0 -= d * std::ceil(x0 / d);
  if (y0 > 0) y0 -= d * std::ceil(y0 / d);
  // Each position is computed from k rather than added up, so rounding errors do not grow across
  // the window. The loop ends only for d above 0, which the callers ensure by asking for at least
  // 5 pixels.
  for (int k = 0; x0 + k * d < w; k++) {
    const int x = (int)(x0 + k * d);
    view->draw_line(x, 0, x, h);
  }
  for (int k = 0; y0 + k * d < h; k++) {
    const int y = (int)(y0 + k * d);
    view->draw_line(0, y, w, y);
  }
}

// The window position of the grid point nearest to the window's top-left
// corner, for grid spacing g.
static void grid_origin(QBViewWin *view, float g, int *x0, int *y0) {
  // Starts at zero so that a coordinate xy2point does not set still rounds to a grid plane. With g
  // = 0.5, an x of 1.3 gives round(2.6) * 0.5 = 1.5.
  Point3 p = {0, 0, 0};
  view->xy2point(0, 0, &p);
  p.x = std::round(p.x / g) * g;
  p.y = std::round(p.y / g) * g;
  p.z = std::round(p.z / g) * g;
  *x0 = 0, *y0 = 0;
  view->point2xy(&p, x0, y0);
}

int QBViewWin::draw_orth_snapgrid() {
  const float g = prefs_grid;
  // Lines closer than 5 pixels are not drawn. A spacing of 0 fails this test too, so grid_origin
  // never divides by it.
  if (!prefs_show_drawgrid || !(g * scale >= 5)) return 0;
  int w, h, x0, y0;
  opengl_get_viewport_size(&w, &h);
  grid_origin(this, g, &x0, &y0);
  set_col(7);
  glLineWidth(1);
  grid_lines(this, (float)x0, (float)y0, g * scale, w, h);
  return 1;
}

int QBViewWin::draw_orth_grid() {
  // The snap grid goes first so that the coarser grid lies over it. The result of this function
  // speaks for the coarser grid alone: it can be 0 although snap lines were drawn.
  const int snap_drawn = draw_orth_snapgrid();
  const float g = prefs_drawgrid;
  if (!prefs_show_drawgrid || !(g * scale >= 5)) return 0;
  int w, h, x0, y0;
  opengl_get_viewport_size(&w, &h);
  grid_origin(this, g, &x0, &y0);
  set_col(7);
  glLineWidth(snap_drawn ? 2.0f : 1.0f);
  grid_lines(this, (float)x0, (float)y0, g * scale, w, h);
  // The lines through the world origin are drawn last, over both grids, and may fall outside the
  // window.
  Point3 origin = {0, 0, 0};
  int ox = 0, oy = 0;
  point2xy(&origin, &ox, &oy);
  set_col(8);
  glLineWidth(2);
  draw_line(0, oy, w, oy);
  draw_line(ox, 0, ox, h);
  glLineWidth(1);
  return 1;
}

namespace {

// One arm of the axis guide: axis 0 x, 1 y, 2 z; points as (x, h - dy).
struct GuideArm {
  int axis;
  int x1, dy1, x2, dy2;
  int lx, ldy;
};
// The depth axis points along the line of sight, so it gets a letter but no arm. In the front row
// x runs from (16, h - 12) to (40, h - 12) and the Z stands at (8, h - 8).
struct GuideRow {
  GuideArm horizontal, vertical;
  int depth_axis, dlx, dldy;
};

// Rows by projection code 0..5.
const GuideRow kGuide[6] = {
    {{0, 16, 12, 40, 12, 40, 8}, {1, 12, 16, 12, 40, 8, 42}, 2, 8, 8},     // front
    {{2, 16, 12, 40, 12, 40, 8}, {1, 12, 16, 12, 40, 8, 42}, 0, 8, 8},     // left
    {{0, 16, 40, 40, 40, 40, 36}, {2, 12, 36, 12, 12, 8, 6}, 1, 8, 36},    // top
    {{0, 36, 12, 16, 12, 8, 8}, {1, 40, 16, 40, 40, 36, 42}, 2, 36, 8},    // back
    {{2, 36, 12, 16, 12, 8, 8}, {1, 40, 16, 40, 40, 36, 42}, 0, 36, 8},    // right
    {{0, 16, 12, 40, 12, 40, 8}, {2, 12, 8, 12, 40, 8, 42}, 1, 8, 8},      // bottom
};

const char *const kAxisLetter[3] = {"X", "Y", "Z"};

}  // namespace

void QBViewWin::draw_axis_guide() {
  // The range test also guards the index into the six rows of kGuide.
  if (projection < 0 || projection > 5 || !prefs_show_orth_axis) return;
  int w, h;
  opengl_get_viewport_size(&w, &h);
  const GuideRow &row = kGuide[projection];
  for (const GuideArm *arm : {&row.horizontal, &row.vertical}) {
    // Colours 11, 12 and 13 stand for x, y and z, as in draw_3d_axes.
    set_col(11 + arm->axis);
    draw_line_width(arm->x1, h - arm->dy1, arm->x2, h - arm->dy2, 1);
    draw_text(arm->lx, h - arm->ldy, kAxisLetter[arm->axis]);
  }
  set_col(11 + row.depth_axis);
  draw_text(row.dlx, h - row.dldy, kAxisLetter[row.depth_axis]);
}

// ---------------------------------------------------------------- 3D guides

static void smoothing(bool on) {
  // GL smooths a line by lowering the alpha of its border pixels, which shows only with blending
  // on. Switching off also ends blending that a caller had enabled.
  if (on) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_LINE_SMOOTH);
  } else {
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
  }
}

void draw_3d_grid(void) {
  glDisable(GL_LIGHTING);
  float r, g, b;
  long_rgb_to_floats((long)(prefs_col_3dgrid & 0xFFFFFFu), &r, &g, &b);
  glColor3f(r, g, b);
  glLineWidth((float)prefs_grid_3d_line_width);
  if (prefs_smooth_lines) smoothing(true);
  const float half = prefs_grid3d_size / 2;
  const float step = prefs_grid3d_square;
  glBegin(GL_LINES);
  // A step of 0 or less would keep t from ever passing half, and the loop would not end.
  if (step > 0) {
    // Counted steps: t = -half + k * step, exactly 0 skipped.
    for (int k = 0;; k++) {
      const float t = -half + (float)k * step;
      if (t > half) break;
      // The two centre lines are left to the second batch below. With half = 10 and step = 5 this
      // batch draws at -10, -5, 5 and 10.
      if (t == 0) continue;
      glVertex3f(-half, 0, t), glVertex3f(half, 0, t);
      glVertex3f(t, 0, -half), glVertex3f(t, 0, half);
    }
  }
  glEnd();
  // The line width cannot change between glBegin and glEnd, so the thicker centre lines need a
  // batch of their own.
  glLineWidth(2);
  glBegin(GL_LINES);
  glVertex3f(0, 0, -half), glVertex3f(0, 0, half);
  glVertex3f(-half, 0, 0), glVertex3f(half, 0, 0);
  glEnd();
  smoothing(false);
  glLineWidth(1);
}

void draw_3d_axes(void) {
  glDisable(GL_LIGHTING);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // All coordinates below are in units of the axis length: an arm ends at 1 and its letter lies
  // beyond it. The scale is undone by the pop at the end.
  glScalef(prefs_axis_size, prefs_axis_size, prefs_axis_size);
  glLineWidth((float)prefs_3d_axis_line_width);
  if (prefs_smooth_lines) smoothing(true);
  auto line = [](float a, float b, float c, float d, float e, float f) {
    glVertex3f(a, b, c), glVertex3f(d, e, f);
  };
  set_col(11);
  glBegin(GL_LINES);
  line(0, 0, 0, 1, 0, 0);
  line(1, 0.2f, 0, 1.2f, -0.2f, 0);
  line(1, -0.2f, 0, 1.2f, 0.2f, 0);
  glEnd();
  set_col(12);
  glBegin(GL_LINES);
  line(0, 0, 0, 0, 1, 0);
  line(0, 1.01f, 0, 0, 1.2f, 0);
  line(0.2f, 1.4f, 0, 0, 1.2f, 0);
  line(-0.2f, 1.4f, 0, 0, 1.2f, 0);
  glEnd();
  set_col(13);
  glBegin(GL_LINES);
  line(0, 0, 0, 0, 0, 1);
  // Two strokes along z at y = 0.2 and y = -0.2, joined by a diagonal, form the letter in the y-z
  // plane.
  line(0, 0.2f, 1.4f, 0, 0.2f, 1);
  line(0, -0.2f, 1, 0, 0.2f, 1.4f);
  line(0, -0.2f, 1.4f, 0, -0.2f, 1);
  glEnd();
  smoothing(false);
  // Lighting is switched on here whatever its state was on entry, while draw_3d_grid leaves it
  // off.
  glEnable(GL_LIGHTING);
  glPopMatrix();
  glLineWidth(1);
}
