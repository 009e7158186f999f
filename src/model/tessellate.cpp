// Polygon triangulation through the GLU tessellator.
//
// The tessellator gets an edge-flag callback (which does nothing) so that it
// delivers separate triangles, and no combine callback, so a polygon whose
// edges cross is an error rather than a polygon with made-up vertices.
#include <GL/glu.h>

#include <cmath>
#include <vector>

#include "model/quad_split.h"
#include "quib/triangulate.h"
#include "quib/vertex.h"

namespace {

struct TessState {
  Surface *source = nullptr;
  Surface *building = nullptr;
  int counter = 0;
  bool error = false;
  listitem *result = nullptr;
};

TessState *state = nullptr;

void start_surface(TessState *t) {
  t->building = new_surface();
  surface_copy_properties(t->source, t->building);
}

void close_surface(TessState *t) {
  if (!t->building) return;
  if (t->building->numvert > 0)
    list_add_item_head(&t->result, t->building);
  else
    surface_free(t->building);
  t->building = nullptr;
}

void add_corner_copy(Surface *s, const SVertex *c) {
  SVertex *copy = new_svertex(c->vertex, c->u, c->v);
  if (!copy) return;
  copy->normal = c->normal;
  surface_add_svertex(s, copy);
}

void GLAPIENTRY on_begin(GLenum) { start_surface(state); }

void GLAPIENTRY on_vertex(void *data) {
  // Without a combine callback the tessellator may hand back a vertex it
  // made itself, with no corner behind it: that is a rejected polygon.
  if (!data || !state->building) {
    state->error = true;
    return;
  }
  if (++state->counter > 3) {
    close_surface(state);
    start_surface(state);
    state->counter = 1;
  }
  add_corner_copy(state->building, (const SVertex *)data);
}

void GLAPIENTRY on_end() { close_surface(state); }

void GLAPIENTRY on_error(GLenum) { state->error = true; }

void GLAPIENTRY on_edge_flag(GLboolean) {}

using TessCallback = _GLUfuncptr;

// A tessellator that hands separate triangles to the given callbacks (the
// edge-flag callback does nothing; there is no combine callback).
GLUtesselator *new_triangle_tessellator(void(GLAPIENTRY *begin)(GLenum), void(GLAPIENTRY *vertex)(void *),
                                        void(GLAPIENTRY *end)(), void(GLAPIENTRY *error)(GLenum)) {
  GLUtesselator *t = gluNewTess();
  gluTessCallback(t, GLU_TESS_BEGIN, (TessCallback)begin);
  gluTessCallback(t, GLU_TESS_VERTEX, (TessCallback)vertex);
  gluTessCallback(t, GLU_TESS_END, (TessCallback)end);
  gluTessCallback(t, GLU_TESS_ERROR, (TessCallback)error);
  gluTessCallback(t, GLU_TESS_EDGE_FLAG, (TessCallback)on_edge_flag);
  return t;
}

Surface *triangle_of(Surface *source, SVertex *a, SVertex *b, SVertex *c) {
  Surface *s = new_surface();
  surface_copy_properties(source, s);
  add_corner_copy(s, a);
  add_corner_copy(s, b);
  add_corner_copy(s, c);
  return s;
}

// ---------------------------------------------------------------- quads
//
// The tessellator projects a polygon onto the axis plane across the largest
// component of a normal it computes, turns the projection counter-clockwise
// and sweeps it in order of (s, t). For a quad that is strictly convex in
// that projection, the two triangles it delivers depend only on the sweep
// order of the four corners: 16 orders can occur. The split of each order
// is learnt from the tessellator itself the first time a quad of that order
// comes, and reused after.

// Which corner indexes the tessellator delivered for one quad.
struct IndexState {
  int count = 0;
  int order[6] = {0, 0, 0, 0, 0, 0};
  bool error = false;
};
IndexState *index_state = nullptr;

void GLAPIENTRY on_index_begin(GLenum) {}
void GLAPIENTRY on_index_end() {}
void GLAPIENTRY on_error_index(GLenum) { index_state->error = true; }
void GLAPIENTRY on_index_vertex(void *data) {
  IndexState *st = index_state;
  const long k = (long)data - 1;
  if (k < 0 || k > 3 || st->count >= 6) {
    st->error = true;
    return;
  }
  st->order[st->count++] = (int)k;
}

// Runs the tessellator on the quad; false unless it delivered two triangles
// of the quad's own corners.
bool tessellate_quad_indexes(const double corners[4][3], int order[6]) {
  static GLUtesselator *tess =
      new_triangle_tessellator(on_index_begin, on_index_vertex, on_index_end, on_error_index);
  IndexState st;
  IndexState *outer = index_state;
  index_state = &st;
  double coords[4][3];
  gluTessBeginPolygon(tess, nullptr);
  gluTessBeginContour(tess);
  for (int k = 0; k < 4; k++) {
    for (int i = 0; i < 3; i++) coords[k][i] = corners[k][i];
    gluTessVertex(tess, coords[k], (void *)(long)(k + 1));
  }
  gluTessEndContour(tess);
  gluTessEndPolygon(tess);
  index_state = outer;
  if (st.error || st.count != 6) return false;
  for (int t = 0; t < 2; t++) {
    const int *c = st.order + 3 * t;
    if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) return false;
  }
  for (int k = 0; k < 6; k++) order[k] = st.order[k];
  return true;
}

