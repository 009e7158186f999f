// Surfaces: making, copying and freeing them, their corners and properties.
#include <cstdio>
#include <cstdlib>

#include <new>

#include "model/geometry_store.h"
#include "quib/object.h"
#include "quib/palette.h"
#include "quib/vector.h"
#include "quib/vertex.h"

int qb_surface_is_live(void *address) { return geom_is_live(address, GEOM_SURFACE) ? 1 : 0; }

// The new surface has no owner and no corners. It starts with its normal marked dirty, since there
// is nothing yet to compute one from.
Surface *new_surface(void) {
  Surface *s = new (geom_alloc(GEOM_SURFACE)) Surface();  // every field zero or null
  s->col = 1;
  s->type = SURFACE_POLYGON;
  s->flags = SURFACE_SMOOTH | SURFACE_TWOSIDED | SURFACE_NORMAL_DIRTY;
  s->alive = 1;
  return s;
}

void surface_free(Surface *surface) {
  if (!surface) return;
  // The address is checked against the geometry store before any field is read, so a foreign
  // pointer is reported and left alone.
  if (!geom_is_record(surface)) {
    std::printf("surface_free: %p was not made by new_surface - not freed\n", (void *)surface);
    return;
  }
  // Only a live record still has a corner list to release; the list has to go before the record
  // that holds its head.
  if (surface->alive) list_free_all(&surface->svlist);
  geom_free(surface);
}

// Of the flags only smooth and two-sided are carried over. Selection, hidden, mark and dirty bits
// stay as they were in the target, and so do its corners and owner.
void surface_copy_properties(Surface *from, Surface *to) {
  const unsigned int kept = SURFACE_SMOOTH | SURFACE_TWOSIDED;
  to->col = from->col;
  to->normal = from->normal;
  to->type = from->type;
  to->flags = (to->flags & ~kept) | (from->flags & kept);
}

// The clone belongs to no object until the caller adds it; the object argument is not used. The
// corner count is copied along with the list because cloning the list does not go through the
// functions that count.
Surface *surface_clone(Surface *surface, QBObject *) {
  Surface *s = new_surface();
  surface_copy_properties(surface, s);
  s->svlist = qb_surface_clone_svlist(&surface->svlist);
  s->numvert = surface->numvert;
  return s;
}

// Builds the copy on vertices of target: each corner's point is shifted by offset and looked up
// there, and a vertex is cloned only when none is found. A corner at x 1 with offset 2 looks for a
// vertex at x 3. Only the newly created vertices are appended to made, which may be null, so a
// caller can tell them from reused ones.
Surface *surface_clone_translate_track(Surface *surface, QBObject *target, Point3 *offset,
                                       int reverse, listitem **made) {
  Surface *s = new_surface();
  surface_copy_properties(surface, s);
  for (listitem *l = surface->svlist; l; l = l->next) {
    SVertex *c = (SVertex *)l->data;
    Point3 p = {c->vertex->x + offset->x, c->vertex->y + offset->y, c->vertex->z + offset->z};
    Vertex *v = object_find_vertex_point(target, &p);
    if (!v) {
      v = vertex_clone(c->vertex);
      v->x = p.x;
      v->y = p.y;
      v->z = p.z;
      object_add_vertex(target, v);
      if (made) list_add_item(made, v);
    }
    // Adding at the head turns corners 0, 1, 2 into 2, 1, 0, which reverses the winding.
    SVertex *n = reverse ? surface_add_vertex_head(s, v, c->u, c->v) : surface_add_vertex(s, v, c->u, c->v);
    if (n) n->normal = c->normal;
  }
  return s;
}

Surface *surface_clone_translate(Surface *surface, QBObject *target, Point3 *offset, int reverse) {
  return surface_clone_translate_track(surface, target, offset, reverse, nullptr);
}

// ---- Corners ----

