// One Catmull-Clark step (QBObject::subdivide_level) and the positions of a
// copy's vertices from their weights.
//
// The step walks the source's surfaces once, in list order. A source vertex
// gets its new vertex, and an edge its edge point, the first time a surface
// reaches it; a polygon of k corners gets a face point and becomes k quads,
// a closed line of k corners a closed line of 2k, a line of k corners a line
// of 2k - 1. Every new vertex keeps weights on source vertices, chosen by
// the first surface that reaches it, and its position is computed from them
// at the end. New vertices and surfaces are put in front of the copy's
// lists, so the copy's lists run in the reverse of the order made.
//
// The step first reads the source into flat arrays (its corners, edges and
// what lies around each vertex, see SourceMesh); they are gone when it
// returns. The source's vertices keep the boundary flag an edge builder
// would give them, and its corners no edge links. A weight names each
// source once (the rules may name a source several times; those shares are
// summed). The copy's edges are built when first asked for. Cost: linear in
// the source's corners.
//
// The walk decides which rule gives each new vertex its weights and makes
// the vertices and surfaces; the weights themselves (read from the source's
// arrays) are gathered afterwards in the order the vertices were made, and
// each vertex is placed at its weighted position then. Gathering reads only
// the source, so the weights are those of a walk that gathers them on the
// spot.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "model/geometry_store.h"
#include "model/parallel.h"
#include "quib/edge.h"
#include "quib/object.h"
#include "quib/pref_values.h"
#include "quib/subdivision.h"
#include "quib/vertex.h"

namespace {

class EdgeChains;

// The source's corners, edges and what lies around each vertex, in flat
// arrays. Vertices are numbered in the source's list order, then those only
// corners name (outside the list) in the order the corners name them;
// surfaces in list order; edges in the order their vertex pairs first come
// (corner by corner, surface by surface). The lists around a vertex and an
// edge run in the order an edge builder walking the same corners would
// record them: the surface of each corner at the vertex, corner by corner;
// the vertex's edges as made; an edge's distinct surfaces as first met.
struct SourceMesh {
  std::vector<Vertex *> verts;
  std::vector<unsigned char> boundary;  // no edge at the vertex has two surfaces or more
  std::vector<Surface *> surfaces;
  std::vector<uint32_t> surface_first;  // corners of surface s: [s] .. [s + 1]
  std::vector<uint32_t> numvert;        // each surface's corner count as it records it
  std::vector<uint32_t> corner_vertex;
  std::vector<int32_t> corner_edge;     // the edge from the corner to the next (-1: none)
  std::vector<uint32_t> edge_ends;      // two per edge, in the direction first met
  std::vector<uint32_t> edge_first, edge_surfaces;
  std::vector<uint32_t> vertex_surface_first, vertex_surfaces;
  std::vector<uint32_t> vertex_edge_first, vertex_edges;

  size_t edge_count() const { return edge_ends.size() / 2; }
  uint32_t other_end(uint32_t e, uint32_t v) const { return edge_ends[2 * e] == v ? edge_ends[2 * e + 1] : edge_ends[2 * e]; }
  uint32_t edge_surface_count(uint32_t e) const { return edge_first[e + 1] - edge_first[e]; }

  // Numbers the source and builds every array. The vertices' scratch links
  // hold their number + 1 until release().
  void build(QBObject *source);
  // Clears the scratch links; each list vertex's index is left at 0.
  void release();

 private:
  size_t listed = 0;  // vertices of the source's list (the first ids)
  EdgeChains *chains = nullptr;  // while building

  uint32_t id_of(Vertex *v);
};

// The edges made so far at each vertex, newest first, for finding the edge
// of a vertex pair: a pair is looked up along the shorter of its two
// vertices' chains.
class EdgeChains {
 public:
  explicit EdgeChains(size_t vertices, size_t edges) : head(vertices, -1), degree(vertices, 0) { link.reserve(2 * edges); }
  void add_vertex() {
    head.push_back(-1);
    degree.push_back(0);
  }
  // The edge of the pair (a, b) in either direction, or -1.
  int32_t find(const std::vector<uint32_t> &ends, uint32_t a, uint32_t b) const {
    const uint32_t x = degree[a] <= degree[b] ? a : b, y = x == a ? b : a;
    for (int32_t h = head[x]; h >= 0; h = link[(size_t)h])
      if (ends[(size_t)h ^ 1] == y) return h >> 1;
    return -1;
  }
  // Records edge e, just made from a to b.
  void add(int32_t e, uint32_t a, uint32_t b) {
    link.push_back(head[a]);
    head[a] = 2 * e;
    degree[a]++;
    link.push_back(-1);
    if (b != a) {
      link.back() = head[b];
      head[b] = 2 * e + 1;
      degree[b]++;
    }
  }

