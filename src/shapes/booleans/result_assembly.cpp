// Composition of result objects from classified faces, polygon rebuilding
// and the removal of superfluous vertices.
#include "shapes/booleans/result_assembly.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_set>
#include <vector>

#include "model/counting_groups.h"
#include "quib/edge.h"
#include "quib/object.h"
#include "quib/vertex.h"
#include "shapes/booleans/box_tree.h"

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

ResultObject::Slot &ResultObject::slot(const Key &k) {
  const size_t mask = slots_.size() - 1;
  // The hash's low bits follow the coordinates' low mantissa bits, which
  // positions on a grid leave zero: mixed, then the high bits.
  uint64_t h = (uint64_t)KeyHash()(k);
  h = (h ^ (h >> 31)) * 0x94D049BB133111EBull;
  size_t at = (size_t)(h >> 32) & mask;
  while (slots_[at].vertex && !(slots_[at].key == k)) at = (at + 1) & mask;
  return slots_[at];
}

void ResultObject::keep(const Key &k, Vertex *v) {
  if (2 * (used_ + 1) > slots_.size()) {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(std::max<size_t>(64, 2 * old.size()), Slot{{0, 0, 0}, nullptr});
    for (const Slot &o : old)
      if (o.vertex) slot(o.key) = o;
  }
  Slot &at = slot(k);
  if (at.vertex) return;  // the first stays
  at = Slot{k, v};
  used_++;
}

ResultObject::ResultObject(QBObject *object) : object_(object) {
  for (listitem *l = object->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    if (!std::isnan(v->x) && !std::isnan(v->y) && !std::isnan(v->z)) keep(Key{v->x, v->y, v->z}, v);
  }
}

Vertex *ResultObject::vertex_at(float x, float y, float z) {
  bool comparable = !std::isnan(x) && !std::isnan(y) && !std::isnan(z);
  if (comparable && !slots_.empty()) {
    const Slot &at = slot(Key{x, y, z});
    if (at.vertex) return at.vertex;
  }
  Vertex *v = new_vertex_set(x, y, z);
  object_add_vertex_head(object_, v);
  if (comparable) keep(Key{x, y, z}, v);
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

// The polygon one connected part becomes when its outline is one loop (null
// when it stays as it is); the caller takes the part's surfaces out and
// appends the polygon.
Surface *combine_part(const std::vector<Surface *> &part) {
  QBArray *array = qb_array_new((int)part.size());
  for (Surface *s : part) qb_array_append(array, s);
  listitem *edges = qb_surfaces_get_edges(array);
  qb_array_free(array);
  qb_edgelist_remove_internal_edges(&edges);
  std::vector<QBEdge_t *> outline;
  for (listitem *l = edges; l; l = l->next) outline.push_back((QBEdge_t *)l->data);
  const size_t n = outline.size();
  auto done = [&]() -> Surface * {
    qb_edgelist_free(&edges);
    return nullptr;
  };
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
  done();
  return polygon;
}

}  // namespace

void regroup(QBObject *r) {
  listitem *replaced = nullptr;
  std::vector<Surface *> polygons;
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
    for (const auto &part : parts) {
      Surface *polygon = combine_part(part);
      if (!polygon) continue;
      for (Surface *t : part) list_add_item_head(&replaced, t);
      polygons.push_back(polygon);
    }
  }
  // As replacing each part in turn would leave them: the parts' surfaces out,
  // the polygons appended in the order of their parts (one pass each).
  qb_object_delete_surfaces(r, replaced);
  list_free(&replaced);
  listitem *tail = list_end(r->geom.surfacelist);
  for (Surface *polygon : polygons) tail = object_add_surface_fast(r, polygon, tail);
  // The sources are operand surfaces, which the undo step may free: no result
  // surface keeps a link to one.
  for (listitem *l = r->geom.surfacelist; l; l = l->next) ((Surface *)l->data)->source = nullptr;
}

// ---------------------------------------------------------------- edges