static const char *null_vertex_message =
    "surface_add_vertex - attempt to add NULL vertex being added to surface - not good\n";

// A new corner at the vertex, at the tail or the head of the corner list.
static SVertex *add_corner(Surface *surface, Vertex *vertex, float u, float v, bool head) {
  // A null vertex changes nothing: neither the list nor the count, and the surface is not marked
  // dirty.
  if (!vertex) {
    std::printf("%s", null_vertex_message);
    return nullptr;
  }
  SVertex *c = new_svertex(vertex, u, v);
  if (head)
    list_add_item_head(&surface->svlist, c);
  else
    list_add_item(&surface->svlist, c);
  // numvert must match the length of svlist, as other code here trusts it without counting. A
  // changed outline also makes the stored normal stale.
  surface->numvert++;
  surface->flags |= SURFACE_NORMAL_DIRTY;
  return c;
}

SVertex *surface_add_vertex(Surface *surface, Vertex *vertex, float u, float v) {
  return add_corner(surface, vertex, u, v, false);
}

SVertex *surface_add_vertex_head(Surface *surface, Vertex *vertex, float u, float v) {
  return add_corner(surface, vertex, u, v, true);
}

// Links in the caller's own corner without copying it, so the same corner must not be in another
// surface's list.
listitem *surface_add_svertex(Surface *surface, SVertex *corner) {
  surface->numvert++;
  surface->flags |= SURFACE_NORMAL_DIRTY;
  return list_add_item(&surface->svlist, corner);
}

listitem *surface_add_svertex_head(Surface *surface, SVertex *corner) {
  surface->numvert++;
  surface->flags |= SURFACE_NORMAL_DIRTY;
  return list_add_item_head(&surface->svlist, corner);
}

void surface_add_tri_refs(Surface *surface, Vertex *a, Vertex *b, Vertex *c) {
  surface_add_vertex(surface, a, 0, 0);
  surface_add_vertex(surface, b, 0, 0);
  surface_add_vertex(surface, c, 0, 0);
}

// The corners get the texture square in order: (0,0), (1,0), (1,1), (0,1).
void surface_add_quad_refs(Surface *surface, Vertex *a, Vertex *b, Vertex *c, Vertex *d) {
  surface_add_vertex(surface, a, 0, 0);
  surface_add_vertex(surface, b, 1, 0);
  surface_add_vertex(surface, c, 1, 1);
  surface_add_vertex(surface, d, 0, 1);
}

// Finds the first corner at the vertex and its position counted from 0; without one, *corner is
// null and the result is -1.
static int corner_position(Surface *surface, Vertex *vertex, SVertex **corner) {
  int i = 0;
  for (listitem *l = surface->svlist; l; l = l->next, i++) {
    SVertex *c = (SVertex *)l->data;
    if (c->vertex == vertex) {
      *corner = c;
      return i;
    }
  }
  *corner = nullptr;
  return -1;
}