 private:
  std::vector<int32_t> head, link;  // a chain entry 2e + side: edge e, at its end `side`
  std::vector<uint32_t> degree;
};

inline bool is_open_line(const Surface *s) { return (s->type & SURFACE_FILE_TYPE_MASK) == SURFACE_LINE; }

uint32_t SourceMesh::id_of(Vertex *v) {
  if (!v->scratch) {
    // A corner naming a vertex outside the list: its boundary flag starts
    // as the vertex has it.
    if (v->adjacency) {
      qb_array_release(&v->adjacency->surfaces);
      qb_array_release(&v->adjacency->edges);
      myfree(v->adjacency);
      v->adjacency = nullptr;
    }
    verts.push_back(v);
    boundary.push_back((v->flags & VERTEX_BOUNDARY) ? 1 : 0);
    chains->add_vertex();
    v->scratch = (void *)(uintptr_t)verts.size();
  }
  return (uint32_t)((uintptr_t)v->scratch - 1);
}

void SourceMesh::build(QBObject *source) {
  for (listitem *l = source->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    if (v->adjacency) {
      qb_array_release(&v->adjacency->surfaces);
      qb_array_release(&v->adjacency->edges);
      myfree(v->adjacency);
      v->adjacency = nullptr;
    }
    v->index = 0;
    verts.push_back(v);
    v->scratch = (void *)(uintptr_t)verts.size();
  }
  listed = verts.size();
  boundary.assign(listed, 1);
  size_t corners = 0;
  for (listitem *l = source->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    surfaces.push_back(s);
    corners += s->numvert;
  }
  surface_first.reserve(surfaces.size() + 1);
  numvert.reserve(surfaces.size());
  corner_vertex.reserve(corners);
  corner_edge.reserve(corners);
  edge_ends.reserve(corners + 8);
  EdgeChains edge_chains(verts.size(), corners / 2 + 8);
  chains = &edge_chains;
  // Distinct surfaces per edge: counted here (a surface meeting an edge
  // again is the last one counted, surfaces coming in order).
  std::vector<uint32_t> edge_count_of, edge_last;
  edge_count_of.reserve(corners / 2 + 8);
  edge_last.reserve(corners / 2 + 8);
  int32_t last_added = -1;
  for (uint32_t si = 0; si < (uint32_t)surfaces.size(); si++) {
    Surface *s = surfaces[si];
    surface_first.push_back((uint32_t)corner_vertex.size());
    numvert.push_back(s->numvert);
    const size_t begin = corner_vertex.size();
    for (listitem *l = s->svlist; l; l = l->next) {
      SVertex *c = (SVertex *)l->data;
      c->edge = nullptr;
      corner_vertex.push_back(id_of(c->vertex));
    }
    const size_t end = corner_vertex.size();
    const bool open = is_open_line(s);
    for (size_t k = begin; k < end; k++) {
      if (k + 1 == end && open) {
        corner_edge.push_back(last_added);
        break;
      }
      const uint32_t a = corner_vertex[k], b = corner_vertex[k + 1 == end ? begin : k + 1];
      int32_t e = edge_chains.find(edge_ends, a, b);
      if (e < 0) {
        e = (int32_t)(edge_ends.size() / 2);
        edge_chains.add(e, a, b);
        edge_ends.push_back(a);
        edge_ends.push_back(b);
        edge_count_of.push_back(1);
        edge_last.push_back(si);
      } else if (edge_last[(size_t)e] != si) {
        edge_last[(size_t)e] = si;
        edge_count_of[(size_t)e]++;
      }
      corner_edge.push_back(last_added = e);
    }
  }
  surface_first.push_back((uint32_t)corner_vertex.size());
  chains = nullptr;
  const size_t n_edges = edge_count();
  const size_t n_verts = verts.size();

  // Each edge's surfaces.
  edge_first.resize(n_edges + 1);
  uint32_t sum = 0;
  for (size_t e = 0; e < n_edges; e++) {
    edge_first[e] = sum;
    sum += edge_count_of[e];
  }
  edge_first[n_edges] = sum;
  edge_surfaces.resize(sum);
  std::fill(edge_last.begin(), edge_last.end(), ~(uint32_t)0);
  for (size_t e = 0; e < n_edges; e++) edge_count_of[e] = edge_first[e];
  for (uint32_t si = 0; si < (uint32_t)surfaces.size(); si++) {
    const uint32_t begin = surface_first[si], end = surface_first[si + 1];
    const uint32_t stop = is_open_line(surfaces[si]) && end > begin ? end - 1 : end;
    for (uint32_t k = begin; k < stop; k++) {
      const uint32_t e = (uint32_t)corner_edge[k];
      if (edge_last[e] == si) continue;
      edge_last[e] = si;
      edge_surfaces[edge_count_of[e]++] = si;
    }
  }

  // Around each vertex: the surface of each corner, then the edges.
  vertex_surface_first.assign(n_verts + 1, 0);
  for (uint32_t v : corner_vertex) vertex_surface_first[v + 1]++;
  for (size_t v = 0; v < n_verts; v++) vertex_surface_first[v + 1] += vertex_surface_first[v];
  vertex_surfaces.resize(corner_vertex.size());
  {
    std::vector<uint32_t> fill(vertex_surface_first.begin(), vertex_surface_first.end() - 1);
    for (uint32_t si = 0; si < (uint32_t)surfaces.size(); si++)
      for (uint32_t k = surface_first[si]; k < surface_first[si + 1]; k++) vertex_surfaces[fill[corner_vertex[k]]++] = si;
  }
  boundary.resize(n_verts);
  vertex_edge_first.assign(n_verts + 1, 0);
  for (size_t e = 0; e < n_edges; e++) {
    const uint32_t a = edge_ends[2 * e], b = edge_ends[2 * e + 1];
    vertex_edge_first[a + 1]++;
    if (b != a) vertex_edge_first[b + 1]++;
    if (edge_first[e + 1] - edge_first[e] >= 2) boundary[a] = boundary[b] = 0;
  }
  for (size_t v = 0; v < n_verts; v++) vertex_edge_first[v + 1] += vertex_edge_first[v];
  vertex_edges.resize(vertex_edge_first[n_verts]);
  {
    std::vector<uint32_t> fill(vertex_edge_first.begin(), vertex_edge_first.end() - 1);
    for (size_t e = 0; e < n_edges; e++) {
      const uint32_t a = edge_ends[2 * e], b = edge_ends[2 * e + 1];
      vertex_edges[fill[a]++] = (uint32_t)e;
      if (b != a) vertex_edges[fill[b]++] = (uint32_t)e;
    }
  }
  // The vertices carry the flag as an edge builder leaves it.
  for (size_t v = 0; v < n_verts; v++) {
    if (boundary[v])
      verts[v]->flags |= VERTEX_BOUNDARY;
    else
      verts[v]->flags &= ~VERTEX_BOUNDARY;
  }
}

void SourceMesh::release() {
  for (Vertex *v : verts) v->scratch = nullptr;
}

// How a new vertex gets its weights: the rule and what it is applied to.
enum class Rule : unsigned char {
  FacePoint,      // a polygon's face point (from: the polygon)
  PolygonCorner,  // a corner's vertex, first reached from a polygon (from: the source vertex)
  LineCorner,     // the same, first reached from a line or closed line
  EdgePoint,      // an edge's edge point (from: the edge)
  Itself,         // the end of a line: itself with 1.0 (from: the source vertex)
};

struct WeightJob {
  Vertex *target;
  uint32_t from;  // a surface, vertex or edge number of the source
  Rule rule;
};

// The weights of one new vertex, gathered in a short list: a source named
// more than once (a vertex is a corner of each of its surfaces) gets one
// entry with the sum, at the place it was first named.
class Gathered {
 public:
  void clear() { items.clear(); }
  void add(Vertex *source, float weight) {
    for (VertexWeight &w : items)
      if (w.source == source) {
        w.weight += weight;
        return;
      }
    items.push_back({source, weight});
  }
  const std::vector<VertexWeight> &list() const { return items; }

