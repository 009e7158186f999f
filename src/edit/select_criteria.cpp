// Selection by a rule: by material, loops, boundary and outer vertices,
// connected surfaces and surfaces by type; the surface tests behind the
// selection by type.
#include "quib/select_criteria.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "edit/select_connected.h"
#include "model/feedback.h"
#include "model/selection/selection_walk.h"
#include "quib/edge.h"
#include "quib/object.h"
#include "quib/palette.h"
#include "quib/selection.h"
#include "quib/vertex.h"

// ---- Surface tests ----

int qb_surface_is_line(Surface *s) { return s->type == SURFACE_LINE; }
int qb_surface_is_closedline(Surface *s) { return s->type == SURFACE_CLOSED_LINE; }
int qb_surface_is_polygon(Surface *s) { return s->type == SURFACE_POLYGON; }
int qb_surface_is_poly_triangle(Surface *s) { return qb_surface_is_polygon(s) && s->numvert == 3; }
int qb_surface_is_poly_quad(Surface *s) { return qb_surface_is_polygon(s) && s->numvert == 4; }
int qb_surface_poly_has_more_than_four_vertices(Surface *s) { return qb_surface_is_polygon(s) && s->numvert >= 5; }
int qb_surface_is_invalid_poly(Surface *s) { return qb_surface_is_polygon(s) && s->numvert <= 2; }

int qb_surface_is_nonplanar(Surface *s) {
  if (!qb_surface_is_polygon(s) || s->numvert < 3) return 0;
  const Vertex *p = surface_get_vertex(s, 0), *q = surface_get_vertex(s, 1), *r = surface_get_vertex(s, 2);
  double ax = q->x - p->x, ay = q->y - p->y, az = q->z - p->z;
  double bx = r->x - p->x, by = r->y - p->y, bz = r->z - p->z;
  double nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
  double length = std::sqrt(nx * nx + ny * ny + nz * nz);
  if (length == 0.0) return 1;
  nx /= length, ny /= length, nz /= length;
  double d = nx * p->x + ny * p->y + nz * p->z;
  for (listitem *c = s->svlist; c; c = c->next) {
    const Vertex *v = static_cast<SVertex *>(c->data)->vertex;
    if (std::fabs(nx * v->x + ny * v->y + nz * v->z - d) > 1e-5) return 1;
  }
  return 0;
}

int qb_surface_is_planar(Surface *s) { return !qb_surface_is_nonplanar(s); }

namespace {

// Edges are identified by their unordered vertex pair.
struct PairHash {
  size_t operator()(const std::pair<Vertex *, Vertex *> &p) const {
    return std::hash<void *>()(p.first) * 31u ^ std::hash<void *>()(p.second);
  }
};
using PairKey = std::pair<Vertex *, Vertex *>;
PairKey key_of(Vertex *a, Vertex *b) { return a < b ? PairKey(a, b) : PairKey(b, a); }

// Every edge of some objects, with the lookups the loops need; the edges are
// freed with the set.
class ObjectEdges {
 public:
  explicit ObjectEdges(const std::vector<QBObject *> &objects) {
    for (QBObject *o : objects) {
      listitem *edges = qb_object_get_edges(o);
      lists.push_back(edges);
      for (listitem *l = edges; l; l = l->next) {
        QBEdge_t *e = static_cast<QBEdge_t *>(l->data);
        by_pair.emplace(key_of(e->v1, e->v2), e);
        at_vertex[e->v1].push_back(e);
        at_vertex[e->v2].push_back(e);
      }
    }
  }
  // The corners linked to the edges are unlinked with them.
  ~ObjectEdges() {
    for (listitem *&edges : lists) qb_edgelist_free(&edges);
  }
  ObjectEdges(const ObjectEdges &) = delete;
  ObjectEdges &operator=(const ObjectEdges &) = delete;