// Splits the edge between A and B at its midpoint and returns the vertex there, or null when
// either has no corner here, the surface has no owner, or the two are not neighbours. *created
// tells whether the midpoint vertex is new or was reused; it is not written when the function
// stops before looking for that vertex.
Vertex *surface_insert_vertex(Surface *surface, Vertex *a, Vertex *b, int *created) {
  SVertex *p, *q;
  int i = corner_position(surface, a, &p);
  int j = corner_position(surface, b, &q);
  if (!p || !q || !surface->owner) return nullptr;
  Point3 mid = {(a->x + b->x) * 0.5f, (a->y + b->y) * 0.5f, (a->z + b->z) * 0.5f};
  int made = 0;
  Vertex *v = object_add_new_vertex_reuse_status(surface->owner, &mid, &made);
  if (created) *created = made;
  // Texture position and corner normal are averaged just like the point, so u 0 and u 1 give 0.5.
  // The averaged normal is not scaled back to unit length.
  SVertex *c = new_svertex(v, (p->u + q->u) * 0.5f, (p->v + q->v) * 0.5f);
  c->normal = Point3{(p->normal.x + q->normal.x) * 0.5f, (p->normal.y + q->normal.y) * 0.5f,
                     (p->normal.z + q->normal.z) * 0.5f};
  // Positions that span the whole list mean the edge from the last corner back to the first: in a
  // quad, 0 and 3 give 3 + 1 = 4. Corners 1 and 2 give 2, so the new corner goes between them. A
  // two-corner surface would also match the span, yet its corners are direct neighbours, hence the
  // separate test.
  if (surface->numvert == 2 || surface->numvert != std::abs(i - j) + 1) {
    // Find a pair of neighbouring corners at A and B and put the new corner
    // in front of the second of them.
    listitem *before = nullptr;
    for (listitem *l = surface->svlist; l && l->next; l = l->next) {
      Vertex *x = ((SVertex *)l->data)->vertex, *y = ((SVertex *)l->next->data)->vertex;
      if ((x == a && y == b) || (x == b && y == a)) {
        before = l;
        break;
      }
    }
    // Opposite corners of a quad, 0 and 2, end here: they span 3 of 4 positions and no
    // neighbouring pair matches.
    if (!before) {
      svertex_free(c);
      return nullptr;
    }
    listitem *node = (listitem *)myalloc(sizeof(listitem));
    node->data = c;
    node->next = before->next;
    before->next = node;
  } else {
    // A and B are the last and the first corner: the new corner closes the loop.
    list_add_item_head(&surface->svlist, c);
  }
  surface->numvert++;
  return v;
}

// Removes every corner at the vertex and returns how many there were. The vertex itself stays in
// its object.
int surface_remove_vertex(Surface *surface, Vertex *vertex) {
  int removed = 0;
  // link points at the pointer that leads to the current node, so the head needs no special case.
  // After a removal it stays put, because it already leads to the next node; that way two matching
  // corners in a row are both caught.
  for (listitem **link = &surface->svlist; *link;) {
    SVertex *c = (SVertex *)(*link)->data;
    if (c->vertex == vertex) {
      listitem *dead = *link;
      *link = dead->next;
      myfree(dead);
      svertex_free(c);
      removed++;
    } else {
      link = &(*link)->next;
    }
  }
  surface->numvert -= removed;
  surface->flags |= SURFACE_NORMAL_DIRTY;
  return removed;
}

// Only unlinks the corner, which then belongs to the caller; surface_delete_svertex frees it as
// well. A corner that is not in this surface gives 0 and changes nothing.
int surface_remove_svertex(Surface *surface, SVertex *corner) {
  if (!list_remove_item(&surface->svlist, corner)) return 0;
  surface->numvert--;
  surface->flags |= SURFACE_NORMAL_DIRTY;
  return 1;
}

int surface_delete_svertex(Surface *surface, SVertex *corner) {
  if (!surface_remove_svertex(surface, corner)) return 0;
  svertex_free(corner);
  return 1;
}

// Only the vertex pointer of a corner changes; its texture position and normal stay. If the
// surface already used the new vertex, it now has two corners there, which surface_optimize can
// reduce to one.
int surface_replace_vertex_all(Surface *surface, Vertex *old_vertex, Vertex *new_vertex) {
  int n = 0;
  for (listitem *l = surface->svlist; l; l = l->next) {
    SVertex *c = (SVertex *)l->data;
    if (c->vertex == old_vertex) {
      c->vertex = new_vertex;
      n++;
    }
  }
  surface->flags |= SURFACE_NORMAL_DIRTY;
  return n;
}

