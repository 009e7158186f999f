// Picking: the pick table that numbers what a pick frame draws, transparent
// picking through OpenGL's selection mode with its select buffer, opaque
// picking through colour codes read back from the back buffer, and the pick
// pass that draws the scene's items under their names.
//
// A pick draws the view's frame with view_render_mode GL_SELECT; the frame
// then draws the pick pass instead of the scene's main and overlay passes
// and swaps nothing. The pick table is valid from that drawing until the
// hits are decoded.
#include "quib/picking.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "model/selection_walk.h"
#include "quib/draw_object.h"
#include "quib/messages.h"
#include "quib/object.h"
#include "quib/pref_values.h"
#include "quib/render.h"
#include "quib/selection.h"
#include "quib/vertex.h"
#include "quib/view.h"
#include "view/picking_internal.h"
#include "view/render_internal.h"

namespace {

constexpr unsigned kFirstName = 1000;
constexpr int kTableStep = 1024;

// The pick table: item pointers in naming order; name = 1000 + index.
void **pick_table = nullptr;
int pick_capacity = 0;
int pick_count = 0;
bool pick_table_full = false;  // an item could not be named (out of memory)

// The select buffer, kept between picks at its grown size.
GLuint *select_buffer = nullptr;
int select_buffer_size = 32786;

// The pick rectangle of a transparent pick (centre and size) and its viewport.
double pick_x = 0, pick_y = 0, pick_w = 1, pick_h = 1;
GLint pick_viewport[4] = {0, 0, 0, 0};

// Colour picking: the channels of the context and the shift of the pass.
ColourPickBits colour_bits = {8, 8, 8, 0, 255, 255, 255, 1};
int colour_shift = 0;

void clear_pick_table() {
  pick_count = 0;
  pick_table_full = false;
}

// Appends an item; returns its name, or 0 when the table cannot grow.
unsigned table_append(void *item) {
  if (pick_count == pick_capacity) {
    void **grown = (void **)std::realloc(pick_table, sizeof(void *) * (size_t)(pick_capacity + kTableStep));
    if (!grown) {
      pick_table_full = true;
      return 0;
    }
    pick_table = grown;
    pick_capacity += kTableStep;
  }
  pick_table[pick_count] = item;
  return kFirstName + (unsigned)pick_count++;
}

void *table_item(unsigned name) {
  if (name < kFirstName || name - kFirstName >= (unsigned)pick_count) return nullptr;
  return pick_table[name - kFirstName];
}

// ---------------------------------------------------------------- pick pass

void vertex_point(Vertex *v) {
  Point3 p;
  vertex_draw_position(v, &p);
  glVertex3f(p.x, p.y, p.z);
}

// The vertices of the object (or of its shown copy, those that stand for a
// control vertex, named after it) as named points.
void pick_vertices(QBObject *object, QBObject *copy) {
  QBObject *source = copy ? copy : object;
  if (render_colour_picking) {
    // Colours may change inside one run of points.
    glBegin(GL_POINTS);
    for (listitem *l = source->geom.vertexlist; l; l = l->next) {
      Vertex *v = (Vertex *)l->data;
      if (copy && !v->proxy) continue;
      pick_name_item(copy ? (void *)v->proxy : (void *)v);
      vertex_point(v);
    }
    glEnd();
    return;
  }
  for (listitem *l = source->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    if (copy && !v->proxy) continue;
    pick_name_item(copy ? (void *)v->proxy : (void *)v);
    glBegin(GL_POINTS);
    vertex_point(v);
    glEnd();
  }
}

// The first four corners of a surface; the count found.
int corners_of(Surface *s, SVertex *c[4]) {
  int n = 0;
  for (listitem *l = s->svlist; l && n < 4; l = l->next) c[n++] = (SVertex *)l->data;
  return n;
}

// One surface as the pick pass draws it: lines as strips or loops, a copy's
// surfaces as quads, polygons through the tessellator (one plain polygon
// when that fails), with the surface's normal.
void pick_surface_shape(Surface *s, bool is_copy) {
  if (s->type == SURFACE_LINE || s->type == SURFACE_CLOSED_LINE) {
    glBegin(s->type == SURFACE_LINE ? GL_LINE_STRIP : GL_LINE_LOOP);
    for (listitem *l = s->svlist; l; l = l->next) vertex_point(((SVertex *)l->data)->vertex);
    glEnd();
    return;
  }
  glNormal3f(s->normal.x, s->normal.y, s->normal.z);
  SVertex *c[4];
  if (is_copy && s->numvert == 4 && corners_of(s, c) == 4) {
    glBegin(GL_QUADS);
    for (SVertex *corner : c) vertex_point(corner->vertex);
    glEnd();
    return;
  }
  if (tessellate_surface(s, 0, 0)) return;
  glBegin(GL_POLYGON);
  for (listitem *l = s->svlist; l; l = l->next) vertex_point(((SVertex *)l->data)->vertex);
  glEnd();
}

// Triangles and quads drawn inside one run of triangles (colours may change
// between them); other polygons on their own. `name` names each surface
// before it is drawn; null draws them all in the current colour.
template <typename Name>
void pick_polygons_batched(QBObject *source, bool is_copy, Name name) {
  std::vector<Surface *> others;
  glBegin(GL_TRIANGLES);
  for (listitem *l = source->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    if ((s->flags & SURFACE_HIDDEN) || !s->svlist) continue;
    SVertex *c[4];
    const int n = corners_of(s, c);
    if (s->type == SURFACE_POLYGON && (s->numvert == 3 || s->numvert == 4) && n == s->numvert) {
      name(s);
      vertex_point(c[0]->vertex), vertex_point(c[1]->vertex), vertex_point(c[2]->vertex);
      if (n == 4) vertex_point(c[0]->vertex), vertex_point(c[2]->vertex), vertex_point(c[3]->vertex);
    } else {
      others.push_back(s);
    }
  }
  glEnd();
  for (Surface *s : others) {
    name(s);
    pick_surface_shape(s, is_copy);
  }
}

// Colour picking in vertex mode: the polygons in colour 0, pushed back a
// little, hide the vertices behind them.
void pick_occluders(QBObject *source) {
  glColor4f(0, 0, 0, 0);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1, 1);
  glDisable(GL_CULL_FACE);
  std::vector<Surface *> others;
  glBegin(GL_TRIANGLES);
  for (listitem *l = source->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    if (s->type != SURFACE_POLYGON || (s->flags & SURFACE_HIDDEN) || !s->svlist) continue;
    SVertex *c[4];
    const int n = corners_of(s, c);
    if ((s->numvert == 3 || s->numvert == 4) && n == s->numvert) {
      vertex_point(c[0]->vertex), vertex_point(c[1]->vertex), vertex_point(c[2]->vertex);
      if (n == 4) vertex_point(c[0]->vertex), vertex_point(c[2]->vertex), vertex_point(c[3]->vertex);
    } else if (s->numvert > 4) {
      others.push_back(s);
    }
  }
  glEnd();
  for (Surface *s : others) {
    if (tessellate_surface(s, 0, 0)) continue;
    glBegin(GL_POLYGON);
    for (listitem *l = s->svlist; l; l = l->next) vertex_point(((SVertex *)l->data)->vertex);
    glEnd();
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
}

// Every surface under its own name (a copy's after its control surface).
void pick_surfaces(QBObject *source, bool is_copy) {
  glDisable(GL_CULL_FACE);
  auto item_of = [is_copy](Surface *s) -> void * { return is_copy && s->source ? s->source : s; };
  if (render_colour_picking) {
    pick_polygons_batched(source, is_copy, [&](Surface *s) { pick_name_item(item_of(s)); });
    return;
  }
  for (listitem *l = source->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    if ((s->flags & SURFACE_HIDDEN) || !s->svlist) continue;
    pick_name_item(item_of(s));
    pick_surface_shape(s, is_copy);
  }
}

// All surfaces of the object in the name already loaded.
void pick_object_surfaces(QBObject *source, bool is_copy) {
  glDisable(GL_CULL_FACE);
  pick_polygons_batched(source, is_copy, [](Surface *) {});
}

}  // namespace