  QBEdge_t *find(Vertex *a, Vertex *b) const {
    auto it = by_pair.find(key_of(a, b));
    return it == by_pair.end() ? nullptr : it->second;
  }
  // The edges other than `edge` at the vertex, in the objects' edge order.
  std::vector<QBEdge_t *> others_at(QBEdge_t *edge, Vertex *v) const {
    std::vector<QBEdge_t *> out;
    auto it = at_vertex.find(v);
    if (it == at_vertex.end()) return out;
    for (QBEdge_t *e : it->second)
      if (e != edge) out.push_back(e);
    return out;
  }

 private:
  std::vector<listitem *> lists;  // one per object
  std::unordered_map<PairKey, QBEdge_t *, PairHash> by_pair;
  std::unordered_map<Vertex *, std::vector<QBEdge_t *>> at_vertex;
};

// The distinct owners of the items, in first-seen order.
template <typename Item>
std::vector<QBObject *> owners_of(listitem *items) {
  std::vector<QBObject *> out;
  std::unordered_set<QBObject *> seen;
  for (listitem *l = items; l; l = l->next) {
    QBObject *o = static_cast<Item *>(l->data)->owner;
    if (o && seen.insert(o).second) out.push_back(o);
  }
  return out;
}

// Room kept from one walk to the next: a walk over a big object would
// otherwise fault in fresh pages for each of its arrays every time.
struct EdgeEntry {
  int upper, surface, corner;
};
struct ConnectedRoom {
  std::vector<Surface *> surfaces;
  std::vector<int> first_corner, corner_vertex, bucket, across, order;
  std::vector<char> open, reached;
  std::vector<EdgeEntry> entries;
  std::vector<Vertex *> numbered;
  std::vector<void *> out;
  std::vector<Point3> positions;  // of each vertex number