// Keeps the first corner at each vertex and drops the later ones. The result counts matching
// pairs, not removed corners: three corners at one vertex make 3 pairs, but only 2 corners go.
int surface_optimize(Surface *surface) {
  listitem *collected = nullptr;
  int pairs = 0;
  for (listitem *l = surface->svlist; l && l->next; l = l->next) {
    Vertex *v = ((SVertex *)l->data)->vertex;
    for (listitem *m = l->next; m; m = m->next)
      if (((SVertex *)m->data)->vertex == v) {
        list_add_item_head(&collected, m->data);
        pairs++;
      }
  }
  // The same corner can be collected more than once. It is freed only when it was still in the
  // list, so a repeat finds nothing to remove and is skipped without being read.
  for (listitem *l = collected; l; l = l->next)
    if (list_remove_item(&surface->svlist, l->data)) {
      svertex_free((SVertex *)l->data);
      surface->numvert--;
    }
  list_free(&collected);
  if (pairs) surface->flags |= SURFACE_NORMAL_DIRTY;
  return pairs;
}

// Reverses the corner order, which decides the facing. The stored normal is not flipped here but
// marked dirty, as are the normals of the vertices.
void surface_reverse_normal(Surface *surface) {
  list_reverse(&surface->svlist);
  surface->flags |= SURFACE_NORMAL_DIRTY;
  surface_set_vertices_dirty(surface, 1);
}

void surface_set_vertices_dirty(Surface *surface, int flag) {
  qb_object_touch(surface->owner);
  for (listitem *l = surface->svlist; l; l = l->next) {
    Vertex *v = ((SVertex *)l->data)->vertex;
    if (flag)
      v->flags |= VERTEX_NORMALS_DIRTY;
    else
      v->flags &= ~VERTEX_NORMALS_DIRTY;
  }
}

// Moves the vertices themselves, so other surfaces that share them change shape too.
void surface_translate_vertices(Surface *surface, Point3 *offset) {
  qb_object_touch(surface->owner);
  for (listitem *l = surface->svlist; l; l = l->next) {
    Vertex *v = ((SVertex *)l->data)->vertex;
    v->x += offset->x;
    v->y += offset->y;
    v->z += offset->z;
  }
}

// Hands the corner list over to the caller, leaving the surface with none.
listitem *qb_surface_remove_svlist(Surface *surface) {
  listitem *l = surface->svlist;
  surface->svlist = nullptr;
  surface->numvert = 0;
  qb_object_touch(surface->owner);
  return l;
}

// The surface takes over the given list, and its count is taken anew from it. The old list goes
// back to the caller, who must free it.
listitem *qb_surface_replace_svlist(Surface *surface, listitem *list) {
  listitem *old = surface->svlist;
  surface->svlist = list;
  surface->numvert = (unsigned short)list_count(list);
  qb_object_touch(surface->owner);
  return old;
}

// ---- Properties and queries ----

static void set_bit(unsigned int *flags, unsigned int bit, int on) {
  if (on)
    *flags |= bit;
  else
    *flags &= ~bit;
}

int qb_surface_get_col(Surface *surface) { return surface->col; }
void surface_set_col(Surface *surface, int col) {
  surface->col = (unsigned short)col;
  qb_object_touch(surface->owner);
}
int surface_set_rgb_long(Surface *surface, long rgb) {
  int index = rgb_to_index(rgb);
  surface->col = (unsigned short)index;
  qb_object_touch(surface->owner);
  return index;
}

int surface_get_type(Surface *surface) { return surface->type & SURFACE_FILE_TYPE_MASK; }
void surface_set_type(Surface *surface, int type) {
  surface->type = (unsigned char)(type & SURFACE_FILE_TYPE_MASK);
  qb_object_touch(surface->owner);
}
int surface_get_shading(Surface *surface) { return (surface->flags & SURFACE_SMOOTH) ? 1 : 0; }
// Only the low bit of smooth counts, so 2 switches smoothing off.
void surface_set_shading(Surface *surface, int smooth) {
  set_bit(&surface->flags, SURFACE_SMOOTH, smooth & 1);
  qb_object_touch(surface->owner);
}
int surface_get_twosided(Surface *surface) { return (surface->flags & SURFACE_TWOSIDED) ? 1 : 0; }
void surface_set_twosided(Surface *surface, int twosided) {
  set_bit(&surface->flags, SURFACE_TWOSIDED, twosided & 1);
  qb_object_touch(surface->owner);
}