 private:
  std::vector<VertexWeight> items;
};

// The weight rules; they read the source's arrays only, so several threads
// may apply them at once.
class WeightRules {
 public:
  WeightRules(const SourceMesh &mesh, bool hard_boundaries) : m(mesh), hard_boundaries(hard_boundaries) {}

  void apply(const WeightJob &job, Gathered &g) const {
    g.clear();
    switch (job.rule) {
      case Rule::FacePoint: {
        const uint32_t begin = m.surface_first[job.from], end = m.surface_first[job.from + 1];
        const int k = (int)(end - begin);
        for (uint32_t c = begin; c < end; c++) g.add(m.verts[m.corner_vertex[c]], 1.0f / (float)k);
        break;
      }
      case Rule::PolygonCorner:
        vertex_weights(job.from, true, g);
        break;
      case Rule::LineCorner:
        vertex_weights(job.from, false, g);
        break;
      case Rule::EdgePoint:
        edge_weights(job.from, g);
        break;
      case Rule::Itself:
        g.add(m.verts[job.from], 1.0f);
        break;
    }
  }

 private:
  const SourceMesh &m;
  const bool hard_boundaries;

  void vertex_weights(uint32_t vi, bool from_polygon, Gathered &g) const {
    Vertex *v = m.verts[vi];
    const uint32_t *edges = m.vertex_edges.data() + m.vertex_edge_first[vi];
    const int edge_count = (int)(m.vertex_edge_first[vi + 1] - m.vertex_edge_first[vi]);
    if (m.boundary[vi]) {
      int open = 0;
      for (int i = 0; i < edge_count; i++)
        if (m.edge_surface_count(edges[i]) == 1) open++;
      if (open == 0 || (hard_boundaries && from_polygon && open == 2 && edge_count == 2)) {
        g.add(v, 1.0f);
      } else {
        for (int i = 0; i < edge_count; i++)
          if (m.edge_surface_count(edges[i]) == 1) g.add(m.verts[m.other_end(edges[i], vi)], 0.25f / (float)open);
        g.add(v, 0.75f);
      }
      return;
    }
    // Interior: the face points' mean (over all corners of the surfaces
    // around), the edge midpoints' mean and the vertex itself. Below three
    // edges the factors 1/3, 2/3 and 0 keep the weights' sum at 1.
    const float n_edges = (float)edge_count;
    const uint32_t *around = m.vertex_surfaces.data() + m.vertex_surface_first[vi];
    const int surface_count = (int)(m.vertex_surface_first[vi + 1] - m.vertex_surface_first[vi]);
    int total_corners = 0;
    for (int i = 0; i < surface_count; i++) total_corners += (int)m.numvert[around[i]];
    if (edge_count == 0 || total_corners == 0) {
      g.add(v, 1.0f);
      return;
    }
    float a, b, d;
    if (edge_count <= 2) {
      a = 1.0f / 3.0f, b = 2.0f / 3.0f, d = 0;
    } else {
      a = 1.0f / n_edges, b = 2.0f / n_edges, d = (n_edges - 3.0f) / n_edges;
    }
    const float per_corner = a / (float)total_corners;
    for (int i = 0; i < surface_count; i++)
      for (uint32_t c = m.surface_first[around[i]]; c < m.surface_first[around[i] + 1]; c++)
        g.add(m.verts[m.corner_vertex[c]], per_corner);
    if (d > 0) g.add(v, d);
    const float per_neighbour = (b / 2) / n_edges;
    for (int i = 0; i < edge_count; i++) g.add(m.verts[m.other_end(edges[i], vi)], per_neighbour);
    g.add(v, b / 2);
  }