  size_t bytes() const {
    return surfaces.capacity() * sizeof(Surface *) +
           (first_corner.capacity() + corner_vertex.capacity() + bucket.capacity() + across.capacity() +
            order.capacity()) *
               sizeof(int) +
           open.capacity() + reached.capacity() + entries.capacity() * sizeof(EdgeEntry) +
           numbered.capacity() * sizeof(Vertex *) + out.capacity() * sizeof(void *) +
           positions.capacity() * sizeof(Point3);
  }
};
ConnectedRoom connected_room;

// The room is kept for walks of about its size; before a walk over far
// fewer surfaces than it was made for, it is given back.
constexpr size_t kRoomKeptUnder = 1 << 14;  // surfaces: small room is always kept
constexpr size_t kRoomShrinkFactor = 8;

// At least n items, their values left as they were (new ones zero).
template <typename T>
T *room_for(std::vector<T> &v, size_t n) {
  if (v.size() < n) v.resize(std::max(n, v.size() + v.size() / 2));
  return v.data();
}

// The surfaces reached from the seeds across shared edges (the same
// unordered vertex pair as successive corners, within one object). With
// `walk_order`, breadth first: the seeds in order, then for each surface
// reached its corners in order and, at each corner's edge, the surfaces
// with that edge in the objects' surface order. Without it, the same
// surfaces in the objects' surface order (seeds outside every object
// last). The last corner of an open line starts no edge.
//
// Everything lives in flat arrays, kept from call to call: the corners'
// vertex numbers, the edges grouped by their lower vertex (a counting sort)
// and, inside a group, by the upper one. For the walk, each corner then holds
// what it needs at its edge: the one other surface of an edge shared by two
// corners, nothing for an edge of one corner, or the run of a wider edge (a
// surface met again is already reached, so the walk may skip its own surface
// and edges seen before). Without walk order, the surfaces of each edge are
// joined into sets instead, read in memory order.
//
// Without walk order, when `box` is given and every corner has a vertex,
// box[0] and box[1] become the maximum and minimum of the result's corners
// in the world, grown as the selection's box is measured (*box_made says so),
// from positions copied as the vertices are numbered.
// The result is valid until the next call.
const std::vector<void *> &connected_surfaces(listitem *seeds, const std::vector<QBObject *> &owners, bool walk_order,
                                              Point3 *box = nullptr, bool *box_made = nullptr) {
  ConnectedRoom &room = connected_room;
  size_t expected = 1;
  for (QBObject *o : owners) expected += (size_t)std::max(o->geom.numsurface, 0);
  if (room.surfaces.size() > kRoomKeptUnder && room.surfaces.size() > kRoomShrinkFactor * expected)
    select_connected_release();
  Surface **surfaces = room_for(room.surfaces, expected);
  int *first_corner = room_for(room.first_corner, expected + 1);
  char *open = room_for(room.open, expected);
  int *corner_vertex = room_for(room.corner_vertex, 4 * expected);
  int *bucket = room_for(room.bucket, 1);
  Point3 *positions = room_for(room.positions, 1);
  size_t corner_capacity = room.corner_vertex.size(), bucket_capacity = room.bucket.size();
  bool every_corner_has_vertex = true;
  std::vector<std::pair<QBObject *, std::pair<size_t, size_t>>> ranges;  // each owner's surfaces

  // The seeds carry the scratch mark while the surfaces are numbered.
  std::vector<std::pair<Surface *, int>> seed_at;
  for (listitem *l = seeds; l; l = l->next) static_cast<Surface *>(l->data)->flags |= SURFACE_MARKED;

  size_t surface_count = 0, corner_count = 0;
  first_corner[0] = 0;
  std::vector<Vertex *> &numbered = room.numbered;
  numbered.clear();
  int vertex_count = 0;
  for (QBObject *o : owners) {
    const size_t object_first = surface_count;
    // Vertices are numbered per object (through their idle scratch slot), so
    // an edge never joins two objects. Each edge is counted in the bucket
    // of its lower vertex as its surface is read.
    for (listitem *l = o->geom.surfacelist; l; l = l->next) {
      Surface *s = static_cast<Surface *>(l->data);
      if (surface_count + 1 >= room.surfaces.size()) {
        surfaces = room_for(room.surfaces, surface_count + 2);
        first_corner = room_for(room.first_corner, surface_count + 3);
        open = room_for(room.open, surface_count + 2);
      }
      if (s->flags & SURFACE_MARKED) {
        s->flags &= ~SURFACE_MARKED;
        seed_at.emplace_back(s, (int)surface_count);
      }
      surfaces[surface_count] = s;
      const bool line = (s->type & SURFACE_FILE_TYPE_MASK) == SURFACE_LINE;
      open[surface_count] = line;
      const size_t first = corner_count;
      for (listitem *c = s->svlist; c; c = c->next) {
        Vertex *v = static_cast<SVertex *>(c->data)->vertex;
        int number;
        if (v && v->scratch) {
          number = (int)(intptr_t)v->scratch - 1;
        } else {
          number = vertex_count++;  // a corner without a vertex meets no other
          if ((size_t)vertex_count >= bucket_capacity) {  // one more for the end
            bucket = room_for(room.bucket, (size_t)vertex_count + 1);
            positions = room_for(room.positions, room.bucket.size());
            bucket_capacity = std::min(room.bucket.size(), room.positions.size());
          }
          bucket[number] = 0;
          if (v) {
            v->scratch = (void *)(intptr_t)(number + 1);
            numbered.push_back(v);
            positions[number] = {v->x, v->y, v->z};
          } else {
            every_corner_has_vertex = false;
          }
        }
        if (corner_count == corner_capacity) {
          corner_vertex = room_for(room.corner_vertex, corner_count + 1);
          corner_capacity = room.corner_vertex.size();
        }
        corner_vertex[corner_count++] = number;
      }
      const size_t end = corner_count - (line && corner_count > first ? 1 : 0);
      for (size_t c = first; c < end; c++) {
        const int a = corner_vertex[c], b = corner_vertex[c + 1 < corner_count ? c + 1 : first];
        bucket[a < b ? a : b]++;
      }
      first_corner[++surface_count] = (int)corner_count;
    }
    for (Vertex *v : numbered) v->scratch = nullptr;
    numbered.clear();
    ranges.push_back({o, {object_first, surface_count}});
  }
  for (int v = 1; v < vertex_count; v++) bucket[v] += bucket[v - 1];
  const int edge_count = vertex_count ? bucket[vertex_count - 1] : 0;
  bucket[vertex_count] = edge_count;

  // Edges bucketed by lower vertex, each bucket in corner order: filled from
  // the last corner back, so that bucket[v] ends at the start of v's bucket,
  // [bucket[v], bucket[v + 1]). The corner at the end of an open line starts
  // no edge and meets nothing.
  constexpr int kNone = -1;
  EdgeEntry *entries = room_for(room.entries, (size_t)edge_count + 1);
  int *across = walk_order ? room_for(room.across, corner_count + 1) : nullptr;
  for (size_t s = surface_count; s-- > 0;) {
    const int first = first_corner[s], last = first_corner[s + 1];
    int c = last - 1;
    if (open[s] && c >= first) {
      if (across) across[c] = kNone;
      c--;
    }
    for (; c >= first; c--) {
      const int a = corner_vertex[(size_t)c], b = corner_vertex[(size_t)(c + 1 < last ? c + 1 : first)];
      entries[(size_t)--bucket[a < b ? a : b]] = {a < b ? b : a, (int)s, c};
    }
  }
  // Runs of one upper vertex inside a bucket are the edges. In walk order a
  // corner's entry says what its edge leads to: the other surface (>= 0),
  // none (-1), or -2 - k for wide run k. Otherwise the surfaces of an edge
  // are joined into one set (each set's root is its lowest number, so every
  // surface's parent comes before it).
  std::vector<std::pair<int, int>> wide;  // [begin, end) in entries
  int *parent = nullptr;
  if (!walk_order) {
    parent = room_for(room.order, surface_count + 1);
    for (size_t s = 0; s < surface_count; s++) parent[s] = (int)s;
  }
  auto root = [&](int x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  };
  auto join = [&](int x, int y) {
    x = root(x), y = root(y);
    if (x < y) parent[y] = x;
    else if (y < x) parent[x] = y;
  };
  auto by_upper = [](const EdgeEntry &x, const EdgeEntry &y) { return x.upper < y.upper; };
  for (int v = 0; v < vertex_count; v++) {
    EdgeEntry *b = entries + bucket[v], *e = entries + bucket[v + 1];
    if (e - b > 16) {
      std::stable_sort(b, e, by_upper);
    } else {
      for (EdgeEntry *x = b + 1; x < e; ++x)  // insertion sort: stable, no buffer
        for (EdgeEntry *y = x; y > b && by_upper(*y, y[-1]); --y) std::swap(*y, y[-1]);
    }
    for (EdgeEntry *x = b; x != e;) {
      EdgeEntry *y = x + 1;
      while (y != e && y->upper == x->upper) ++y;
      if (!walk_order) {
        for (EdgeEntry *z = x + 1; z != y; ++z) join(x->surface, z->surface);
      } else if (y - x == 1) {
        across[x->corner] = kNone;
      } else if (y - x == 2) {
        across[x[0].corner] = x[1].surface;
        across[x[1].corner] = x[0].surface;
      } else {
        for (EdgeEntry *z = x; z != y; ++z) across[z->corner] = -2 - (int)wide.size();
        wide.emplace_back((int)(x - entries), (int)(y - entries));
      }
      x = y;
    }
  }

  // Each seed's surface number. A seed outside every object is selected but
  // leads nowhere: it is numbered after the objects' surfaces, without
  // corners. (In the seeds' order.)
  std::sort(seed_at.begin(), seed_at.end());
  std::vector<int> seed_numbers;
  size_t total = surface_count;
  for (listitem *l = seeds; l; l = l->next) {
    Surface *seed = static_cast<Surface *>(l->data);
    auto it = std::lower_bound(seed_at.begin(), seed_at.end(), std::make_pair(seed, -1));
    if (it != seed_at.end() && it->first == seed) {
      seed_numbers.push_back(it->second);
      continue;
    }
    seed->flags &= ~SURFACE_MARKED;
    size_t k = surface_count;
    while (k < total && surfaces[k] != seed) k++;
    if (k == total) {
      surfaces = room_for(room.surfaces, total + 1);
      first_corner = room_for(room.first_corner, total + 2);
      surfaces[total++] = seed;
      first_corner[total] = (int)corner_count;
    }
    seed_numbers.push_back((int)k);
  }

  char *reached = room_for(room.reached, total);
  std::fill(reached, reached + total, 0);
  std::vector<void *> &out = room.out;
  out.clear();
  if (!walk_order) {
    // The sets holding a seed, in the objects' surface order, then the
    // seeds outside every object.
    for (int s : seed_numbers) reached[s < (int)surface_count ? root(s) : s] = 1;
    for (size_t s = 0; s < surface_count; s++) {
      parent[s] = parent[parent[s]];
      if (reached[parent[s]]) out.push_back(surfaces[s]);
    }
    for (size_t s = surface_count; s < total; s++) out.push_back(surfaces[s]);
    if (box && box_made) {
      // The objects in the world's order, each surface of the result in its
      // object's order, its corners in order.
      *box_made = every_corner_has_vertex;
      surface_box_start(&box[0], &box[1]);
      std::unordered_map<QBObject *, std::pair<size_t, size_t>> range_of(ranges.begin(), ranges.end());
      walk_tree(qb_get_world(), [&](QBObject *o) {
        auto it = range_of.find(o);
        if (it == range_of.end() || !*box_made) return;
        for (size_t s = it->second.first; s < it->second.second; s++) {
          if (!reached[parent[s]]) continue;
          for (int c = first_corner[s]; c < first_corner[s + 1]; c++) {
            const Point3 &p = positions[corner_vertex[c]];
            surface_box_grow(&box[0], &box[1], p.x, p.y, p.z);
          }
        }
      });
    }
    return out;
  }
  std::vector<char> wide_done(wide.size(), 0);
  int *order = room_for(room.order, total);
  size_t reached_count = 0;
  auto visit = [&](int s) {
    if (reached[s]) return;
    reached[s] = 1;
    order[reached_count++] = s;
  };
  for (int s : seed_numbers) visit(s);
  for (size_t i = 0; i < reached_count; i++) {
    const int s = order[i];
    for (int c = first_corner[s]; c < first_corner[s + 1]; c++) {
      const int to = across[c];
      if (to >= 0) {
        visit(to);
      } else if (to != kNone) {
        const size_t k = (size_t)(-2 - to);
        if (wide_done[k]) continue;
        wide_done[k] = 1;
        for (int j = wide[k].first; j < wide[k].second; j++) visit(entries[j].surface);
      }
    }
  }
  out.reserve(reached_count);
  for (size_t i = 0; i < reached_count; i++) out.push_back(surfaces[order[i]]);
  return out;
}

bool edge_has_surface(const QBEdge_t *e, const Surface *s) {
  for (listitem *l = e->surfaces; l; l = l->next)
    if (l->data == s) return true;
  return false;
}

bool shares_surface(const QBEdge_t *a, const QBEdge_t *b) {
  for (listitem *l = a->surfaces; l; l = l->next)
    if (edge_has_surface(b, static_cast<Surface *>(l->data))) return true;
  return false;
}

// A loop of edges that grows while it is walked; each edge once.
struct EdgeLoop {
  std::vector<QBEdge_t *> edges;
  std::unordered_set<QBEdge_t *> in;
  bool add(QBEdge_t *e) {
    if (!in.insert(e).second) return false;
    edges.push_back(e);
    return true;
  }
};

void finish_selection_change(void) {
  model_feedback.redraw_all();
  model_feedback.status();
}

// Vertex mode: the loop of edges running on from the selected edges across
// vertices of four edges (or along a border).
void select_edge_loop(void) {
  add_undoable_change_selection("select edge loop");
  listitem *selected = qb_selection_get_vertices();
  ObjectEdges edges(owners_of<Vertex>(selected));
  list_free(&selected);

  EdgeLoop loop;
  int n = 0;
  listitem *seeds = qb_selection_get_edges(0);
  for (listitem *l = seeds; l; l = l->next) {
    QBEdge_t *s = static_cast<QBEdge_t *>(l->data);
    QBEdge_t *e = edges.find(s->v1, s->v2);
    if (e && loop.add(e)) n++;
  }
  qb_edgelist_free(&seeds);

  std::vector<void *> vertices;
  for (size_t i = 0; i < loop.edges.size(); i++) {
    QBEdge_t *e = loop.edges[i];
    if (e->num_surfaces > 2) continue;
    for (Vertex *v : {e->v1, e->v2}) {
      vertices.push_back(v);
      std::vector<QBEdge_t *> others = edges.others_at(e, v);
      if (others.empty() || (e->num_surfaces == 2 && others.size() != 3)) continue;
      for (QBEdge_t *o : others) {
        bool next = e->num_surfaces == 2 ? o->num_surfaces == 2 && !shares_surface(o, e) : o->num_surfaces == 1;
        if (!next) continue;
        if (loop.add(o)) n++;
        break;
      }
    }
  }
  listitem *list = list_from_array(vertices);
  qb_selection_select_vertexlist(list);
  list_free(&list);
  model_message("select loop: vertices selected: %d", (int)vertices.size());
  selection_changed("selloop");
  finish_selection_change();
  model_message("selected %d edges", n);
}

// The edge of the quad opposite the edge: its first edge, other than the
// edge, that shares no vertex with it.
QBEdge_t *opposite_edge(const ObjectEdges &edges, Surface *quad, const QBEdge_t *e) {
  for (int i = 0; i < quad->numvert; i++) {
    Vertex *a = surface_get_vertex(quad, i), *b = surface_get_vertex(quad, (i + 1) % quad->numvert);
    if (a == e->v1 || a == e->v2 || b == e->v1 || b == e->v2) continue;
    return edges.find(a, b);
  }
  return nullptr;
}

bool is_selected_quad(const Surface *s) {
  return surface_is_selected(s) && s->type == SURFACE_POLYGON && s->numvert == 4;
}

// Surface mode: the ring of quads running on across opposite edges from an
// edge between two selected quads.
void select_surface_loop(void) {
  add_undoable_change_selection("select surface loop");
  listitem *selected = qb_selection_get_surfaces();
  ObjectEdges edges(owners_of<Surface>(selected));
  list_free(&selected);

  EdgeLoop loop;
  listitem *seeds = qb_selection_get_edges(0);
  for (listitem *l = seeds; l; l = l->next) {
    QBEdge_t *s = static_cast<QBEdge_t *>(l->data);
    QBEdge_t *e = edges.find(s->v1, s->v2);
    if (!e) continue;
    int quads = 0;
    for (listitem *k = e->surfaces; k; k = k->next) quads += is_selected_quad(static_cast<Surface *>(k->data));
    if (quads == 2) loop.add(e);
  }
  qb_edgelist_free(&seeds);

  std::vector<void *> surfaces;
  for (size_t i = 0; i < loop.edges.size(); i++) {
    QBEdge_t *e = loop.edges[i];
    if (e->num_surfaces != 2) continue;
    for (listitem *k = e->surfaces; k; k = k->next) {
      Surface *s = static_cast<Surface *>(k->data);
      if (s->numvert != 4) continue;
      surfaces.push_back(s);
      if (QBEdge_t *o = opposite_edge(edges, s, e)) loop.add(o);
    }
  }
  listitem *list = list_from_array(surfaces);
  qb_selection_select_surfacelist(list);
  list_free(&list);
  model_message("select loop: surfaces selected: %d", (int)surfaces.size());
  selection_changed("selloop");
  finish_selection_change();
}

// The ends of the edges that border one surface, each once, selected alone
// in vertex mode.
void select_ends_of_single_edges(listitem *edges) {
  std::vector<void *> ends;
  std::unordered_set<Vertex *> seen;
  for (listitem *l = edges; l; l = l->next) {
    QBEdge_t *e = static_cast<QBEdge_t *>(l->data);
    if (e->num_surfaces != 1) continue;
    for (Vertex *v : {e->v1, e->v2})
      if (seen.insert(v).second) ends.push_back(v);
  }
  if (qb_get_select_mode() != SELECT_MODE_VERTEX) add_undoable_change_select_mode(SELECT_MODE_VERTEX, "set Vertex select mode");
  add_undoable_change_selection("select outer vertices");
  clear_selection();
  listitem *list = list_from_array(ends);
  qb_selection_select_vertexlist(list);
  list_free(&list);
  model_feedback.redraw_all();
}

// Calls f(object) for the object, when visible and unlocked, and for each
// descendant reached through such objects.
template <typename F>
void each_pickable(QBObject *object, F &&f) {
  if (!object || !object_is_pickable(object)) return;
  f(object);
  for (listitem *k = object->children; k; k = k->next) each_pickable(static_cast<QBObject *>(k->data), f);
}

}  // namespace