// Packs type, smooth and two-sided into one number using the file's bit layout, which is separate
// from that of the flags field. qb_surface_set_flags unpacks the same three and ignores other
// bits.
int qb_surface_get_flags(Surface *surface) {
  int f = surface->type & SURFACE_FILE_TYPE_MASK;
  if (surface->flags & SURFACE_SMOOTH) f |= SURFACE_FILE_SMOOTH;
  if (surface->flags & SURFACE_TWOSIDED) f |= SURFACE_FILE_TWOSIDED;
  return f;
}

void qb_surface_set_flags(Surface *surface, int flags) {
  surface->type = (unsigned char)(flags & SURFACE_FILE_TYPE_MASK);
  set_bit(&surface->flags, SURFACE_SMOOTH, flags & SURFACE_FILE_SMOOTH);
  set_bit(&surface->flags, SURFACE_TWOSIDED, flags & SURFACE_FILE_TWOSIDED);
  qb_object_touch(surface->owner);
}

Point3 *qb_surface_get_normal(Surface *surface) { return &surface->normal; }
void qb_surface_set_normal(Surface *surface, Point3 *normal) {
  surface->normal = *normal;
  qb_object_touch(surface->owner);
}
int qb_surface_get_index(Surface *surface) { return surface->index; }
void qb_surface_set_index(Surface *surface, int index) { surface->index = index; }
int qb_surface_is_hidden(Surface *surface) { return (surface->flags & SURFACE_HIDDEN) ? 1 : 0; }
void qb_surface_set_hidden(Surface *surface, int hidden) {
  set_bit(&surface->flags, SURFACE_HIDDEN, hidden);
  qb_object_touch(surface->owner);
}
int qb_surface_is_marked(Surface *surface) { return (surface->flags & SURFACE_MARKED) ? 1 : 0; }
// Unlike hiding, marking does not touch the owner.
void qb_surface_set_marked(Surface *surface, int marked) {
  set_bit(&surface->flags, SURFACE_MARKED, marked);
}
int qb_surface_triangulation_failed(Surface *surface) {
  return (surface->flags & SURFACE_TRIANGULATION_FAILED) ? 1 : 0;
}

Surface *qb_surface_get_proxy(Surface *surface) {
  if (!surface) {
    std::printf("ERROR - qb_surface_get_proxy passed NULL surface\n");
    return nullptr;
  }
  return surface->source;
}

// With several corners at the vertex, the first in list order is returned.
SVertex *surface_get_svertex(Surface *surface, Vertex *vertex) {
  for (listitem *l = surface->svlist; l; l = l->next)
    if (((SVertex *)l->data)->vertex == vertex) return (SVertex *)l->data;
  return nullptr;
}

SVertex *surface_get_svertex_at(Surface *surface, int index) {
  if (index < 0) return nullptr;
  return (SVertex *)list_get_item(surface->svlist, index);
}

Vertex *surface_get_vertex(Surface *surface, int index) {
  SVertex *c = surface_get_svertex_at(surface, index);
  return c ? c->vertex : nullptr;
}

int surface_contains_vertex(Surface *surface, Vertex *vertex) {
  return surface_get_svertex(surface, vertex) ? 1 : 0;
}

// ---- Convexity ----

namespace {

// State of a walk round the outline, projected onto a coordinate plane and seen through a window
// of three vertices. Two tests work together: turns must not change sign, and the direction in
// sorted point order may change at most twice, once at each extreme. The second catches outlines
// such as a five-pointed star, whose turns all agree although it winds round twice.
struct Convexity {
  int plane;
  int dir = 0;
  int changes = 0;
  int angle_sign = 0;
  const Vertex *first = nullptr, *second = nullptr;