  void edge_weights(uint32_t e, Gathered &g) const {
    Vertex *v1 = m.verts[m.edge_ends[2 * e]], *v2 = m.verts[m.edge_ends[2 * e + 1]];
    const uint32_t count = m.edge_surface_count(e);
    if (count == 1) {
      g.add(v1, 0.5f);
      g.add(v2, 0.5f);
      return;
    }
    const float share = 0.5f / (float)count;
    for (uint32_t i = m.edge_first[e]; i < m.edge_first[e + 1]; i++) {
      const uint32_t s = m.edge_surfaces[i];
      const float w = share / (float)m.numvert[s];
      for (uint32_t c = m.surface_first[s]; c < m.surface_first[s + 1]; c++) g.add(m.verts[m.corner_vertex[c]], w);
    }
    g.add(v1, 0.25f);
    g.add(v2, 0.25f);
  }
};

// The weighted sum of the sources' displaced positions.
inline Point3 weighted_position(const Vertex *v) {
  Point3 p{0, 0, 0};
  for (const VertexWeight &w : v->weights) {
    const Vertex *s = w.source;
    p.x += w.weight * (s->x + s->pending.x);
    p.y += w.weight * (s->y + s->pending.y);
    p.z += w.weight * (s->z + s->pending.z);
  }
  return p;
}

class LevelBuilder {
 public:
  LevelBuilder(const SourceMesh &mesh, QBObject *source, QBObject *copy)
      : m(mesh), copy(copy), first(source->subdivision_level != 0),
        rules(mesh, prefs_subdiv_hard_boundaries != 0), new_vertex(mesh.verts.size(), nullptr),
        chosen(mesh.verts.size(), 0), control(mesh.verts.size(), 0), edge_point_of(mesh.edge_count(), nullptr),
        // Every new vertex is a source vertex's, an edge's or a polygon's.
        jobs(mesh.verts.size() + mesh.edge_count() + mesh.surfaces.size()) {}