// The sweep order of the quad's corners as a number below 256 (the rank of
// each corner, two bits each), or -1 when the quad is degenerate or not
// strictly convex in the tessellator's projection. Follows the
// tessellator's own arithmetic: it keeps its vertices in the order 1, 2, 3,
// 0, which decides ties in the normal it computes.
int quad_sweep_key(const double q[4][3]) {
  static const int kListOrder[4] = {1, 2, 3, 0};
  double lo[3], hi[3];
  int lo_at[3] = {0, 0, 0}, hi_at[3] = {0, 0, 0};
  for (int i = 0; i < 3; i++) lo[i] = HUGE_VAL, hi[i] = -HUGE_VAL;
  for (int k : kListOrder)
    for (int i = 0; i < 3; i++) {
      const double c = q[k][i];
      if (c < lo[i]) lo[i] = c, lo_at[i] = k;
      if (c > hi[i]) hi[i] = c, hi_at[i] = k;
    }
  int i = 0;
  if (hi[1] - lo[1] > hi[0] - lo[0]) i = 1;
  if (hi[2] - lo[2] > hi[i] - lo[i]) i = 2;
  if (!(lo[i] < hi[i])) return -1;
  const double *v1 = q[lo_at[i]], *v2 = q[hi_at[i]];
  const double d1[3] = {v1[0] - v2[0], v1[1] - v2[1], v1[2] - v2[2]};
  double largest = 0, n[3] = {0, 0, 0};
  for (int k : kListOrder) {
    const double d2[3] = {q[k][0] - v2[0], q[k][1] - v2[1], q[k][2] - v2[2]};
    const double t[3] = {d1[1] * d2[2] - d1[2] * d2[1], d1[2] * d2[0] - d1[0] * d2[2],
                         d1[0] * d2[1] - d1[1] * d2[0]};
    const double len2 = t[0] * t[0] + t[1] * t[1] + t[2] * t[2];
    if (len2 > largest) largest = len2, n[0] = t[0], n[1] = t[1], n[2] = t[2];
  }
  if (!(largest > 0)) return -1;
  int axis = 0;
  if (std::fabs(n[1]) > std::fabs(n[0])) axis = 1;
  if (std::fabs(n[2]) > std::fabs(n[axis])) axis = 2;
  double s[4], t[4];
  for (int k = 0; k < 4; k++) s[k] = q[k][(axis + 1) % 3], t[k] = q[k][(axis + 2) % 3];
  double area = 0;
  for (int k = 0; k < 4; k++) area += s[k] * t[(k + 1) % 4] - s[(k + 1) % 4] * t[k];
  if (!(area != 0)) return -1;
  if (area < 0)
    for (double &v : t) v = -v;
  for (int k = 0; k < 4; k++) {
    const int b = (k + 1) % 4, c = (k + 2) % 4;
    const double turn = (s[b] - s[k]) * (t[c] - t[k]) - (t[b] - t[k]) * (s[c] - s[k]);
    if (!(turn > 0)) return -1;
  }
  int key = 0;
  for (int k = 0; k < 4; k++) {
    int rank = 0;
    for (int m = 0; m < 4; m++)
      if (m != k && (s[m] < s[k] || (s[m] == s[k] && t[m] <= t[k]))) rank++;
    key = key * 4 + rank;
  }
  return key;
}

}  // namespace