  // Plane 1 drops x, plane 2 drops y, and any other value drops z.
  void coords(const Vertex *p, float *a, float *b) const {
    switch (plane) {
      case 1: *a = p->z; *b = p->y; break;
      case 2: *a = p->x; *b = p->z; break;
      default: *a = p->x; *b = p->y; break;
    }
  }
  // Orders points by the first coordinate, then by the second, so vertical edges have a direction
  // too.
  int compare(const Vertex *p, const Vertex *q) const {
    float pa, pb, qa, qb;
    coords(p, &pa, &pb);
    coords(q, &qa, &qb);
    if (pa < qa || (pa == qa && pb < qb)) return -1;
    if (pa > qa || (pa == qa && pb > qb)) return 1;
    return 0;
  }
  // The sign of the cross product of edges p-q and q-r: for (0,0), (1,0), (1,1) it is 1 * 1 - 0 *
  // 0 = 1, a left turn. Zero means the three are in line.
  int side(const Vertex *p, const Vertex *q, const Vertex *r) const {
    float pa, pb, qa, qb, ra, rb;
    coords(p, &pa, &pb);
    coords(q, &qa, &qb);
    coords(r, &ra, &rb);
    float cross = (qa - pa) * (rb - qb) - (qb - pb) * (ra - qa);
    return cross > 0 ? 1 : cross < 0 ? -1 : 0;
  }
  // One step of the walk with `third` ending the window; false when the
  // turn disagrees with the turns seen so far.
  bool step(const Vertex *third) {
    int d = compare(second, third);
    if (d == -dir) changes++;
    dir = d;
    int s = side(first, second, third);
    // Points in line say nothing about the turning sense, so they neither set it nor contradict
    // it.
    if (s != 0) {
      if (angle_sign == -s) return false;
      angle_sign = s;
    }
    first = second;
    second = third;
    return true;
  }
};

}  // namespace

// Returns 1 for a convex outline, including one whose corners all lie on a line without going back
// and forth. The projection plane comes from the stored normal as it stands. The unit square gives
// left turns throughout and 2 direction changes, so it passes.
int surface_is_convex(Surface *surface) {
  if (surface->numvert < 3 || !surface->svlist || !surface->svlist->next) return 0;
  Convexity c;
  c.plane = normal_find_plane(&surface->normal);
  if (c.plane < 0) c.plane = 0;
  const Vertex *v0 = ((SVertex *)surface->svlist->data)->vertex;
  const Vertex *v1 = ((SVertex *)surface->svlist->next->data)->vertex;
  c.first = v0;
  c.second = v1;
  c.dir = c.compare(v0, v1);
  bool convex = true;
  const Vertex *last = v1;
  for (listitem *l = surface->svlist->next->next; l && convex; l = l->next) {
    last = ((SVertex *)l->data)->vertex;
    convex = c.step(last);
  }
  // The walk has to close: one step back to the first vertex and one on to the second test the
  // turns at the last and first corners. When the last corner already lies on the first, the
  // closing step would have no length and is left out.
  if (convex && !(last->x == v0->x && last->y == v0->y && last->z == v0->z)) convex = c.step(v0);
  if (convex) convex = c.step(v1);
  if (!convex) {
    debugf("Not Convex");
    return 0;
  }
  // Corners in line at 0, 2, 1, 3 have no turns at all, yet change direction 4 times and are
  // refused here.
  if (c.changes > 2) {
    debugf(c.angle_sign ? "Not Convex" : "Not Convex Degenerate\n");
    return 0;
  }
  if (c.angle_sign > 0)
    debugf("Convex Counter-Clockwise\n");
  else if (c.angle_sign < 0)
    debugf("Convex Clockwise\n");
  else
    debugf("Convex Degenerate\n");
  return 1;
}
