// Picking: the pick table that numbers what a pick frame names, transparent
// picking through OpenGL's selection mode with its select buffer, opaque
// picking through colour codes read back from the back buffer, and handing
// what was found to the selection. The pick pass that draws the items is in
// pick_pass.cpp.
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

#include "model/selection/selection_walk.h"
#include "quib/messages.h"
#include "quib/pref_values.h"
#include "quib/render.h"
#include "quib/selection.h"
#include "quib/view.h"
#include "view/picking/picking_internal.h"

namespace {

constexpr unsigned kFirstName = 1000;
constexpr int kTableStep = 1024;

// The pick table: item pointers in naming order (name = 1000 + index), and
// whether a transparent pick found the item for certain without GL.
void **pick_table = nullptr;
unsigned char *pick_certain = nullptr;
int pick_capacity = 0;
int pick_count = 0;
bool pick_table_full = false;  // an item could not be named (out of memory)

// The select buffer, kept between picks at its grown size.
GLuint *select_buffer = nullptr;
int select_buffer_size = 32786;

// The pick rectangle of a transparent pick (centre and size, GL window
// coordinates) and its viewport.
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
unsigned table_append(void *item, bool certain) {
  if (pick_count == pick_capacity) {
    const size_t grown = (size_t)(pick_capacity + kTableStep);
    void **items = (void **)std::realloc(pick_table, sizeof(void *) * grown);
    if (items) pick_table = items;
    unsigned char *flags = items ? (unsigned char *)std::realloc(pick_certain, grown) : nullptr;
    if (flags) pick_certain = flags;
    if (!items || !flags) {
      pick_table_full = true;
      return 0;
    }
    pick_capacity = (int)grown;
  }
  pick_table[pick_count] = item;
  pick_certain[pick_count] = certain ? 1 : 0;
  return kFirstName + (unsigned)pick_count++;
}

void *table_item(unsigned name) {
  if (name < kFirstName || name - kFirstName >= (unsigned)pick_count) return nullptr;
  return pick_table[name - kFirstName];
}

}  // namespace

// ---------------------------------------------------------------- arithmetic

int select_buffer_grown_size(int size) {
  if (size <= 0 || size > INT_MAX / 2) return 0;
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
  const unsigned name = table_append(item, false);
  if (!name) return;
  if (!render_colour_picking) {
    glLoadName(name);
    return;
  }
  float rgba[4];
  colour_pick_encode(name >> colour_shift, colour_bits, rgba);
  glColor4f(rgba[0], rgba[1], rgba[2], rgba[3]);
}

void pick_name_certain(void *item) {
  if (view_render_mode == GL_SELECT) table_append(item, true);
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

// ---------------------------------------------------------------- transparent

namespace {

// Draws the pick frame until the select buffer holds every hit; the hit
// count, or -1 when the buffer or the table could not grow.
int select_hits(int x1, int y1, int x2, int y2, QBViewWin *view, int nearest_only) {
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
    pick_pass.certain_inside = !nearest_only;
    view_render_mode = GL_SELECT;
    view->redraw();
    view_render_mode = GL_RENDER;
    pick_pass.certain_inside = false;
    const int hits = glRenderMode(GL_RENDER);
    debugf("hits %d\n", hits);
    if (pick_table_full) return -1;
    if (hits >= 0) return hits;
    // Every named item gives at most one record of three words and its one
    // name: double until that fits, then draw once more.
    const long needed = 4L * pick_count + 3;
    int grown = select_buffer_size;
    do {
      grown = select_buffer_grown_size(grown);
    } while (grown && grown < needed);
    if (!grown) return -1;
    debugf("doubling select buffer to %d\n", grown);
    std::free(select_buffer);
    select_buffer = nullptr;
    select_buffer_size = grown;
  }
}

// Calls found(index, depth) for every name of the hit records, in buffer
// order (the order in which the items were named).
template <typename Found>
void each_hit(int hits, Found found) {
  const GLuint *p = select_buffer, *end = select_buffer + select_buffer_size;
  for (int i = 0; i < hits && p + 3 <= end; i++) {
    const GLuint names = p[0];
    const double depth = (double)p[1] * (1.0 / 2147483648.0);
    p += 3;
    for (GLuint j = 0; j < names && p < end; j++, p++)
      if (table_item(*p)) found(*p - kFirstName, depth);
  }
}

// The items found, as a new list in the reverse of their naming order: all
// of them, or the nearest alone (among equal depths the later one).
listitem *decode_hits(int hits, int nearest_only) {
  listitem *result = nullptr;
  if (nearest_only) {
    int nearest = -1;
    double smallest = 0;
    each_hit(hits, [&](unsigned index, double depth) {
      if (nearest < 0 || depth <= smallest) smallest = depth, nearest = (int)index;
    });
    if (nearest >= 0) list_add_item_head(&result, pick_table[nearest]);
    return result;
  }
  std::vector<char> found(pick_certain, pick_certain + pick_count);
  each_hit(hits, [&](unsigned index, double) { found[index] = 1; });
  for (int i = 0; i < pick_count; i++)
    if (found[i]) list_add_item_head(&result, pick_table[i]);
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
  const int hits = select_hits(x1, y1, x2, y2, view, nearest_only);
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
  clear_pick_table();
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

  // Only the rectangle is read back: nothing else needs clearing or drawing.
  int *rect = pick_pass.colour_rect;
  rect[0] = left, rect[1] = wh - top - h, rect[2] = w, rect[3] = h;
  glEnable(GL_SCISSOR_TEST);
  glScissor(rect[0], rect[1], w, h);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  view->redraw();
  glDisable(GL_SCISSOR_TEST);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  const size_t pixels = (size_t)w * (size_t)h;
  std::vector<unsigned char> bytes(pixels * 4);
  if (r == 8) {
    glReadPixels(rect[0], rect[1], w, h, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
  } else {
    std::vector<float> floats(pixels * 4);
    glReadPixels(rect[0], rect[1], w, h, GL_RGBA, GL_FLOAT, floats.data());
    for (size_t i = 0; i < floats.size(); i++) bytes[i] = (unsigned char)(floats[i] * 255.0f + 0.5f);
  }
  std::vector<unsigned> ids(pixels, 0);
  for (size_t i = 0; i < pixels; i++) ids[i] |= colour_pick_decode(&bytes[i * 4], colour_bits) << colour_shift;

  // Rows bottom first, left to right: each run of one item counts once.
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
