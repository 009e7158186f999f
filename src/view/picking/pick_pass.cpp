// The pick pass: the scene pass of a pick frame, which draws every visible,
// unlocked object's pickable items (vertices, surfaces or objects, by the
// select mode) under their pick names, with lighting off. Items wholly
// outside the pick volume are left out, since no pick can find them; in a
// transparent pick of a rectangle, items wholly inside it are found for
// certain and are named without being drawn.
#include <GL/gl.h>
#include <GL/glu.h>

#include <vector>

#include "model/selection/selection_walk.h"
#include "quib/draw_object.h"
#include "quib/object.h"
#include "quib/picking.h"
#include "quib/pref_values.h"
#include "quib/render.h"
#include "quib/selection.h"
#include "quib/vertex.h"
#include "quib/view.h"
#include "view/picking/picking_internal.h"
#include "view/render_internal.h"

PickPassState pick_pass = {};

namespace {

enum class Fate { outside, draw, certain };

// Where the vertex is drawn: its position unless a drag preview runs.
Point3 drawn_at(Vertex *v) {
  Point3 p = {v->x, v->y, v->z};
  if (render_drag_preview) vertex_draw_position(v, &p);
  return p;
}

// The planes of the pick volume that the point lies beyond (bits).
unsigned outcode(const Point3 &p) {
  const double *m = pick_pass.clip;
  const double x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
  const double y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
  const double z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
  const double w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
  return (x < -w ? 1u : 0u) | (x > w ? 2u : 0u) | (y < -w ? 4u : 0u) | (y > w ? 8u : 0u) |
         (z < -w ? 16u : 0u) | (z > w ? 32u : 0u);
}

Fate fate_of(unsigned all_beyond, unsigned any_beyond) {
  if (all_beyond) return Fate::outside;
  if (!any_beyond && pick_pass.certain_inside) return Fate::certain;
  return Fate::draw;
}

Fate point_fate(Vertex *v) {
  if (!pick_pass.clip_ready) return Fate::draw;
  const unsigned code = outcode(drawn_at(v));
  return fate_of(code, code);
}

// Outside when every corner lies beyond one plane; certain when every
// corner lies inside (and the pick takes certain items).
Fate surface_fate(Surface *s) {
  if (!pick_pass.clip_ready) return Fate::draw;
  unsigned all = ~0u, any = 0;
  for (listitem *l = s->svlist; l; l = l->next) {
    const unsigned code = outcode(drawn_at(((SVertex *)l->data)->vertex));
    all &= code;
    any |= code;
    if (!all && any) return Fate::draw;
  }
  return fate_of(all, any);
}

void vertex_point(Vertex *v) {
  const Point3 p = drawn_at(v);
  glVertex3f(p.x, p.y, p.z);
}

// Names the item for the pass: certain items take their place in the
// order without being drawn (false returned), the others are drawn.
bool name_for_drawing(void *item, Fate fate) {
  if (fate == Fate::certain) {
    pick_name_certain(item);
    return false;
  }
  pick_name_item(item);
  return true;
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
      if ((copy && !v->proxy) || point_fate(v) == Fate::outside) continue;
      pick_name_item(copy ? (void *)v->proxy : (void *)v);
      vertex_point(v);
    }
    glEnd();
    return;
  }
  for (listitem *l = source->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    if (copy && !v->proxy) continue;
    const Fate fate = point_fate(v);
    if (fate == Fate::outside) continue;
    if (!name_for_drawing(copy ? (void *)v->proxy : (void *)v, fate)) continue;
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

bool is_triangle_or_quad(Surface *s, SVertex *c[4], int *n) {
  *n = corners_of(s, c);
  return s->type == SURFACE_POLYGON && (s->numvert == 3 || s->numvert == 4) && *n == s->numvert;
}

void triangles_of(SVertex *c[4], int n) {
  vertex_point(c[0]->vertex), vertex_point(c[1]->vertex), vertex_point(c[2]->vertex);
  if (n == 4) vertex_point(c[0]->vertex), vertex_point(c[2]->vertex), vertex_point(c[3]->vertex);
}

void polygon_outline_fill(Surface *s) {
  if (tessellate_surface(s, 0, 0)) return;
  glBegin(GL_POLYGON);
  for (listitem *l = s->svlist; l; l = l->next) vertex_point(((SVertex *)l->data)->vertex);
  glEnd();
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
  polygon_outline_fill(s);
}

// Colour picking draws triangles and quads inside one run of triangles
// (colours may change between them) and the other surfaces on their own;
// `name` gives each surface its colour (or nothing, for one object's name).
template <typename Name>
void pick_surfaces_batched(QBObject *source, bool is_copy, Name name) {
  std::vector<Surface *> others;
  glBegin(GL_TRIANGLES);
  for (listitem *l = source->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    if ((s->flags & SURFACE_HIDDEN) || !s->svlist || surface_fate(s) == Fate::outside) continue;
    SVertex *c[4];
    int n = 0;
    if (is_triangle_or_quad(s, c, &n)) {
      name(s);
      triangles_of(c, n);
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
    if (s->type != SURFACE_POLYGON || (s->flags & SURFACE_HIDDEN) || !s->svlist ||
        surface_fate(s) == Fate::outside)
      continue;
    SVertex *c[4];
    int n = 0;
    if (is_triangle_or_quad(s, c, &n)) triangles_of(c, n);
    else if (s->numvert > 4) others.push_back(s);
  }
  glEnd();
  for (Surface *s : others) polygon_outline_fill(s);
  glDisable(GL_POLYGON_OFFSET_FILL);
}

// Every surface under its own name (a copy's after its control surface).
void pick_surfaces(QBObject *source, bool is_copy) {
  glDisable(GL_CULL_FACE);
  auto item_of = [is_copy](Surface *s) -> void * { return is_copy && s->source ? s->source : s; };
  if (render_colour_picking) {
    pick_surfaces_batched(source, is_copy, [&](Surface *s) { pick_name_item(item_of(s)); });
    return;
  }
  for (listitem *l = source->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    if ((s->flags & SURFACE_HIDDEN) || !s->svlist) continue;
    const Fate fate = surface_fate(s);
    if (fate == Fate::outside) continue;
    if (name_for_drawing(item_of(s), fate)) pick_surface_shape(s, is_copy);
  }
}

// In a pick that takes certain items: whether one of the object's surfaces
// lies wholly inside the volume.
bool object_certainly_found(QBObject *source) {
  if (!pick_pass.certain_inside || !pick_pass.clip_ready) return false;
  for (listitem *l = source->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    if (!(s->flags & SURFACE_HIDDEN) && s->svlist && surface_fate(s) == Fate::certain) return true;
  }
  return false;
}

// The object under one name: a light's marker, or all its surfaces (in the
// name already loaded) and, in an orthographic view, its centre marker.
void pick_whole_object(QBObject *object, QBObject *source, bool is_copy, QBViewWin *view) {
  if (object_certainly_found(source)) {
    pick_name_certain(object);
    return;
  }
  pick_name_item(object);
  if (object->type == OBJECT_TYPE_LIGHT) {
    draw_light_marker(object, 0, 1, view);
    return;
  }
  glDisable(GL_CULL_FACE);
  if (render_colour_picking) {
    pick_surfaces_batched(source, is_copy, [](Surface *) {});
  } else {
    for (listitem *l = source->geom.surfacelist; l; l = l->next) {
      Surface *s = (Surface *)l->data;
      if ((s->flags & SURFACE_HIDDEN) || !s->svlist || surface_fate(s) == Fate::outside) continue;
      pick_surface_shape(s, is_copy);
    }
  }
  if (view->is_2d() && prefs_show_objectcentres) draw_object_centre_marker(object, view);
}

// The clip matrix of the pass about to be drawn: projection times
// modelview, with the colour pick's rectangle as a pick matrix on top (a
// transparent pick's projection holds its pick matrix already).
void set_up_clip() {
  GLdouble projection[16], model[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, model);
  if (render_colour_picking) {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble p[16];
    glGetDoublev(GL_PROJECTION_MATRIX, p);
    const int *r = pick_pass.colour_rect;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluPickMatrix(r[0] + r[2] / 2.0, r[1] + r[3] / 2.0, r[2], r[3], viewport);
    glMultMatrixd(p);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
  } else {
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
  }
  for (int c = 0; c < 4; c++)
    for (int r = 0; r < 4; r++) {
      double sum = 0;
      for (int k = 0; k < 4; k++) sum += projection[k * 4 + r] * model[c * 4 + k];
      pick_pass.clip[c * 4 + r] = sum;
    }
  pick_pass.clip_ready = true;
}

void pick_walk(QBObject *object, QBViewWin *view) {
  if (object != qb_get_world() && object_is_pickable(object)) render_pick_object(object, view);
  for (listitem *l = object->children; l; l = l->next) pick_walk((QBObject *)l->data, view);
}

}  // namespace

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
      pick_whole_object(object, source, copy != nullptr, view);
      glPopName();
      break;
    default:
      break;
  }
}

void render_pick_tree(QBObject *object, QBViewWin *view) {
  set_up_clip();
  pick_walk(object, view);
  pick_pass.clip_ready = false;
}