// ---------------------------------------------------------------- arithmetic

int select_buffer_grown_size(int size) {
  if (size <= 0) return 0;
  if (size > INT_MAX / 2) return 0;
  return size * 2;
}

ColourPickBits colour_pick_bits(int red, int green, int blue, int alpha) {
  auto max_of = [](int bits) { return bits > 0 ? (float)((1u << bits) - 1) : 1.0f; };
  return ColourPickBits{red, green, blue, alpha, max_of(red), max_of(green), max_of(blue), max_of(alpha)};
}

void colour_pick_encode(unsigned n, const ColourPickBits &b, float rgba[4]) {
  auto mask = [](int bits) { return bits > 0 ? (1u << bits) - 1 : 0u; };
  rgba[0] = (float)((n >> (b.blue + b.green)) & mask(b.red)) / b.red_max;
  rgba[1] = (float)((n >> b.blue) & mask(b.green)) / b.green_max;
  rgba[2] = (float)(n & mask(b.blue)) / b.blue_max;
  rgba[3] = (float)((n >> (b.blue + b.green + b.red)) & mask(b.alpha)) / b.alpha_max;
}

unsigned colour_pick_decode(const unsigned char rgba[4], const ColourPickBits &b) {
  const unsigned r = rgba[0], g = rgba[1], bl = rgba[2], a = rgba[3];
  const unsigned alpha_part = b.alpha > 0 ? (a >> (8 - b.alpha)) << (b.red + b.green + b.blue) : 0;
  return alpha_part | ((r >> (8 - b.red)) << (b.green + b.blue)) | ((g >> (8 - b.green)) << b.blue) |
         (bl >> (8 - b.blue));
}

