// The helpers the building operations share: where a vertex sits in a
// surface, whether two vertices are neighbours, and copies of vertex and
// surface lists with the side surfaces that link a copy to its original.
#include <unordered_map>
#include <vector>

#include "quib/extrude.h"
#include "quib/object.h"
#include "quib/vertex.h"

int surface_vertex_index(Surface *surface, Vertex *vertex) {
  int i = 0;
  for (listitem *c = surface->svlist; c; c = c->next, i++)
    if (static_cast<SVertex *>(c->data)->vertex == vertex) return i;
  return -1;
}

int point_in_surface(Vertex *vertex, Surface *surface) { return surface_vertex_index(surface, vertex) >= 0; }

int surface_points_are_linked(Surface *surface, Vertex *a, Vertex *b) {
  int d = surface_vertex_index(surface, a) - surface_vertex_index(surface, b);
  if (d < 0) d = -d;
  if (d == 1) return 1;
  return surface->type != SURFACE_LINE && d == surface->numvert - 1;
}

int points_are_joined(Vertex *a, Vertex *b) {
  QBObject *world = qb_get_world();
  if (!world) return 0;
  for (listitem *l = world->geom.surfacelist; l; l = l->next) {
    Surface *s = static_cast<Surface *>(l->data);
    if (surface_contains_vertex(s, a) && surface_contains_vertex(s, b) && surface_points_are_linked(s, a, b))
      return 1;
  }
  return 0;
}

int vertices_owned_by_same_object(listitem *vertices) {
  if (!vertices) return 1;
  QBObject *owner = static_cast<Vertex *>(vertices->data)->owner;
  for (listitem *l = vertices->next; l; l = l->next)
    if (static_cast<Vertex *>(l->data)->owner != owner) return 0;
  return 1;
}

listitem *copy_pointlist(listitem *vertices, Point3 *point) {
  listitem *out = nullptr, *tail = nullptr;
  for (listitem *l = vertices; l; l = l->next) {
    Vertex *n = new_vertex();
    *n = *static_cast<Vertex *>(l->data);
    // Links owned elsewhere stay with the original: another algorithm's
    // scratch link, and the edge builder's adjacency record (freed with the
    // original's object).
    n->scratch = nullptr;
    n->adjacency = nullptr;
    n->x -= point->x;
    n->y -= point->y;
    n->z -= point->z;
    tail = list_add_item_fast(&out, tail, n);
  }
  return out;
}

namespace {

// Each old vertex's counterpart: the new vertex at the same list position.
std::unordered_map<Vertex *, Vertex *> counterparts(listitem *old_vertices, listitem *new_vertices) {
  std::unordered_map<Vertex *, Vertex *> map;
  for (listitem *o = old_vertices, *n = new_vertices; o && n; o = o->next, n = n->next)
    map.emplace(static_cast<Vertex *>(o->data), static_cast<Vertex *>(n->data));
  return map;
}

Vertex *counterpart(const std::unordered_map<Vertex *, Vertex *> &map, Vertex *v) {
  auto it = map.find(v);
  return it == map.end() ? nullptr : it->second;
}

bool same_place(const Vertex *a, const Vertex *b) { return a->x == b->x && a->y == b->y && a->z == b->z; }

}  // namespace

listitem *copy_surfacelist(listitem *surfaces, listitem *old_vertices, listitem *new_vertices) {
  auto map = counterparts(old_vertices, new_vertices);
  listitem *out = nullptr;
  for (listitem *l = surfaces; l; l = l->next) {
    Surface *s = static_cast<Surface *>(l->data);
    Surface *n = new_surface();
    surface_copy_properties(s, n);
    // A corner whose vertex is not in the old list has no counterpart: it is
    // left out (with the console line surface_add_vertex gives).
    for (listitem *c = s->svlist; c; c = c->next)
      surface_add_vertex(n, counterpart(map, static_cast<SVertex *>(c->data)->vertex), 0, 0);
    list_add_item_head(&out, n);
  }
  return out;
}

listitem *create_link_surfaces(listitem *surfaces, listitem *old_vertices, listitem *new_vertices) {
  auto map = counterparts(old_vertices, new_vertices);
  listitem *out = nullptr, *tail = nullptr;
  for (listitem *l = surfaces; l; l = l->next) {
    Surface *s = static_cast<Surface *>(l->data);
    std::vector<Vertex *> v;
    for (listitem *c = s->svlist; c; c = c->next) v.push_back(static_cast<SVertex *>(c->data)->vertex);
    size_t edges = s->type == SURFACE_LINE && !v.empty() ? v.size() - 1 : v.size();
    for (size_t j = 0; j < edges; j++) {
      Vertex *a = v[j], *b = v[(j + 1) % v.size()];
      Vertex *na = counterpart(map, a), *nb = counterpart(map, b);
      Surface *side = new_surface();
      surface_set_col(side, qb_surface_get_col(s));
      surface_add_vertex(side, b, 0, 0);
      if (nb && !same_place(nb, b)) surface_add_vertex(side, nb, 0, 0);
      if (na) surface_add_vertex(side, na, 0, 0);
      if (!na || !same_place(a, na)) surface_add_vertex(side, a, 0, 0);
      tail = list_add_item_fast(&out, tail, side);
    }
  }
  return out;
}