void select_connected_release(void) { connected_room = ConnectedRoom(); }

size_t select_connected_kept_bytes(void) { return connected_room.bytes(); }

// ---- Surfaces by material ----

void collect_surfaces_with_material(QBObject *object, int index, listitem **list) {
  each_pickable(object, [&](QBObject *o) {
    for (listitem *l = o->geom.surfacelist; l; l = l->next)
      if (static_cast<Surface *>(l->data)->col == index) list_add_item_head(list, l->data);
  });
}

listitem *qb_get_surfaces_by_material(QBMaterial *material) {
  int index = qb_material_to_palette_index(material);
  if (index < 0) {
    debugf("qb_get_surfaces_by_material: the material is not in the palette\n");
    return nullptr;
  }
  listitem *surfaces = nullptr;
  collect_surfaces_with_material(qb_get_world(), index, &surfaces);
  return surfaces;
}

UndoableSelectSurfacesByMaterial::UndoableSelectSurfacesByMaterial(int m) : material(m) {}
UndoableSelectSurfacesByMaterial::~UndoableSelectSurfacesByMaterial() {}

void UndoableSelectSurfacesByMaterial::execute() {
  listitem *surfaces = nullptr;
  collect_surfaces_with_material(qb_get_world(), material, &surfaces);
  if (!surfaces) {
    model_message("No surfaces with material #%d", material);
    abort();
    return;
  }
  UndoableSelection::execute();
  clear_selection();
  qb_selection_select_by_surfaces(surfaces);
  model_message("%d surfaces with material #%d", list_count(surfaces), material);
  list_free(&surfaces);
  finish_selection_change();
}

