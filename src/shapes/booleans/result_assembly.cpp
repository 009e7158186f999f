// Composition of result objects from classified faces, polygon rebuilding
// and the removal of superfluous vertices.
#include "shapes/booleans/result_assembly.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "quib/edge.h"
#include "quib/object.h"
#include "quib/vertex.h"

namespace boolean_op {

// ---------------------------------------------------------------- vertices

size_t ResultObject::KeyHash::operator()(const Key &k) const {
  // +0 and -0 are equal positions: hash them alike.
  float c[3] = {k.x == 0 ? 0.0f : k.x, k.y == 0 ? 0.0f : k.y, k.z == 0 ? 0.0f : k.z};
  uint32_t b[3];
  std::memcpy(b, c, sizeof b);
  uint64_t h = b[0] * 0x9E3779B97F4A7C15ull;
  h ^= b[1] * 0xC2B2AE3D27D4EB4Full + (h >> 29);
  h ^= b[2] * 0x165667B19E3779F9ull + (h >> 31);
  return (size_t)h;
}

ResultObject::ResultObject(QBObject *object) : object_(object) {
  for (listitem *l = object->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    vertices_.emplace(Key{v->x, v->y, v->z}, v);  // keeps the first in list order
  }
}

Vertex *ResultObject::vertex_at(float x, float y, float z) {
  bool comparable = !std::isnan(x) && !std::isnan(y) && !std::isnan(z);
  if (comparable) {
    auto it = vertices_.find(Key{x, y, z});
    if (it != vertices_.end()) return it->second;
  }
  Vertex *v = new_vertex_set(x, y, z);
  object_add_vertex_head(object_, v);
  if (comparable) vertices_.emplace(Key{x, y, z}, v);
  return v;
}

// ---------------------------------------------------------------- compose

void compose(const BSolid *s, int p, int q, ResultObject &r) {
  QBObject *object = r.object();
  for (const BFace *f : s->faces) {
    if (f->status != p && f->status != q) continue;
    Surface *source = f->source;
    if (source->flags & SURFACE_MARKED) {
      Vertex *c[3];
      const BVertex *k[3] = {f->k1, f->k2, f->k3};
      for (int i = 0; i < 3; i++) c[i] = r.vertex_at((float)k[i]->x, (float)k[i]->y, (float)k[i]->z);
      if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) continue;
      Surface *t = new_surface();
      for (int i = 0; i < 3; i++) surface_add_vertex(t, c[i], 0, 0);
      surface_copy_properties(source, t);
      t->source = source;
      object_add_surface_head(object, t);
    } else if (source->index == 0) {
      Surface *t = new_surface();
      surface_copy_properties(source, t);
      for (listitem *l = source->svlist; l; l = l->next) {
        SVertex *corner = (SVertex *)l->data;
        Vertex *v = r.vertex_at(corner->vertex->x, corner->vertex->y, corner->vertex->z);
        if (f->flip)
          surface_add_vertex_head(t, v, corner->u, corner->v);
        else
          surface_add_vertex(t, v, corner->u, corner->v);
      }
      object_add_surface_head(object, t);
      source->index = 1;
    }
  }
}

void clear_copied_marks(QBObject *object) {
  for (listitem *l = object->geom.surfacelist; l; l = l->next) ((Surface *)l->data)->index = 0;
}

// ---------------------------------------------------------------- regroup

namespace {

Vertex *other_end(const QBEdge_t *e, const Vertex *v) { return e->v1 == v ? e->v2 : e->v1; }
bool touches_once(const QBEdge_t *e, const Vertex *v) { return (e->v1 == v) != (e->v2 == v); }

// Rebuilds one connected part into one polygon when its outline is one loop.
void combine_part(const std::vector<Surface *> &part) {
  QBArray *array = qb_array_new((int)part.size());
  for (Surface *s : part) qb_array_append(array, s);
  listitem *edges = qb_surfaces_get_edges(array);
  qb_array_free(array);
  qb_edgelist_remove_internal_edges(&edges);
  std::vector<QBEdge_t *> outline;
  for (listitem *l = edges; l; l = l->next) outline.push_back((QBEdge_t *)l->data);
  const size_t n = outline.size();
  auto done = [&]() { qb_edgelist_free(&edges); };
  if (n == 0) return done();

  // The walk starts on the earliest surface's first corner pair that lies on
  // the outline, the way that surface turns: the edge list's own order and
  // its edges' ends follow addresses, which differ from run to run.
  QBEdge_t *first = nullptr;
  Vertex *start = nullptr;
  for (size_t k = 0; k < part.size() && !first; k++)
    for (listitem *c = part[k]->svlist; c && !first; c = c->next) {
      Vertex *from = ((SVertex *)c->data)->vertex;
      Vertex *to = ((SVertex *)(c->next ? c->next : part[k]->svlist)->data)->vertex;
      for (QBEdge_t *e : outline)
        if ((e->v1 == from && e->v2 == to) || (e->v1 == to && e->v2 == from)) {
          first = e, start = to;
          break;
        }
    }
  if (!first) first = outline[0], start = first->v2;

  // One closed loop? Walk from the start.
  {
    QBEdge_t *current = first;
    Vertex *at = start;
    size_t steps = 0;
    for (;;) {
      QBEdge_t *next = nullptr;
      for (QBEdge_t *e : outline)
        if (e != current && touches_once(e, at)) {
          next = e;
          break;
        }
      if (!next) return done();
      steps++;
      if (next == first) {
        if (steps != n) return done();
        break;
      }
      if (steps > n) return done();
      at = other_end(next, at);
      current = next;
    }
  }

  Surface *owner_surface = (Surface *)first->surfaces->data;
  Surface *polygon = new_surface();
  surface_copy_properties(owner_surface, polygon);
  auto add_corner = [&](Surface *from, Vertex *v) {
    SVertex *c = surface_get_svertex(from, v);
    surface_add_vertex(polygon, v, c ? c->u : 0, c ? c->v : 0);
  };
  Vertex *at = start;
  add_corner(owner_surface, at);
  QBEdge_t *used = first;
  for (size_t step = 1; step < n; step++) {
    QBEdge_t *next = nullptr;
    int found = 0;
    for (QBEdge_t *e : outline)
      if (e != used && touches_once(e, at)) {
        if (!found) next = e;
        found++;
      }
    if (found != 1) {
      std::printf("combine_parts: too many connections to vertex\n");
      surface_free(polygon);
      return done();
    }
    at = other_end(next, at);
    add_corner((Surface *)next->surfaces->data, at);
    used = next;
  }
  QBObject *object = owner_surface->owner;
  listitem *remove = nullptr;
  for (Surface *s : part) list_add_item(&remove, s);
  qb_object_delete_surfaces(object, remove);
  list_free(&remove);
  object_add_surface(object, polygon);
  done();
}

}  // namespace