  // Makes the copy's vertices and surfaces, then every new vertex's weights
  // and position. One thread: helpers woken for the weights cost more than
  // they saved on a busy machine, and one writing the weights beside the
  // records the walk makes slowed both.
  void build() {
    for (uint32_t si = 0; si < (uint32_t)m.surfaces.size(); si++) surface(si);
    weigh_jobs();
    // Each vertex moved counts as one change of the copy, as its setter would.
    copy->revision += moved;
  }

 private:
  const SourceMesh &m;
  QBObject *copy;
  const bool first;  // the source is the control mesh
  const WeightRules rules;
  std::vector<Vertex *> new_vertex;     // per source vertex, made on first use
  std::vector<unsigned char> chosen;    // its weights' rule is chosen
  std::vector<unsigned char> control;   // its new vertex stands for a control vertex
  std::vector<Vertex *> edge_point_of;  // per source edge
  std::vector<SVertex *> corners;
  uint32_t base = 0;  // the current surface's first corner number
  std::vector<Vertex *> news, points;
  // New vertices in the order made with the rule of their weights (the
  // first surface that reaches a vertex chooses).
  std::vector<WeightJob> jobs;
  size_t made = 0;
  size_t moved = 0;  // vertices the weights moved

  // Gathers and stores every new vertex's weights and puts it at its
  // weighted position.
  void weigh_jobs() {
    Gathered g;
    for (size_t i = 0; i < made; i++) {
      rules.apply(jobs[i], g);
      Vertex *target = jobs[i].target;
      target->weights.reserve(g.list().size());
      for (const VertexWeight &w : g.list()) target->weights.push_back(w);
      const Point3 p = weighted_position(target);
      if (p.x != target->x || p.y != target->y || p.z != target->z) {
        // New vertices are made with dirty normals already.
        target->x = p.x, target->y = p.y, target->z = p.z;
        moved++;
      }
    }
  }

  void weigh(Vertex *target, uint32_t from, Rule rule) {
    jobs[made++] = {target, from, rule};
  }

  void surface(uint32_t si) {
    Surface *s = m.surfaces[si];
    corners.clear();
    for (listitem *l = s->svlist; l; l = l->next) corners.push_back((SVertex *)l->data);
    if (corners.empty()) return;
    base = m.surface_first[si];
    switch (s->type & SURFACE_FILE_TYPE_MASK) {
      case SURFACE_LINE:
        line(s);
        break;
      case SURFACE_CLOSED_LINE:
        closed_line(s);
        break;
      default:
        if (corners.size() >= 3) polygon(s, si);
        break;
    }
  }

  uint32_t vertex_at(int i) const { return m.corner_vertex[base + (uint32_t)i]; }
  uint32_t edge_at(int i) const { return (uint32_t)m.corner_edge[base + (uint32_t)i]; }

  // The new vertex of a source vertex, made on first use (without weights).
  Vertex *new_of(uint32_t vi) {
    if (new_vertex[vi]) return new_vertex[vi];
    Vertex *v = m.verts[vi];
    Vertex *n = new_vertex_set(v->x, v->y, v->z);
    control[vi] = first || (v->flags & VERTEX_CONTROL);
    if (first) {
      n->proxy = v;
      n->flags |= VERTEX_CONTROL;
    } else {
      n->proxy = v->proxy;
      n->flags |= v->flags & VERTEX_CONTROL;
    }
    object_add_vertex_head(copy, n);
    new_vertex[vi] = n;
    return n;
  }

  // The new vertex of a corner, with the weights of the first surface that
  // reaches it.
  Vertex *corner_vertex(uint32_t vi, bool from_polygon) {
    Vertex *n = new_of(vi);
    if (!chosen[vi]) {
      chosen[vi] = 1;
      weigh(n, vi, from_polygon ? Rule::PolygonCorner : Rule::LineCorner);
    }
    return n;
  }

