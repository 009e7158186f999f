// Polygon triangulation through the GLU tessellator.
//
// The tessellator gets an edge-flag callback (which does nothing) so that it
// delivers separate triangles, and no combine callback, so a polygon whose
// edges cross is an error rather than a polygon with made-up vertices.
#include <GL/glu.h>

#include <vector>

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

Surface *triangle_of(Surface *source, SVertex *a, SVertex *b, SVertex *c) {
  Surface *s = new_surface();
  surface_copy_properties(source, s);
  add_corner_copy(s, a);
  add_corner_copy(s, b);
  add_corner_copy(s, c);
  return s;
}

}  // namespace

listitem *surface_get_triangulations(Surface *surface) {
  if (surface->numvert < 3) return nullptr;

  // One tessellator serves every call; it holds no state between polygons.
  static GLUtesselator *tess = [] {
    GLUtesselator *t = gluNewTess();
    gluTessCallback(t, GLU_TESS_BEGIN, (TessCallback)on_begin);
    gluTessCallback(t, GLU_TESS_VERTEX, (TessCallback)on_vertex);
    gluTessCallback(t, GLU_TESS_END, (TessCallback)on_end);
    gluTessCallback(t, GLU_TESS_ERROR, (TessCallback)on_error);
    gluTessCallback(t, GLU_TESS_EDGE_FLAG, (TessCallback)on_edge_flag);
    return t;
  }();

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