// ---------------------------------------------------------------- naming

void pick_name_item(void *item) {
  if (view_render_mode != GL_SELECT) return;
  const unsigned name = table_append(item);
  if (!name) return;
  if (!render_colour_picking) {
    glLoadName(name);
    return;
  }
  float rgba[4];
  colour_pick_encode(name >> colour_shift, colour_bits, rgba);
  glColor4f(rgba[0], rgba[1], rgba[2], rgba[3]);
}

void do_pick_projection_matrix(int *viewport) {
  if (view_render_mode != GL_SELECT) return;
  gluPickMatrix(pick_x, pick_y, pick_w, pick_h, viewport);
}

void pick_enter_selection_mode(void) {
  glSelectBuffer(select_buffer_size, select_buffer);
  glRenderMode(GL_SELECT);
  glInitNames();
}

void render_pick_object(QBObject *object, QBViewWin *view) {
  QBObject *copy = render_shown_copy(object, view);
  QBObject *source = copy ? copy : object;
  switch (qb_get_select_mode()) {
    case SELECT_MODE_VERTEX:
      if (render_colour_picking) pick_occluders(source);
      glPushName(0);
      pick_vertices(object, copy);
      glPopName();
      break;
    case SELECT_MODE_SURFACE:
      glPushName(0);
      pick_surfaces(source, copy != nullptr);
      glPopName();
      break;
    case SELECT_MODE_GROUP:
    case SELECT_MODE_OBJECT:
      glPushName(0);
      pick_name_item(object);
      if (object->type == OBJECT_TYPE_LIGHT) {
        draw_light_marker(object, 0, 1, view);
      } else {
        pick_object_surfaces(source, copy != nullptr);
        if (view->is_2d() && prefs_show_objectcentres) draw_object_centre_marker(object, view);
      }
      glPopName();
      break;
    default:
      break;
  }
}

void render_pick_tree(QBObject *object, QBViewWin *view) {
  if (object != qb_get_world() && object_is_pickable(object)) render_pick_object(object, view);
  for (listitem *l = object->children; l; l = l->next) render_pick_tree((QBObject *)l->data, view);
}

// ---------------------------------------------------------------- transparent

namespace {

// Draws the pick frame until the select buffer holds every hit; the hit
// count, or -1 when the buffer or the table could not grow.
int select_hits(int x1, int y1, int x2, int y2, QBViewWin *view) {
  for (;;) {
    if (!select_buffer) {
      debugf("select: allocating select buffer\n");
      select_buffer = (GLuint *)std::malloc(sizeof(GLuint) * (size_t)select_buffer_size);
      if (!select_buffer) return -1;
    }
    view->set_current();
    glGetIntegerv(GL_VIEWPORT, pick_viewport);
    debugf("viewport %d %d %d %d\n", pick_viewport[0], pick_viewport[1], pick_viewport[2],
           pick_viewport[3]);
    const int w = std::abs(x1 - x2), h = std::abs(y1 - y2);
    pick_x = (x1 < x2 ? x1 : x2) + w / 2;
    pick_y = pick_viewport[3] - (y1 < y2 ? y1 : y2) - h / 2;
    pick_w = w ? w : prefs_pick_pixel_range;
    pick_h = h ? h : prefs_pick_pixel_range;
    clear_pick_table();
    view_render_mode = GL_SELECT;
    view->redraw();
    view_render_mode = GL_RENDER;
    const int hits = glRenderMode(GL_RENDER);
    debugf("hits %d\n", hits);
    if (pick_table_full) return -1;
    if (hits >= 0) return hits;
    const int grown = select_buffer_grown_size(select_buffer_size);
    if (!grown) return -1;
    debugf("doubling select buffer to %d\n", grown);
    std::free(select_buffer);
    select_buffer = nullptr;
    select_buffer_size = grown;
  }
}

// The items of the hit records (every one, or the nearest alone), as a new
// list in the reverse of the buffer's order.
listitem *decode_hits(int hits, int nearest_only) {
  listitem *result = nullptr;
  void *nearest = nullptr;
  double smallest = 0;
  bool any = false;
  const GLuint *p = select_buffer, *end = select_buffer + select_buffer_size;
  for (int i = 0; i < hits && p + 3 <= end; i++) {
    const GLuint names = p[0];
    const double depth = (double)p[1] * (1.0 / 2147483648.0);
    p += 3;
    for (GLuint j = 0; j < names && p < end; j++, p++) {
      void *item = table_item(*p);
      if (!item) continue;
      if (!nearest_only) list_add_item_head(&result, item);
      if (!any || depth <= smallest) {
        smallest = depth;
        nearest = item;
        any = true;
      }
    }
  }
  if (nearest_only && nearest) list_add_item_head(&result, nearest);
  return result;
}

void report_pick_failure() {
  message_dialog("The pick found more items than there is memory for: the selection is unchanged.");
}

void apply_pick(listitem *items, int add, int remove) {
  // Nothing under the pointer replaces the selection with nothing (clears
  // it); adding or removing nothing leaves it as it was.
  if (items || (!add && !remove)) selection_alter(items, add, remove);
}

}  // namespace