  // The edge point of a source edge, made on first use with its weights.
  Vertex *edge_point(uint32_t e) {
    if (edge_point_of[e]) return edge_point_of[e];
    // Placed between the ends' sources (where their new vertices start).
    const Vertex *sa = m.verts[m.edge_ends[2 * e]], *sb = m.verts[m.edge_ends[2 * e + 1]];
    new_of(m.edge_ends[2 * e]);
    new_of(m.edge_ends[2 * e + 1]);
    Vertex *p = new_vertex_set((sa->x + sb->x) / 2, (sa->y + sb->y) / 2, (sa->z + sb->z) / 2);
    if (control[m.edge_ends[2 * e]] && control[m.edge_ends[2 * e + 1]]) p->flags |= VERTEX_CONTROL;
    weigh(p, e, Rule::EdgePoint);
    object_add_vertex_head(copy, p);
    edge_point_of[e] = p;
    return p;
  }

  Surface *new_piece(Surface *from) {
    Surface *s = new_surface();
    surface_copy_properties(from, s);
    s->source = from->source ? from->source : from;
    return s;
  }

  // Corners from parallel arrays of vertices and texture coordinates.
  static void set_corners(Surface *s, Vertex *const *v, const float *uv, int count) {
    listitem *list = nullptr, *tail = nullptr;
    for (int i = 0; i < count; i++) tail = list_add_item_fast(&list, tail, new_svertex(v[i], uv[2 * i], uv[2 * i + 1]));
    qb_surface_replace_svlist(s, list);
  }

  void polygon(Surface *p, uint32_t si) {
    const int k = (int)corners.size();
    float mu = 0, mv = 0;
    Point3 centre{0, 0, 0};
    for (SVertex *c : corners) {
      mu += c->u, mv += c->v;
      centre.x += c->vertex->x, centre.y += c->vertex->y, centre.z += c->vertex->z;
    }
    mu /= (float)k, mv /= (float)k;
    Vertex *face = new_vertex_set(centre.x / (float)k, centre.y / (float)k, centre.z / (float)k);
    weigh(face, si, Rule::FacePoint);
    object_add_vertex_head(copy, face);

    news.resize((size_t)k);
    points.resize((size_t)k);
    for (int i = 0; i < k; i++) {
      news[(size_t)i] = corner_vertex(vertex_at(i), true);
      points[(size_t)i] = edge_point(edge_at(i));
      if (i > 0) quad(p, face, mu, mv, i);
    }
    quad(p, face, mu, mv, 0);
  }

  // The quad of corner i: its edge point, the face point, the previous
  // corner's edge point and the corner's new vertex.
  void quad(Surface *p, Vertex *face, float mu, float mv, int i) {
    const int k = (int)corners.size();
    const int prev = (i + k - 1) % k, next = (i + 1) % k;
    const SVertex *c = corners[(size_t)i], *cp = corners[(size_t)prev], *cn = corners[(size_t)next];
    Vertex *v[4] = {points[(size_t)i], face, points[(size_t)prev], news[(size_t)i]};
    const float uv[8] = {(c->u + cn->u) / 2, (c->v + cn->v) / 2, mu, mv,
                         (cp->u + c->u) / 2, (cp->v + c->v) / 2, c->u, c->v};
    Surface *q = new_piece(p);
    set_corners(q, v, uv, 4);
    object_add_surface_head(copy, q);
  }

  void closed_line(Surface *p) {
    const int k = (int)corners.size();
    news.resize(2 * (size_t)k);
    std::vector<float> uv(4 * (size_t)k);
    for (int i = 0; i < k; i++) {
      const SVertex *c = corners[(size_t)i], *cn = corners[(size_t)((i + 1) % k)];
      news[2 * (size_t)i] = corner_vertex(vertex_at(i), false);
      news[2 * (size_t)i + 1] = edge_point(edge_at(i));
      uv[4 * (size_t)i] = c->u, uv[4 * (size_t)i + 1] = c->v;
      uv[4 * (size_t)i + 2] = (c->u + cn->u) / 2, uv[4 * (size_t)i + 3] = (c->v + cn->v) / 2;
    }
    Surface *s = new_piece(p);
    set_corners(s, news.data(), uv.data(), 2 * k);
    object_add_surface_head(copy, s);
  }