// ---- Commands ----

void select_surfaces_by_material(int material) {
  if (material < 0 || material > 65535) {
    model_message("select by material: %d is not a material number (0 to 65535)", material);
    return;
  }
  add_undoable("select by material", new UndoableSelectSurfacesByMaterial(material));
}

void command_select_loop(void) {
  if (nothing_is_selected()) {
    model_message("selloop : nothing selected");
    return;
  }
  switch (qb_get_select_mode()) {
    case SELECT_MODE_SURFACE: select_surface_loop(); break;
    case SELECT_MODE_VERTEX: select_edge_loop(); break;
    default: model_dialog("selloop : must be in surface or vertex mode"); break;
  }
}

void command_select_boundary_vertices(void) {
  listitem *edges = qb_selection_get_edges(0);
  select_ends_of_single_edges(edges);
  qb_edgelist_free(&edges);
}

void command_select_outer_vertices(void) {
  listitem *edges = qb_selection_get_edges_external();
  select_ends_of_single_edges(edges);
  qb_edgelist_free(&edges);
}

void command_surfaces_select_connected(void) {
  if (nothing_is_selected()) {
    model_dialog("selconnected : Nothing selected");
    return;
  }
  int mode = qb_get_select_mode();
  if (mode != SELECT_MODE_SURFACE && mode != SELECT_MODE_VERTEX) {
    model_dialog("selconnected : Must be in Surface or Vertex mode");
    return;
  }
  listitem *whole = find_selected_whole_surfaces();
  if (!whole) {
    model_dialog("selconn : no whole surfaces selected");
    return;
  }
  // The order matters in vertex mode only (the vertices' selection order).
  // In surface mode every selected surface is a seed, so the result is the
  // whole selection afterwards and its box comes with it.
  Point3 box[2];
  bool box_made = false;
  const std::vector<void *> &items =
      connected_surfaces(whole, owners_of<Surface>(whole), mode == SELECT_MODE_VERTEX, box, &box_made);
  list_free(&whole);
  model_message("Selected %d surfaces", (int)items.size());
  add_undoable_change_selection("select connected surfaces");
  if (box_made)
    qb_selection_select_surface_array(items.data(), items.size(), &box[0], &box[1]);
  else
    qb_selection_select_surface_array(items.data(), items.size());
  finish_selection_change();
}

