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
      for (listitem *l = edges; l; l = l->next) {
        QBEdge_t *e = static_cast<QBEdge_t *>(l->data);
        all.push_back(e);
        by_pair.emplace(key_of(e->v1, e->v2), e);
        at_vertex[e->v1].push_back(e);
        at_vertex[e->v2].push_back(e);
      }
      list_free(&edges);
    }
  }
  ~ObjectEdges() {
    for (QBEdge_t *e : all) qb_edge_free(e);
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
  std::vector<QBEdge_t *> all;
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

// The surfaces reached from the seeds across shared edges (the same
// unordered vertex pair as successive corners, within one object), breadth
// first: the seeds in order, then for each surface reached its corners in
// order and, at each corner's edge, the surfaces with that edge in the
// objects' surface order. The last corner of an open line starts no edge.
//
// Everything lives in flat arrays: the corners' vertex numbers, the edges
// grouped by their lower vertex (a counting sort) and, inside a group, by the
// upper one. Each corner then holds what the walk needs at its edge: the
// one other surface of an edge shared by two corners, nothing for an edge of
// one corner, or the run of a wider edge. A surface met again is already
// reached, so the walk may skip its own surface and edges seen before.
std::vector<void *> connected_surfaces(listitem *seeds, const std::vector<QBObject *> &owners) {
  size_t expected = 0;
  for (QBObject *o : owners) expected += (size_t)std::max(o->geom.numsurface, 0);
  std::vector<Surface *> surfaces;   // every surface of the owners, in order
  std::vector<int> first_corner;     // corners of surface i: [first_corner[i], first_corner[i + 1])
  std::vector<int> corner_vertex;    // vertex number of each corner
  std::vector<char> open;            // the surface is an open line (its last corner starts no edge)
  surfaces.reserve(expected);
  first_corner.reserve(expected + 1);
  open.reserve(expected);
  corner_vertex.reserve(4 * expected);
  first_corner.push_back(0);
  std::vector<Vertex *> numbered;
  int vertex_count = 0;
  for (QBObject *o : owners) {
    // Vertices are numbered per object (through their idle scratch slot), so
    // an edge never joins two objects.
    for (listitem *l = o->geom.surfacelist; l; l = l->next) {
      Surface *s = static_cast<Surface *>(l->data);
      surfaces.push_back(s);
      open.push_back((s->type & SURFACE_FILE_TYPE_MASK) == SURFACE_LINE);
      for (listitem *c = s->svlist; c; c = c->next) {
        Vertex *v = static_cast<SVertex *>(c->data)->vertex;
        int number;
        if (!v) {
          number = vertex_count++;  // a corner without a vertex meets no other
        } else if (v->scratch) {
          number = (int)(intptr_t)v->scratch - 1;
        } else {
          number = vertex_count++;
          v->scratch = (void *)(intptr_t)(number + 1);
          numbered.push_back(v);
        }
        corner_vertex.push_back(number);
      }
      first_corner.push_back((int)corner_vertex.size());
    }
    for (Vertex *v : numbered) v->scratch = nullptr;
    numbered.clear();
  }
  size_t surface_count = surfaces.size(), corner_count = corner_vertex.size();

  // Edges bucketed by lower vertex, each bucket in corner order.
  struct EdgeEntry {
    int upper, surface, corner;
  };
  std::vector<int> bucket((size_t)vertex_count + 1, 0);
  auto for_each_edge = [&](auto &&f) {
    for (size_t s = 0; s < surface_count; s++) {
      const int first = first_corner[s], end = first_corner[s + 1] - (open[s] ? 1 : 0);
      for (int c = first; c < end; c++) {
        const int a = corner_vertex[(size_t)c], b = corner_vertex[(size_t)(c + 1 < first_corner[s + 1] ? c + 1 : first)];
        f(a < b ? a : b, a < b ? b : a, (int)s, c);
      }
    }
  };
  for_each_edge([&](int lower, int, int, int) { bucket[(size_t)lower + 1]++; });
  for (size_t i = 1; i < bucket.size(); i++) bucket[i] += bucket[i - 1];
  // Every entry is written by the fill below: no zeroing first.
  std::unique_ptr<EdgeEntry[]> entries(new EdgeEntry[(size_t)bucket.back()]);
  {
    std::vector<int> fill(bucket.begin(), bucket.end() - 1);
    for_each_edge([&](int lower, int upper, int s, int c) { entries[(size_t)fill[(size_t)lower]++] = {upper, s, c}; });
  }
  // Runs of one upper vertex inside a bucket are the edges. A corner's
  // entry: the other surface (>= 0), none (-1), or -2 - k for wide run k.
  constexpr int kNone = -1;
  std::vector<int> across(corner_count, kNone);
  std::vector<std::pair<int, int>> wide;  // [begin, end) in entries
  auto by_upper = [](const EdgeEntry &x, const EdgeEntry &y) { return x.upper < y.upper; };
  for (int v = 0; v < vertex_count; v++) {
    EdgeEntry *b = entries.get() + bucket[(size_t)v], *e = entries.get() + bucket[(size_t)v + 1];
    if (e - b > 16) {
      std::stable_sort(b, e, by_upper);
    } else {
      for (EdgeEntry *x = b + 1; x < e; ++x)  // insertion sort: stable, no buffer
        for (EdgeEntry *y = x; y > b && by_upper(*y, y[-1]); --y) std::swap(*y, y[-1]);
    }
    for (EdgeEntry *x = b; x != e;) {
      EdgeEntry *y = x + 1;
      while (y != e && y->upper == x->upper) ++y;
      if (y - x == 2) {
        across[(size_t)x[0].corner] = x[1].surface;
        across[(size_t)x[1].corner] = x[0].surface;
      } else if (y - x > 2) {
        for (EdgeEntry *z = x; z != y; ++z) across[(size_t)z->corner] = -2 - (int)wide.size();
        wide.emplace_back((int)(x - entries.get()), (int)(y - entries.get()));
      }
      x = y;
    }
  }

  std::unordered_map<Surface *, int> seed_index;
  for (listitem *l = seeds; l; l = l->next) seed_index.emplace(static_cast<Surface *>(l->data), -1);
  for (size_t s = 0; s < surface_count; s++) {
    auto it = seed_index.find(surfaces[s]);
    if (it != seed_index.end() && it->second < 0) it->second = (int)s;
  }
  // A seed outside every object is selected but leads nowhere.
  // (In the seeds' order, not the table's, which follows the addresses.)
  for (listitem *l = seeds; l; l = l->next) {
    Surface *seed = static_cast<Surface *>(l->data);
    int &index = seed_index[seed];
    if (index < 0) {
      index = (int)surfaces.size();
      surfaces.push_back(seed);
      first_corner.push_back(first_corner.back());
    }
  }
  surface_count = surfaces.size();
  std::vector<char> reached(surface_count, 0), wide_done(wide.size(), 0);
  std::vector<int> order;
  order.reserve(surface_count);
  auto visit = [&](int s) {
    if (reached[(size_t)s]) return;
    reached[(size_t)s] = 1;
    order.push_back(s);
  };
  for (listitem *l = seeds; l; l = l->next) {
    int s = seed_index[static_cast<Surface *>(l->data)];
    if (s >= 0) visit(s);
  }
  for (size_t i = 0; i < order.size(); i++) {
    size_t s = (size_t)order[i];
    for (int c = first_corner[s]; c < first_corner[s + 1]; c++) {
      const int to = across[(size_t)c];
      if (to >= 0) {
        visit(to);
      } else if (to != kNone) {
        const size_t k = (size_t)(-2 - to);
        if (wide_done[k]) continue;
        wide_done[k] = 1;
        for (int j = wide[k].first; j < wide[k].second; j++) visit(entries[(size_t)j].surface);
      }
    }
  }
  std::vector<void *> out;
  out.reserve(order.size());
  for (int s : order) out.push_back(surfaces[(size_t)s]);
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
  std::vector<void *> items = connected_surfaces(whole, owners_of<Surface>(whole));
  list_free(&whole);
  model_message("Selected %d surfaces", (int)items.size());
  add_undoable_change_selection("select connected surfaces");
  listitem *list = list_from_array(items);
  qb_selection_select_surfacelist(list);
  list_free(&list);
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