namespace {

// An edge of an object as its edge table would hold it: the unordered pair
// of vertex indexes (low first) and how many distinct surfaces use it.
struct EdgeCount {
  int low, high, surfaces;
};

// The edges of r, each once (vertex index fields numbered by the caller,
// n of them): every pair of successive corners of every surface, the last
// corner of an open line starting none. Flat arrays, bucketed by the low
// vertex, instead of the edge table's lists.
std::vector<EdgeCount> count_edges(QBObject *r, int n) {
  // One pass over the corners: (low, high, surface) of each use.
  struct Use {
    int low, high, surface;
  };
  std::vector<Use> uses;
  uses.reserve((size_t)r->geom.numsurface * 4);
  int ordinal = 0;
  for (listitem *l = r->geom.surfacelist; l; l = l->next, ordinal++) {
    Surface *s = (Surface *)l->data;
    const bool open_line = (s->type & SURFACE_FILE_TYPE_MASK) == SURFACE_LINE;
    listitem *c = s->svlist;
    if (!c) continue;
    const int first = ((SVertex *)c->data)->vertex->index;
    int a = first;
    for (c = c->next; c; c = c->next) {
      const int b = ((SVertex *)c->data)->vertex->index;
      uses.push_back({std::min(a, b), std::max(a, b), ordinal});
      a = b;
    }
    if (!open_line) uses.push_back({std::min(a, first), std::max(a, first), ordinal});
  }
  // Grouped by low vertex (counting sort), then by high within a group.
  CountingGroups<std::pair<int, int>> by_low = group_by_key<std::pair<int, int>>(  // (high, surface)
      uses.size(), (size_t)n, [&](size_t i) { return uses[i].low; },
      [&](size_t i) { return std::pair<int, int>(uses[i].high, uses[i].surface); });
  const std::vector<int> &start = by_low.start;
  std::vector<std::pair<int, int>> &grouped = by_low.items;
  std::vector<EdgeCount> edges;
  edges.reserve(uses.size() / 2 + 1);
  for (int low = 0; low < n; low++) {
    auto first = grouped.begin() + start[(size_t)low], last = grouped.begin() + start[(size_t)low + 1];
    if (first == last) continue;
    // Groups are small: insertion sort.
    for (auto it = first + 1; it < last; ++it)
      for (auto k = it; k > first && *k < *(k - 1); --k) std::iter_swap(k, k - 1);
    for (auto it = first; it != last;) {
      int high = it->first, surfaces = 0, previous = -1;
      for (; it != last && it->first == high; ++it)
        if (it->second != previous) surfaces++, previous = it->second;
      edges.push_back({low, high, surfaces});
    }
  }
  return edges;
}

}  // namespace

namespace {
bool all_closed(const std::vector<EdgeCount> &edges) {
  for (const EdgeCount &e : edges)
    if (e.surfaces < 2) return false;
  return true;
}
bool drop_two_edge_vertices_of(QBObject *r, int n, const std::vector<EdgeCount> &edges,
                               bool straight_only);
}  // namespace

bool object_closed(QBObject *r) {
  const int n = qb_object_vertexlist_set_indexes(r);
  return all_closed(count_edges(r, n));
}