void window_select_transparent(int x1, int y1, int x2, int y2, QBViewWin *view, int add,
                               int remove, int nearest_only) {
  const int hits = select_hits(x1, y1, x2, y2, view);
  if (hits < 0) {
    report_pick_failure();
  } else {
    listitem *items = decode_hits(hits, nearest_only);
    apply_pick(items, add, remove);
    list_free(&items);
  }
  request_redraw_all();
  display_status();
}

// ---------------------------------------------------------------- opaque

listitem *pick_by_colour(int x1, int y1, int x2, int y2, QBViewWin *view) {
  view->set_current();
  const GLboolean dithering = glIsEnabled(GL_DITHER);
  GLint r = 0, g = 0, b = 0, a = 0;
  glGetIntegerv(GL_RED_BITS, &r);
  glGetIntegerv(GL_GREEN_BITS, &g);
  glGetIntegerv(GL_BLUE_BITS, &b);
  glGetIntegerv(GL_ALPHA_BITS, &a);
  if (r + g + b <= 8) {
    std::printf("this mode of selection is not available in this graphics depth.\n");
    return nullptr;
  }
  glDisable(GL_DITHER);
  colour_bits = colour_pick_bits(r, g, b, a);
  colour_shift = 0;
  debugf("r %d   g %d   b %d   a %d\n", r, g, b, a);
  render_colour_picking = 1;
  clear_pick_table();
  view_render_mode = GL_SELECT;
  glDrawBuffer(GL_BACK);
  glDisable(GL_LIGHTING);
  auto restore = [&]() {
    render_colour_picking = 0;
    view_render_mode = GL_RENDER;
    if (dithering) glEnable(GL_DITHER);
  };

  const int range = prefs_pick_pixel_range;
  int left = x1 < x2 ? x1 : x2, w = std::abs(x1 - x2);
  if (w < range) w = range, left -= range / 2;
  int top = y1 < y2 ? y1 : y2, h = std::abs(y1 - y2);
  if (h < range) h = range, top -= range / 2;
  const int ww = view->width, wh = view->height;
  if (left >= ww || top >= wh || left + w <= 0 || top + h <= 0) {
    restore();
    request_redraw_all();
    return nullptr;
  }
  if (left < 0) w += left, left = 0;
  if (top < 0) h += top, top = 0;
  if (left + w > ww) w = ww - left;
  if (top + h > wh) h = wh - top;

  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  view->redraw();
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  const size_t pixels = (size_t)w * (size_t)h;
  std::vector<unsigned char> bytes(pixels * 4);
  if (r == 8) {
    glReadPixels(left, wh - top - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
  } else {
    std::vector<float> floats(pixels * 4);
    glReadPixels(left, wh - top - h, w, h, GL_RGBA, GL_FLOAT, floats.data());
    for (size_t i = 0; i < floats.size(); i++) bytes[i] = (unsigned char)(floats[i] * 255.0f + 0.5f);
  }
  std::vector<unsigned> ids(pixels, 0);
  for (size_t i = 0; i < pixels; i++) ids[i] |= colour_pick_decode(&bytes[i * 4], colour_bits) << colour_shift;

  listitem *result = nullptr;
  unsigned last = 0;
  for (unsigned id : ids) {
    if (!id || id == last) continue;
    last = id;
    if (void *item = table_item(id)) list_add_item_head(&result, item);
  }
  restore();
  return result;
}

void window_select_opaque(int x1, int y1, int x2, int y2, QBViewWin *view, int add, int remove) {
  listitem *items = pick_by_colour(x1, y1, x2, y2, view);
  if (pick_table_full) {
    list_free(&items);
    report_pick_failure();
  } else {
    apply_pick(items, add, remove);
    list_free(&items);
  }
  request_redraw_all();
  display_status();
}

QBObject *view_get_object_under_mouse(QBViewWin *view, int x, int y) {
  const int saved = qb_get_select_mode();
  selection_set_mode_raw(SELECT_MODE_OBJECT);
  listitem *items = pick_by_colour(x, y, x, y, view);
  selection_set_mode_raw(saved);
  request_redraw_all();
  QBObject *found = items ? (QBObject *)items->data : nullptr;
  list_free(&items);
  return found;
}