void regroup(QBObject *r) {
  std::vector<Surface *> sources;
  std::unordered_map<Surface *, std::vector<Surface *>> groups;
  for (listitem *l = r->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    if (!s->source) continue;
    auto &g = groups[s->source];
    if (g.empty()) sources.push_back(s->source);
    g.push_back(s);
  }
  for (Surface *source : sources) {
    std::vector<Surface *> &group = groups[source];
    QBArray *array = qb_array_new((int)group.size());
    for (Surface *s : group) qb_array_append(array, s);
    listitem *edges = qb_surfaces_get_edges(array);
    qb_array_free(array);
    std::vector<std::vector<Surface *>> parts;
    std::unordered_map<Surface *, size_t> rank;  // the place in the object's order
    for (size_t k = 0; k < group.size(); k++) rank[group[k]] = k;
    std::unordered_set<Surface *> taken;
    for (Surface *s : group) {
      if (taken.count(s)) continue;
      listitem *connected = qb_edgelist_get_connected_surfaces(edges, s);
      std::vector<Surface *> part;
      for (listitem *c = connected; c; c = c->next) {
        Surface *t = (Surface *)c->data;
        if (taken.insert(t).second) part.push_back(t);
      }
      list_free(&connected);
      // In the object's order, not the order the search met them in.
      std::sort(part.begin(), part.end(), [&](Surface *x, Surface *y) { return rank[x] < rank[y]; });
      parts.push_back(std::move(part));
    }
    qb_edgelist_free(&edges);
    for (const auto &part : parts) combine_part(part);
  }
  // The sources are operand surfaces, which the undo step may free: no result
  // surface keeps a link to one.
  for (listitem *l = r->geom.surfacelist; l; l = l->next) ((Surface *)l->data)->source = nullptr;
}

// ---------------------------------------------------------------- 2-edge vertices

void drop_two_edge_vertices(QBObject *r, bool straight_only) {
  int n = qb_object_vertexlist_set_indexes(r);
  std::vector<int> count(n, 0);
  std::vector<std::vector<Vertex *>> ends(n);
  listitem *edges = qb_object_get_edges(r);
  for (listitem *l = edges; l; l = l->next) {
    QBEdge_t *e = (QBEdge_t *)l->data;
    count[e->v1->index]++;
    count[e->v2->index]++;
    if (straight_only) {
      ends[e->v1->index].push_back(e->v2);
      ends[e->v2->index].push_back(e->v1);
    }
  }
  qb_edgelist_free(&edges);
  std::unordered_set<Vertex *> doomed;
  for (listitem *l = r->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    if (count[v->index] != 2) continue;
    if (straight_only) {
      const std::vector<Vertex *> &o = ends[v->index];
      float e1[3] = {o[0]->x - v->x, o[0]->y - v->y, o[0]->z - v->z};
      float e2[3] = {o[1]->x - v->x, o[1]->y - v->y, o[1]->z - v->z};
      float l1 = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]);
      float l2 = std::sqrt(e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2]);
      if (l1 == 0 || l2 == 0) continue;
      float dot = (e1[0] * e2[0] + e1[1] * e2[1] + e1[2] * e2[2]) / (l1 * l2);
      if (!(std::fabs(dot) > 0.9998255f)) continue;
    }
    doomed.insert(v);
  }
  if (doomed.empty()) return;
  // As deleting each vertex in turn would: every corner at it goes, and a
  // surface left with no corners goes too (one pass over the surfaces).
  listitem *empty = nullptr;
  for (listitem *l = r->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    for (listitem *c = s->svlist; c;) {
      SVertex *corner = (SVertex *)c->data;
      c = c->next;
      if (doomed.count(corner->vertex)) surface_delete_svertex(s, corner);
    }
    if (!s->svlist) list_add_item(&empty, s);
  }
  if (empty) qb_object_delete_surfaces(r, empty);
  list_free(&empty);
  // In the object's own order, not the set's (addresses differ run to run).
  listitem *vertices = nullptr;
  for (listitem *l = r->geom.vertexlist; l; l = l->next)
    if (doomed.count((Vertex *)l->data)) list_add_item(&vertices, l->data);
  qb_object_remove_vertexlist(r, vertices);
  for (listitem *l = vertices; l; l = l->next) vertex_free((Vertex *)l->data);
  list_free(&vertices);
  qb_object_touch(r);
}

void closed_clean_up(QBObject *r) {
  if (!qb_object_is_closed(r)) return;
  drop_two_edge_vertices(r, false);
  drop_two_edge_vertices(r, false);
}

}  // namespace boolean_op