namespace {

struct TypeTest {
  const char *word;
  int (*test)(Surface *);
};

const TypeTest type_tests[] = {
    {"line", qb_surface_is_line},
    {"closedline", qb_surface_is_closedline},
    {"polygon", qb_surface_is_polygon},
    {"nonplanar", qb_surface_is_nonplanar},
    {"planar", qb_surface_is_planar},
    {"triangle", qb_surface_is_poly_triangle},
    {"quad", qb_surface_is_poly_quad},
    {"morethan4vertices", qb_surface_poly_has_more_than_four_vertices},
    {"invalidpoly", qb_surface_is_invalid_poly},
    {"badtriangulation", qb_surface_triangulation_failed},
    {"degenerateuvs", qb_surface_contains_degenerate_uvs},
};

}  // namespace

void surfaces_select_by_type(int argc, char **argv) {
  if (argc != 2) {
    std::printf("no parameter for select_surface_by_type\n");
    return;
  }
  const TypeTest *test = nullptr;
  for (const TypeTest &t : type_tests)
    if (std::strcmp(t.word, argv[1]) == 0) test = &t;
  if (!test) {
    std::printf("unknown parameter for select_surface_by_type (%s)\n", argv[1]);
    return;
  }
  std::vector<void *> found;
  each_pickable(qb_get_world(), [&](QBObject *o) {
    for (listitem *l = o->geom.surfacelist; l; l = l->next)
      if (test->test(static_cast<Surface *>(l->data))) found.push_back(l->data);
  });
  // Also when nothing matches the selection is cleared: as a step, so that
  // undo brings it back.
  add_undoable_change_selection("select surfaces");
  clear_selection();
  if (found.empty()) {
    model_message("None found");
  } else {
    listitem *list = list_from_array_reversed(found);
    qb_selection_select_by_surfaces(list);
    list_free(&list);
    model_message("Selected surfaces: %d", (int)found.size());
  }
  finish_selection_change();
}

void selected_exp(void) { std::printf("experimental!\n"); }