  void line(Surface *p) {
    const int k = (int)corners.size();
    news.resize(2 * (size_t)k - 1);
    std::vector<float> uv(2 * news.size());
    for (int i = 0; i < k; i++) {
      const SVertex *c = corners[(size_t)i];
      const uint32_t vi = vertex_at(i);
      Vertex *n;
      if (i == 0 || i == k - 1) {
        // The ends keep their places unless an earlier surface chose.
        n = new_of(vi);
        if (!chosen[vi]) {
          chosen[vi] = 1;
          weigh(n, vi, Rule::Itself);
        }
      } else {
        n = corner_vertex(vi, false);
      }
      news[2 * (size_t)i] = n;
      uv[4 * (size_t)i] = c->u, uv[4 * (size_t)i + 1] = c->v;
      if (i == k - 1) break;
      const SVertex *cn = corners[(size_t)i + 1];
      news[2 * (size_t)i + 1] = edge_point(edge_at(i));
      uv[4 * (size_t)i + 2] = (c->u + cn->u) / 2, uv[4 * (size_t)i + 3] = (c->v + cn->v) / 2;
    }
    Surface *s = new_piece(p);
    set_corners(s, news.data(), uv.data(), (int)news.size());
    object_add_surface_head(copy, s);
  }
};

// How many records of each kind a step over the mesh makes at most (a
// vertex, edge and polygon each give one vertex at most), so that a big
// copy's store is backed with memory before the walk writes it.
void back_copy_store(const SourceMesh &m) {
  GeomStore *store = geom_current_store();
  if (!store) return;
  size_t vertices = m.verts.size() + m.edge_count(), surfaces = 0, corners = 0;
  for (size_t si = 0; si < m.surfaces.size(); si++) {
    const size_t k = m.surface_first[si + 1] - m.surface_first[si];
    if (k == 0) continue;
    switch (m.surfaces[si]->type & SURFACE_FILE_TYPE_MASK) {
      case SURFACE_LINE:
        surfaces++, corners += 2 * k - 1;
        break;
      case SURFACE_CLOSED_LINE:
        surfaces++, corners += 2 * k;
        break;
      default:
        if (k >= 3) surfaces += k, corners += 4 * k, vertices++;
        break;
    }
  }
  // Small copies fault in little memory: not worth waking the threads.
  const size_t bytes = vertices * sizeof(Vertex) + surfaces * sizeof(Surface) + corners * sizeof(SVertex) +
                       (vertices + surfaces + corners) * sizeof(listitem);
  if (bytes < (size_t(16) << 20)) return;
  geom_store_reserve_backed(store, GEOM_VERTEX, vertices);
  geom_store_reserve_backed(store, GEOM_SURFACE, surfaces);
  geom_store_reserve_backed(store, GEOM_CORNER, corners);
  geom_store_reserve_backed(store, GEOM_NODE, vertices + surfaces + corners);
}

}  // namespace

QBObject *QBObject::subdivide_level() {
  if (!geom.vertexlist && !geom.surfacelist) return nullptr;
  QBObject *copy = qb_new_object();
  object_copy_data(this, copy);
  copy->subdivision_level = 0;

  SourceMesh mesh;
  mesh.build(this);
  {
    // A big copy gets a record store of its own, emptied in one go when
    // the copy is freed.
    GeomScope scope(copy, 11 * mesh.corner_vertex.size());
    back_copy_store(mesh);
    LevelBuilder builder(mesh, this, copy);
    builder.build();
  }
  mesh.release();
  // A new copy has nothing a refresh would count as changed; its edges are
  // built when first asked for, as any object's.
  copy->flags &= ~OBJECT_CHANGED;
  return copy;
}

static const char *const no_weights_warning = "WARNING! - VERTEX HAS NO WEIGHTS! - PLEASE REPORT\n";

// The weights of a whole copy in flat arrays, for repositioning it while only
// positions change (a drag): each source once, its displaced position read
// into one array, then every vertex's sum from that array. The sums add the
// same terms in the same order as weighted_position, so the positions are the
// same to the bit. Gathered the first time the copy is repositioned after its
// build (a copy only built and shown never pays for them) and kept until the
// copy is freed or becomes an ordinary mesh.
struct SubdivStencils {
  int vertex_count = 0;           // the copy's vertex count when gathered
  int unweighted = 0;             // vertices without weights (each warned about)
  std::vector<Vertex *> sources;  // every vertex named by a weight, once
  std::vector<Vertex *> targets;  // the copy's vertices with weights, list order
  std::vector<uint32_t> first;    // target i's entries: first[i] .. first[i + 1]
  std::vector<uint32_t> source;   // per entry: index in sources
  std::vector<float> weight;      // per entry
  std::vector<float> displaced;   // 3 per source, filled by each reposition
};

void qb_subdiv_stencils_free(SubdivStencils *stencils) { delete stencils; }