bool seams_sound(QBObject *r) {
  const int n = qb_object_vertexlist_set_indexes(r);
  // Each use of an edge as (low, high, +1 going up or -1 going down),
  // grouped by low vertex (counting sort): an edge used as often one way
  // as the other sums to 0.
  std::vector<int> start((size_t)n + 2, 0), seen_in((size_t)n, -1);
  size_t uses = 0;
  int ordinal = 0;
  for (listitem *l = r->geom.surfacelist; l; l = l->next, ordinal++) {
    Surface *s = (Surface *)l->data;
    for (listitem *c = s->svlist; c; c = c->next) {
      const int a = ((SVertex *)c->data)->vertex->index;
      const int b = ((SVertex *)(c->next ? c->next : s->svlist)->data)->vertex->index;
      if (seen_in[(size_t)a] == ordinal) return false;  // through a vertex twice
      seen_in[(size_t)a] = ordinal;
      start[(size_t)std::min(a, b) + 2]++;
      uses++;
    }
  }
  for (size_t i = 2; i < start.size(); i++) start[i] += start[i - 1];
  std::vector<std::pair<int, int>> grouped(uses);  // (high, +1 or -1)
  for (listitem *l = r->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    for (listitem *c = s->svlist; c; c = c->next) {
      const int a = ((SVertex *)c->data)->vertex->index;
      const int b = ((SVertex *)(c->next ? c->next : s->svlist)->data)->vertex->index;
      // (A surface of one corner goes from it to itself and back.)
      grouped[(size_t)start[(size_t)std::min(a, b) + 1]++] = {std::max(a, b), a < b ? 1 : (a > b ? -1 : 0)};
    }
  }
  for (int low = 0; low < n; low++) {
    auto first = grouped.begin() + start[(size_t)low], last = grouped.begin() + start[(size_t)low + 1];
    // Groups are small: insertion sort.
    for (auto it = first + 1; it < last; ++it)
      for (auto k = it; k > first && *k < *(k - 1); --k) std::iter_swap(k, k - 1);
    for (auto it = first; it != last;) {
      int sum = 0;
      const int high = it->first;
      for (; it != last && it->first == high; ++it) sum += it->second;
      if (sum != 0) return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------- 2-edge vertices

bool drop_two_edge_vertices(QBObject *r, bool straight_only) {
  const int n = qb_object_vertexlist_set_indexes(r);
  return drop_two_edge_vertices_of(r, n, count_edges(r, n), straight_only);
}

namespace {

// The edges given are r's as they are now (vertex indexes numbered, n).
// True when any vertex went.
bool drop_two_edge_vertices_of(QBObject *r, int n, const std::vector<EdgeCount> &edges,
                               bool straight_only) {
  std::vector<Vertex *> by_index((size_t)n);
  for (listitem *l = r->geom.vertexlist; l; l = l->next) by_index[(size_t)((Vertex *)l->data)->index] = (Vertex *)l->data;
  std::vector<int> count(n, 0);
  std::vector<std::vector<Vertex *>> ends(straight_only ? n : 0);
  for (const EdgeCount &e : edges) {
    count[e.low]++;
    count[e.high]++;
    if (straight_only) {
      ends[e.low].push_back(by_index[(size_t)e.high]);
      ends[e.high].push_back(by_index[(size_t)e.low]);
    }
  }
  // Doomed vertices by index (every corner's vertex is one of r's).
  std::vector<char> doomed((size_t)n, 0);
  bool any = false;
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
    doomed[(size_t)v->index] = 1;
    any = true;
  }
  if (!any) return false;
  auto is_doomed = [&](Vertex *v) {
    return v->index >= 0 && v->index < n && by_index[(size_t)v->index] == v && doomed[(size_t)v->index];
  };
  // As deleting each vertex in turn would: every corner at it goes, and a
  // surface left with no corners goes too (one pass over the surfaces).
  listitem *empty = nullptr, *empty_tail = nullptr;
  for (listitem *l = r->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    for (listitem *c = s->svlist; c;) {
      SVertex *corner = (SVertex *)c->data;
      c = c->next;
      if (is_doomed(corner->vertex)) surface_delete_svertex(s, corner);
    }
    if (!s->svlist) empty_tail = list_add_item_fast(&empty, empty_tail, s);
  }
  if (empty) qb_object_delete_surfaces(r, empty);
  list_free(&empty);
  // In the object's own order.
  listitem *vertices = nullptr, *vertices_tail = nullptr;
  for (listitem *l = r->geom.vertexlist; l; l = l->next)
    if (is_doomed((Vertex *)l->data)) vertices_tail = list_add_item_fast(&vertices, vertices_tail, l->data);
  qb_object_remove_vertexlist(r, vertices);
  for (listitem *l = vertices; l; l = l->next) vertex_free((Vertex *)l->data);
  list_free(&vertices);
  qb_object_touch(r);
  return true;
}

}  // namespace

void closed_clean_up(QBObject *r) {
  const int n = qb_object_vertexlist_set_indexes(r);
  const std::vector<EdgeCount> edges = count_edges(r, n);
  if (!all_closed(edges)) return;
  // A second pass over an unchanged object would find nothing.
  if (drop_two_edge_vertices_of(r, n, edges, false)) drop_two_edge_vertices(r, false);
}

}  // namespace boolean_op

// ---------------------------------------------------------------- seams

namespace boolean_op {

namespace {

struct Corner {
  Vertex *v;
  float u, w;
};

// The polygons of r (other surfaces are left alone), each read from its
// surface until it is first changed, then as a corner vector of its own:
// a seam touches few polygons, and copying them all cost more than the
// rest of the sealing.
class Rings {
 public:
  explicit Rings(QBObject *r) {
    for (listitem *l = r->geom.surfacelist; l; l = l->next) {
      Surface *s = (Surface *)l->data;
      if (s->type == SURFACE_POLYGON) surfaces.push_back(s);
    }
    copied_.assign(surfaces.size(), 0);
  }
  size_t size() const { return surfaces.size(); }
  // The corners of polygon i, copied from its surface on first use.
  std::vector<Corner> &corners(size_t i) {
    if (!copied_[i]) {
      std::vector<Corner> &c = copies_[i];
      c.clear();
      c.reserve((size_t)surfaces[i]->numvert);
      for (listitem *k = surfaces[i]->svlist; k; k = k->next) {
        SVertex *sv = (SVertex *)k->data;
        c.push_back({sv->vertex, sv->u, sv->v});
      }
      copied_[i] = 1;
    }
    return copies_[i];
  }
  // Calls f(vertex) for each corner of polygon i in order, without copying.
  template <typename F>
  void each_vertex(size_t i, F f) const {
    if (copied_[i]) {
      for (const Corner &c : copies_.at(i)) f(c.v);
      return;
    }
    for (listitem *k = surfaces[i]->svlist; k; k = k->next) f(((SVertex *)k->data)->vertex);
  }
  std::vector<Surface *> surfaces;

 private:
  std::unordered_map<size_t, std::vector<Corner>> copies_;
  std::vector<char> copied_;
};

// The loops of a polygon that may pass through a vertex more than once.
// Joining vertices and putting vertices into edges closes up a polygon
// narrower than the joining distance: a sliver of a triangle whose corner
// lies on its own long edge takes that corner into the edge and walks
// (a, p, b, p). Each repeated vertex parts the polygon into two loops
// there; every edge use stays with one loop, so the edges stay balanced,
// and a loop of two corners (an edge walked there and back) bounds nothing
// and goes.
void loops_of(std::vector<Corner> corners, std::vector<std::vector<Corner>> &loops) {
  // Most polygons pass each vertex once (some have many corners: the cap
  // of a fine cylinder): those are kept as they are after one pass.
  std::unordered_set<const Vertex *> seen;
  seen.reserve(corners.size());
  bool repeats = false;
  for (const Corner &c : corners)
    if (!seen.insert(c.v).second) {
      repeats = true;
      break;
    }
  if (!repeats) {
    if (corners.size() >= 3) loops.push_back(std::move(corners));
    return;
  }
  for (size_t j = 1; j < corners.size(); j++)
    for (size_t i = 0; i < j; i++) {
      if (corners[i].v != corners[j].v) continue;
      std::vector<Corner> inner(corners.begin() + (long)i, corners.begin() + (long)j);
      corners.erase(corners.begin() + (long)i, corners.begin() + (long)j);
      loops_of(std::move(inner), loops);
      loops_of(std::move(corners), loops);
      return;
    }
  if (corners.size() >= 3) loops.push_back(std::move(corners));
}

// Writes the corners back to the surfaces marked changed: a polygon that
// passes through a vertex twice is parted into its loops (see loops_of),
// the first kept in its surface and each other one in a new surface of the
// same kind; a surface left without a loop of three corners is deleted.
void write_back(QBObject *r, Rings &rings, const std::vector<char> &changed) {
  listitem *doomed = nullptr;
  std::vector<std::vector<Corner>> loops;
  for (size_t i = 0; i < rings.size(); i++) {
    if (!changed[i]) continue;
    Surface *s = rings.surfaces[i];
    loops.clear();
    loops_of(rings.corners(i), loops);
    if (loops.empty()) {
      list_add_item(&doomed, s);
      continue;
    }
    listitem *old = qb_surface_remove_svlist(s);
    qb_svlist_free(&old);
    for (const Corner &c : loops[0]) surface_add_vertex(s, c.v, c.u, c.w);
    s->flags |= SURFACE_NORMAL_DIRTY;
    for (size_t k = 1; k < loops.size(); k++) {
      Surface *t = new_surface();
      surface_copy_properties(s, t);
      t->source = s->source;
      for (const Corner &c : loops[k]) surface_add_vertex(t, c.v, c.u, c.w);
      t->flags |= SURFACE_NORMAL_DIRTY;
      object_add_surface_head(r, t);
    }
  }
  if (doomed) qb_object_delete_surfaces(r, doomed);
  list_free(&doomed);
}

// The sealing's distance: a millionth of the object's size or of its
// largest coordinate, whichever is larger. The result's corners are floats,
// a float step up to 1.2e-7 of the coordinate: on a model far from the
// origin two cuts through one point round to positions a few steps apart,
// more than a millionth of a small model's size.
double seal_distance(QBObject *r) {
  bool first = true;
  float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  for (listitem *l = r->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    float p[3] = {v->x, v->y, v->z};
    for (int k = 0; k < 3; k++) {
      if (first || p[k] < lo[k]) lo[k] = p[k];
      if (first || p[k] > hi[k]) hi[k] = p[k];
    }
    first = false;
  }
  double span = 0, largest = 0;
  for (int k = 0; k < 3; k++) {
    span = std::max(span, (double)hi[k] - lo[k]);
    largest = std::max({largest, std::fabs((double)lo[k]), std::fabs((double)hi[k])});
  }
  return 1e-6 * std::max(span, largest);
}

// An edge of a polygon: the surface and the corner it starts at.
struct EdgeAt {
  size_t surface, corner;
};

// The vertex pairs (low index first) whose edge is used more often one way
// than the other, each with the way that has more (+1 from low to high, -1
// back): with `each_polygon(f)` calling f(a, b, i) for every edge from
// corner i at vertex index a to vertex index b of every polygon, n vertex
// indexes. One pass over flat arrays, bucketed by the low vertex.
struct Unbalanced {
  int low, high, way;
};
template <typename EachEdge>
std::vector<Unbalanced> unbalanced_pairs(int n, size_t polygons, EachEdge each_edge) {
  struct Use {
    int low, high, way;
  };
  std::vector<Use> uses;
  uses.reserve(polygons * 4);
  each_edge([&](int a, int b) {
    if (a != b) uses.push_back({std::min(a, b), std::max(a, b), a < b ? 1 : -1});
  });
  CountingGroups<std::pair<int, int>> by_low = group_by_key<std::pair<int, int>>(  // (high, way)
      uses.size(), (size_t)n, [&](size_t i) { return uses[i].low; },
      [&](size_t i) { return std::pair<int, int>(uses[i].high, uses[i].way); });
  const std::vector<int> &start = by_low.start;
  std::vector<std::pair<int, int>> &grouped = by_low.items;
  std::vector<Unbalanced> out;
  for (int low = 0; low < n; low++) {
    auto first = grouped.begin() + start[(size_t)low], last = grouped.begin() + start[(size_t)low + 1];
    for (auto it = first + 1; it < last; ++it)
      for (auto k = it; k > first && k->first < (k - 1)->first; --k) std::iter_swap(k, k - 1);
    for (auto it = first; it != last;) {
      int high = it->first, balance = 0;
      for (; it != last && it->first == high; ++it) balance += it->second;
      if (balance != 0) out.push_back({low, high, balance > 0 ? 1 : -1});
    }
  }
  return out;
}

// Calls f(a, b, i) for every edge of polygon s (vertex indexes, the corner
// it starts at), repeated corners skipped.
template <typename F>
void polygon_edges(const Rings &rings, size_t s, F f) {
  int first = -1, a = -1;
  size_t i = 0;
  rings.each_vertex(s, [&](Vertex *v) {
    const int b = v->index;
    if (i == 0) first = b;
    else if (a != b) f(a, b, i - 1);
    a = b;
    i++;
  });
  if (i > 0 && a != first) f(a, first, i - 1);
}

// The edges used more often one way than the other, each use of the way
// that has more (vertex index fields numbered by the caller, n of them).
std::vector<EdgeAt> unmatched_edges(const Rings &rings, int n) {
  const std::vector<Unbalanced> pairs = unbalanced_pairs(n, rings.size(), [&](auto use) {
    for (size_t s = 0; s < rings.size(); s++) polygon_edges(rings, s, [&](int a, int b, size_t) { use(a, b); });
  });
  std::vector<EdgeAt> open;
  if (pairs.empty()) return open;
  // The pairs by low vertex; a second pass picks out their uses.
  std::vector<char> flagged((size_t)n, 0);
  for (const Unbalanced &p : pairs) flagged[(size_t)p.low] = 1;
  std::unordered_map<uint64_t, int> way_of;
  for (const Unbalanced &p : pairs) way_of[(uint64_t)(uint32_t)p.low << 32 | (uint32_t)p.high] = p.way;
  for (size_t s = 0; s < rings.size(); s++)
    polygon_edges(rings, s, [&](int a, int b, size_t i) {
      const int low = std::min(a, b), high = std::max(a, b);
      if (!flagged[(size_t)low]) return;
      auto it = way_of.find((uint64_t)(uint32_t)low << 32 | (uint32_t)high);
      if (it != way_of.end() && it->second == (a < b ? 1 : -1)) open.push_back({s, i});
    });
  return open;
}

// The vertices at the ends of the edges, each once, in first-met order.
std::vector<Vertex *> ends_of(Rings &rings, const std::vector<EdgeAt> &edges) {
  std::vector<Vertex *> ends;
  std::unordered_set<Vertex *> seen;
  for (const EdgeAt &e : edges) {
    const auto &c = rings.corners(e.surface);
    for (Vertex *v : {c[e.corner].v, c[(e.corner + 1) % c.size()].v})
      if (seen.insert(v).second) ends.push_back(v);
  }
  return ends;
}

// Joins the given vertices that are closer than eps (on every axis) into the
// earliest of them in the object's vertex order; the joined ones are added
// to `joined`. True when any was joined.
bool weld(const std::vector<Vertex *> &candidates, double eps, Rings &rings,
          std::vector<char> &changed, std::vector<Vertex *> &joined) {
  std::vector<Vertex *> order = candidates;
  std::sort(order.begin(), order.end(), [](Vertex *a, Vertex *b) { return a->index < b->index; });
  std::vector<BBound> boxes(order.size());
  for (size_t i = 0; i < order.size(); i++) boxes[i].set_first(order[i]->x, order[i]->y, order[i]->z);
  const BoxTree tree(boxes);
  std::unordered_map<Vertex *, Vertex *> into;
  std::vector<int> near;
  for (size_t i = 0; i < order.size(); i++) {
    Vertex *v = order[i];
    if (into.count(v)) continue;
    BBound box;
    box.set_first(v->x - eps, v->y - eps, v->z - eps);
    box.grow(v->x + eps, v->y + eps, v->z + eps);
    near.clear();
    tree.query(box, near);
    for (int j : near) {
      Vertex *w = order[(size_t)j];
      if ((size_t)j <= i || into.count(w)) continue;
      if (std::fabs((double)w->x - v->x) < eps && std::fabs((double)w->y - v->y) < eps &&
          std::fabs((double)w->z - v->z) < eps) {
        into[w] = v;
        joined.push_back(w);
      }
    }
  }
  if (into.empty()) return false;
  // The joined vertices by index field (numbered by the caller), so that
  // most polygons are passed over without a look-up.
  int n = 0;
  for (const auto &j : into) n = std::max(n, j.first->index + 1);
  std::vector<char> is_joined((size_t)n, 0);
  for (const auto &j : into) is_joined[(size_t)j.first->index] = 1;
  for (size_t s = 0; s < rings.size(); s++) {
    bool touches = false;
    rings.each_vertex(s, [&](Vertex *v) {
      touches = touches || (v->index >= 0 && v->index < n && is_joined[(size_t)v->index] && into.count(v));
    });
    if (!touches) continue;
    std::vector<Corner> &c = rings.corners(s);
    for (Corner &k : c) {
      auto it = into.find(k.v);
      if (it != into.end()) k.v = it->second;
    }
    changed[s] = 1;
    // Corners that now repeat their neighbour go.
    std::vector<Corner> kept;
    for (const Corner &k : c)
      if (kept.empty() || kept.back().v != k.v) kept.push_back(k);
    while (kept.size() > 1 && kept.front().v == kept.back().v) kept.pop_back();
    c = std::move(kept);
  }
  return true;
}

// Puts into each unmatched edge the ends of unmatched edges that lie on it;
// true when any was put in.
bool mend_t_junctions(double eps, const std::vector<EdgeAt> &open, Rings &rings,
                      std::vector<char> &changed) {
  const std::vector<Vertex *> ends = ends_of(rings, open);
  std::vector<BBound> boxes(ends.size());
  for (size_t i = 0; i < ends.size(); i++) boxes[i].set_first(ends[i]->x, ends[i]->y, ends[i]->z);
  const BoxTree tree(boxes);
  // What each open edge takes in: by surface, the corner and the points.
  std::map<size_t, std::vector<std::pair<size_t, std::vector<std::pair<double, Vertex *>>>>> takes;
  std::vector<int> near;
  for (const EdgeAt &o : open) {
    const auto &c = rings.corners(o.surface);
    Vertex *a = c[o.corner].v, *b = c[(o.corner + 1) % c.size()].v;
    double d[3] = {(double)b->x - a->x, (double)b->y - a->y, (double)b->z - a->z};
    double len2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (len2 <= eps * eps) continue;
    double len = std::sqrt(len2);
    BBound box;
    box.set_first(a->x, a->y, a->z);
    box.grow(b->x, b->y, b->z);
    box.xmin -= eps, box.ymin -= eps, box.zmin -= eps;
    box.xmax += eps, box.ymax += eps, box.zmax += eps;
    near.clear();
    tree.query(box, near);
    std::vector<std::pair<double, Vertex *>> on;
    for (int k : near) {
      Vertex *v = ends[(size_t)k];
      if (v == a || v == b) continue;
      double p[3] = {(double)v->x - a->x, (double)v->y - a->y, (double)v->z - a->z};
      double t = (p[0] * d[0] + p[1] * d[1] + p[2] * d[2]) / len2;
      if (t * len <= eps || (1 - t) * len <= eps) continue;
      double off[3] = {p[0] - t * d[0], p[1] - t * d[1], p[2] - t * d[2]};
      if (off[0] * off[0] + off[1] * off[1] + off[2] * off[2] > eps * eps) continue;
      on.push_back({t, v});
    }
    if (on.empty()) continue;
    std::sort(on.begin(), on.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
    takes[o.surface].push_back({o.corner, std::move(on)});
  }
  if (takes.empty()) return false;
  for (auto &[s, edges] : takes) {
    const std::vector<Corner> &c = rings.corners(s);
    std::vector<Corner> grown;
    std::sort(edges.begin(), edges.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
    size_t e = 0;
    for (size_t i = 0; i < c.size(); i++) {
      grown.push_back(c[i]);
      while (e < edges.size() && edges[e].first == i) {
        const Corner &a = c[i], &b = c[(i + 1) % c.size()];
        for (const auto &[t, v] : edges[e].second)
          grown.push_back({v, (float)(a.u + t * (b.u - a.u)), (float)(a.w + t * (b.w - a.w))});
        e++;
      }
    }
    rings.corners(s) = std::move(grown);
    changed[s] = 1;
  }
  return true;
}

}  // namespace

// Whether every edge of r's polygons is used as often one way as the other
// (vertex index fields numbered by the caller, n of them), read from the
// surfaces without copying the polygons.
static bool polygons_balanced(QBObject *r, int n) {
  return unbalanced_pairs(n, (size_t)r->geom.numsurface, [&](auto use) {
           for (listitem *l = r->geom.surfacelist; l; l = l->next) {
             Surface *s = (Surface *)l->data;
             if (s->type != SURFACE_POLYGON || !s->svlist) continue;
             const int first = ((SVertex *)s->svlist->data)->vertex->index;
             int a = first;
             for (listitem *c = s->svlist->next;; c = c->next) {
               const int b = c ? ((SVertex *)c->data)->vertex->index : first;
               use(a, b);
               if (!c) break;
               a = b;
             }
           }
         }).empty();
}

void seal_seams(QBObject *r) {
  double eps = seal_distance(r);
  if (!(eps > 0)) return;
  // Closed already: nothing to join.
  const int n = qb_object_vertexlist_set_indexes(r);
  if (polygons_balanced(r, n)) return;
  Rings rings(r);
  std::vector<EdgeAt> open = unmatched_edges(rings, n);
  if (open.empty()) return;  // closed already: nothing to join
  std::vector<char> changed(rings.size(), 0);
  std::vector<Vertex *> joined;
  bool any = weld(ends_of(rings, open), eps, rings, changed, joined);
  for (int round = 0; round < 4; round++) {
    if (round > 0 || any) open = unmatched_edges(rings, n);
    if (open.empty() || !mend_t_junctions(eps, open, rings, changed)) break;
    any = true;
  }
  if (!any) return;
  write_back(r, rings, changed);
  // Vertices joined into another go.
  listitem *unused = nullptr;
  for (Vertex *v : joined) list_add_item(&unused, v);
  qb_object_remove_vertexlist(r, unused);
  for (listitem *l = unused; l; l = l->next) vertex_free((Vertex *)l->data);
  list_free(&unused);
  qb_object_touch(r);
}

}  // namespace boolean_op