bool quad_split_corners(const double corners[4][3], int order[6]) {
  // Per sweep order: 0 not yet seen, 1 learnt, -1 the tessellator did not
  // give two triangles (that order always goes through it).
  static signed char known[256] = {};
  static int splits[256][6];
  const int key = quad_sweep_key(corners);
  if (key < 0 || known[key] < 0) return false;
  if (!known[key]) {
    if (!tessellate_quad_indexes(corners, splits[key])) {
      known[key] = -1;
      return false;
    }
    known[key] = 1;
  }
  for (int k = 0; k < 6; k++) order[k] = splits[key][k];
  return true;
}

namespace {

// A convex quad as the tessellator would split it: the list the
// tessellator's callbacks would build (last delivered first), or null when
// the quad is not one split from its shape alone.
listitem *convex_quad_triangles(Surface *surface) {
  SVertex *c[4];
  double q[4][3];
  listitem *l = surface->svlist;
  for (int k = 0; k < 4; k++, l = l->next) {
    if (!l) return nullptr;
    c[k] = (SVertex *)l->data;
    q[k][0] = c[k]->vertex->x, q[k][1] = c[k]->vertex->y, q[k][2] = c[k]->vertex->z;
  }
  int order[6];
  if (l || !quad_split_corners(q, order)) return nullptr;
  listitem *result = nullptr;
  for (int t = 0; t < 2; t++)
    list_add_item_head(&result, triangle_of(surface, c[order[3 * t]], c[order[3 * t + 1]], c[order[3 * t + 2]]));
  return result;
}

}  // namespace

listitem *surface_get_triangulations(Surface *surface) {
  if (surface->numvert < 3) return nullptr;
  if (surface->numvert == 4)
    if (listitem *quad = convex_quad_triangles(surface)) return quad;

  // One tessellator serves every call; it holds no state between polygons.
  static GLUtesselator *tess = new_triangle_tessellator(on_begin, on_vertex, on_end, on_error);

  TessState t;
  t.source = surface;
  TessState *outer = state;
  state = &t;

  std::vector<GLdouble> coords(3 * (size_t)surface->numvert);
  size_t i = 0;
  gluTessBeginPolygon(tess, nullptr);
  gluTessBeginContour(tess);
  for (listitem *l = surface->svlist; l && i < coords.size(); l = l->next, i += 3) {
    SVertex *c = (SVertex *)l->data;
    coords[i] = c->vertex->x;
    coords[i + 1] = c->vertex->y;
    coords[i + 2] = c->vertex->z;
    gluTessVertex(tess, &coords[i], c);
  }
  gluTessEndContour(tess);
  gluTessEndPolygon(tess);
  close_surface(&t);  // a polygon cut short by an error leaves one open
  state = outer;

  if (!t.error) return t.result;
  qb_surfacelist_free(&t.result);
  if (surface->numvert != 4) return nullptr;
  SVertex *c[4];
  listitem *l = surface->svlist;
  for (int k = 0; k < 4; k++, l = l->next) c[k] = (SVertex *)l->data;
  listitem *result = nullptr;
  list_add_item(&result, triangle_of(surface, c[0], c[1], c[2]));
  list_add_item(&result, triangle_of(surface, c[0], c[2], c[3]));
  return result;
}