static SubdivStencils *gather_stencils(QBObject *copy) {
  SubdivStencils *t = new SubdivStencils;
  t->vertex_count = copy->geom.numvert;
  size_t entries = 0;
  for (listitem *l = copy->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    if (v->weights.empty()) {
      t->unweighted++;
      continue;
    }
    t->targets.push_back(v);
    entries += v->weights.size();
  }
  t->first.reserve(t->targets.size() + 1);
  t->source.reserve(entries);
  t->weight.reserve(entries);
  // A source's scratch link holds its slot + 1 while the table is gathered
  // (cleared first, as the step that built the copy does).
  for (Vertex *v : t->targets)
    for (const VertexWeight &w : v->weights) w.source->scratch = nullptr;
  for (Vertex *v : t->targets) {
    t->first.push_back((uint32_t)t->source.size());
    for (const VertexWeight &w : v->weights) {
      Vertex *s = w.source;
      if (!s->scratch) {
        t->sources.push_back(s);
        s->scratch = (void *)(uintptr_t)t->sources.size();
      }
      t->source.push_back((uint32_t)((uintptr_t)s->scratch - 1));
      t->weight.push_back(w.weight);
    }
  }
  t->first.push_back((uint32_t)t->source.size());
  for (Vertex *s : t->sources) s->scratch = nullptr;
  t->displaced.resize(3 * t->sources.size());
  return t;
}

// Below this many vertices a copy is positioned on the calling thread.
static const size_t kParallelTargets = 32768;

static void position_from_stencils(QBObject *copy, SubdivStencils *t) {
  for (int i = 0; i < t->unweighted; i++) std::printf("%s", no_weights_warning);
  const size_t n_sources = t->sources.size(), n_targets = t->targets.size();
  const size_t grain = n_targets < kParallelTargets ? n_targets + 1 : kParallelTargets / 4;
  parallel_for(n_sources, grain, [t](size_t begin, size_t end) {
    float *d = t->displaced.data();
    const size_t ahead = 12;
    for (size_t i = begin; i < end; i++) {
      if (i + ahead < end) __builtin_prefetch(t->sources[i + ahead]);
      const Vertex *s = t->sources[i];
      d[3 * i] = s->x + s->pending.x;
      d[3 * i + 1] = s->y + s->pending.y;
      d[3 * i + 2] = s->z + s->pending.z;
    }
  });
  std::atomic<bool> changed{false};
  parallel_for(n_targets, grain, [t, &changed](size_t begin, size_t end) {
    const float *d = t->displaced.data();
    const uint32_t *first = t->first.data(), *source = t->source.data();
    const float *weight = t->weight.data();
    Vertex *const *targets = t->targets.data();
    bool any = false;
    // The vertex records lie apart in memory: each is asked for a few
    // vertices ahead of its sum.
    const size_t ahead = 12;
    for (size_t i = begin; i < end; i++) {
      if (i + ahead < end) __builtin_prefetch(targets[i + ahead], 1);
      float x = 0, y = 0, z = 0;
      for (uint32_t k = first[i]; k < first[i + 1]; k++) {
        const float w = weight[k], *p = d + 3 * (size_t)source[k];
        x += w * p[0];
        y += w * p[1];
        z += w * p[2];
      }
      Vertex *v = targets[i];
      if (x != v->x || y != v->y || z != v->z) {
        v->x = x, v->y = y, v->z = z;
        v->flags |= VERTEX_NORMALS_DIRTY;
        any = true;
      }
    }
    if (any) changed = true;
  });
  if (changed) qb_object_touch(copy);
}

void qb_position_subdivided_vertices(QBObject *copy) {
  if (!copy) return;
  if (copy->subdiv_stencils && copy->subdiv_stencils->vertex_count != copy->geom.numvert) {
    qb_subdiv_stencils_free(copy->subdiv_stencils);
    copy->subdiv_stencils = nullptr;
  }
  if (!copy->subdiv_stencils) copy->subdiv_stencils = gather_stencils(copy);
  position_from_stencils(copy, copy->subdiv_stencils);
}

void qb_position_subdivided_marked_vertices(QBObject *copy) {
  if (!copy) return;
  for (listitem *l = copy->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    if (!(v->flags & VERTEX_MARKED)) continue;
    if (v->weights.empty()) {
      std::printf("%s", no_weights_warning);
      continue;
    }
    Point3 p = weighted_position(v);
    v->x = p.x, v->y = p.y, v->z = p.z;
  }
  qb_object_touch(copy);
}
