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
// Working data lives on the source while the step runs and is gone when it
// returns: the adjacency records and boundary flags of the edge builder,
// each source vertex's scratch link to its new vertex and each edge's edge
// point. A weight names each source once (the rules may name a source
// several times; those shares are summed). The copy's edges are built when
// first asked for. Cost: linear in the source's corners.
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

inline Vertex *other_end(const QBEdge_t *e, const Vertex *v) { return e->v1 == v ? e->v2 : e->v1; }

class LevelBuilder {
 public:
  LevelBuilder(QBObject *source, QBObject *copy)
      : source(source), copy(copy), first(source->subdivision_level != 0),
        hard_boundaries(prefs_subdiv_hard_boundaries != 0) {}

  void surface(Surface *s) {
    corners.clear();
    for (listitem *l = s->svlist; l; l = l->next) corners.push_back((SVertex *)l->data);
    if (corners.empty()) return;
    switch (s->type & SURFACE_FILE_TYPE_MASK) {
      case SURFACE_LINE:
        line(s);
        break;
      case SURFACE_CLOSED_LINE:
        closed_line(s);
        break;
      default:
        if (corners.size() >= 3) polygon(s);
        break;
    }
  }

  // Clears the scratch links of every source vertex reached (a corner may
  // name a vertex outside the source's list).
  void release_links() {
    for (Vertex *v : reached) {
      v->scratch = nullptr;
      if (v->owner != source && v->adjacency) {
        // The source frees the records of its own vertices only.
        qb_array_release(&v->adjacency->surfaces);
        qb_array_release(&v->adjacency->edges);
        myfree(v->adjacency);
        v->adjacency = nullptr;
      }
    }
  }

 private:
  QBObject *source, *copy;
  const bool first;  // the source is the control mesh
  const bool hard_boundaries;
  std::vector<SVertex *> corners;
  std::vector<Vertex *> news, points, reached;

  // The weights of one new vertex are gathered here first: a source named
  // more than once (a vertex is a corner of each of its surfaces) gets one
  // entry with the sum. A source's index field holds its slot + 1 while its
  // vertex's weights are gathered (checked against the slot, so a stale
  // value is harmless).
  std::vector<VertexWeight> gathered;

  void add(Vertex *source, float weight) {
    const size_t slot = (size_t)(source->index - 1);
    if (source->index > 0 && slot < gathered.size() && gathered[slot].source == source) {
      gathered[slot].weight += weight;
      return;
    }
    gathered.push_back({source, weight});
    source->index = (int)gathered.size();
  }

  void set_weights(Vertex *v) {
    v->weights.reserve(gathered.size());
    for (const VertexWeight &w : gathered) {
      v->weights.push_back(w);
      w.source->index = 0;
    }
    gathered.clear();
  }

  // The new vertex of a source vertex, made on first use (without weights).
  Vertex *new_of(Vertex *v) {
    if (v->scratch) return (Vertex *)v->scratch;
    Vertex *n = new_vertex_set(v->x, v->y, v->z);
    if (first) {
      n->proxy = v;
      n->flags |= VERTEX_CONTROL;
    } else {
      n->proxy = v->proxy;
      n->flags |= v->flags & VERTEX_CONTROL;
    }
    object_add_vertex_head(copy, n);
    v->scratch = n;
    reached.push_back(v);
    return n;
  }

  // The new vertex of a corner, with the weights of the first surface that
  // reaches it.
  Vertex *corner_vertex(Vertex *v, bool from_polygon) {
    Vertex *n = new_of(v);
    if (n->weights.empty()) vertex_weights(n, v, from_polygon);
    return n;
  }

  void vertex_weights(Vertex *n, Vertex *v, bool from_polygon) {
    QBVertexAdjacency *adj = v->adjacency;
    const int edge_count = adj ? qb_array_count(&adj->edges) : 0;
    if (v->flags & VERTEX_BOUNDARY) {
      int open = 0;
      for (int i = 0; i < edge_count; i++)
        if (((QBEdge_t *)qb_array_get(&adj->edges, i))->num_surfaces == 1) open++;
      if (open == 0 || (hard_boundaries && from_polygon && open == 2 && edge_count == 2)) {
        add(v, 1.0f);
      } else {
        for (int i = 0; i < edge_count; i++) {
          QBEdge_t *e = (QBEdge_t *)qb_array_get(&adj->edges, i);
          if (e->num_surfaces == 1) add(other_end(e, v), 0.25f / (float)open);
        }
        add(v, 0.75f);
      }
      set_weights(n);
      return;
    }
    // Interior: the face points' mean (over all corners of the surfaces
    // around), the edge midpoints' mean and the vertex itself. Below three
    // edges the factors 1/3, 2/3 and 0 keep the weights' sum at 1.
    const float n_edges = (float)edge_count;
    const int surface_count = adj ? qb_array_count(&adj->surfaces) : 0;
    int total_corners = 0;
    for (int i = 0; i < surface_count; i++) total_corners += ((Surface *)qb_array_get(&adj->surfaces, i))->numvert;
    if (edge_count == 0 || total_corners == 0) {
      add(v, 1.0f);
      set_weights(n);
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
      for (listitem *l = ((Surface *)qb_array_get(&adj->surfaces, i))->svlist; l; l = l->next)
        add(((SVertex *)l->data)->vertex, per_corner);
    if (d > 0) add(v, d);
    const float per_neighbour = (b / 2) / n_edges;
    for (int i = 0; i < edge_count; i++) add(other_end((QBEdge_t *)qb_array_get(&adj->edges, i), v), per_neighbour);
    add(v, b / 2);
    set_weights(n);
  }

  // The edge point of a source edge, made on first use with its weights.
  Vertex *edge_point(QBEdge_t *e) {
    if (e->edge_point) return (Vertex *)e->edge_point;
    Vertex *a = new_of(e->v1), *b = new_of(e->v2);
    Vertex *p = new_vertex_set((a->x + b->x) / 2, (a->y + b->y) / 2, (a->z + b->z) / 2);
    if ((a->flags & VERTEX_CONTROL) && (b->flags & VERTEX_CONTROL)) p->flags |= VERTEX_CONTROL;
    if (e->num_surfaces == 1) {
      add(e->v1, 0.5f);
      add(e->v2, 0.5f);
    } else {
      const float share = 0.5f / (float)e->num_surfaces;
      for (listitem *sl = e->surfaces; sl; sl = sl->next) {
        Surface *s = (Surface *)sl->data;
        const float w = share / (float)s->numvert;
        for (listitem *l = s->svlist; l; l = l->next) add(((SVertex *)l->data)->vertex, w);
      }
      add(e->v1, 0.25f);
      add(e->v2, 0.25f);
    }
    set_weights(p);
    object_add_vertex_head(copy, p);
    e->edge_point = p;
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

  void polygon(Surface *p) {
    const int k = (int)corners.size();
    float mu = 0, mv = 0;
    Point3 centre{0, 0, 0};
    for (SVertex *c : corners) {
      mu += c->u, mv += c->v;
      centre.x += c->vertex->x, centre.y += c->vertex->y, centre.z += c->vertex->z;
    }
    mu /= (float)k, mv /= (float)k;
    Vertex *face = new_vertex_set(centre.x / (float)k, centre.y / (float)k, centre.z / (float)k);
    for (SVertex *c : corners) add(c->vertex, 1.0f / (float)k);
    set_weights(face);
    object_add_vertex_head(copy, face);

    news.resize((size_t)k);
    points.resize((size_t)k);
    for (int i = 0; i < k; i++) {
      news[(size_t)i] = corner_vertex(corners[(size_t)i]->vertex, true);
      points[(size_t)i] = edge_point(corners[(size_t)i]->edge);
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
      news[2 * (size_t)i] = corner_vertex(c->vertex, false);
      news[2 * (size_t)i + 1] = edge_point(c->edge);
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
      Vertex *n;
      if (i == 0 || i == k - 1) {
        // The ends keep their places unless an earlier surface chose.
        n = new_of(c->vertex);
        if (n->weights.empty()) {
          add(c->vertex, 1.0f);
          set_weights(n);
        }
      } else {
        n = corner_vertex(c->vertex, false);
      }
      news[2 * (size_t)i] = n;
      uv[4 * (size_t)i] = c->u, uv[4 * (size_t)i + 1] = c->v;
      if (i == k - 1) break;
      const SVertex *cn = corners[(size_t)i + 1];
      news[2 * (size_t)i + 1] = edge_point(c->edge);
      uv[4 * (size_t)i + 2] = (c->u + cn->u) / 2, uv[4 * (size_t)i + 3] = (c->v + cn->v) / 2;
    }
    Surface *s = new_piece(p);
    set_corners(s, news.data(), uv.data(), (int)news.size());
    object_add_surface_head(copy, s);
  }
};

}  // namespace

static void position_from_vertex_weights(QBObject *copy);

QBObject *QBObject::subdivide_level() {
  if (!geom.vertexlist && !geom.surfacelist) return nullptr;
  QBObject *copy = qb_new_object();
  object_copy_data(this, copy);
  copy->subdivision_level = 0;

  QBArray *source_edges = qb_object_get_edges_and_subdiv_info(this);
  {
    // A big copy gets a record store of its own, emptied in one go when
    // the copy is freed.
    size_t corners = 0;
    for (listitem *l = geom.surfacelist; l; l = l->next) corners += ((Surface *)l->data)->numvert;
    GeomScope scope(copy, 11 * corners);
    LevelBuilder builder(this, copy);
    for (listitem *l = geom.surfacelist; l; l = l->next) builder.surface((Surface *)l->data);
    position_from_vertex_weights(copy);
    builder.release_links();
  }
  // A new copy has nothing a refresh would count as changed; its edges are
  // built when first asked for, as any object's.
  copy->flags &= ~OBJECT_CHANGED;
  free_vertex_subdiv_data();
  qb_edgearray_free(source_edges);
  return copy;
}

// The weighted sum of the sources' displaced positions.
static inline Point3 weighted_position(const Vertex *v) {
  Point3 p{0, 0, 0};
  for (const VertexWeight &w : v->weights) {
    const Vertex *s = w.source;
    p.x += w.weight * (s->x + s->pending.x);
    p.y += w.weight * (s->y + s->pending.y);
    p.z += w.weight * (s->z + s->pending.z);
  }
  return p;
}

static const char *const no_weights_warning = "WARNING! - VERTEX HAS NO WEIGHTS! - PLEASE REPORT\n";

// Positions every vertex of the copy from its own weights, in list order.
static void position_from_vertex_weights(QBObject *copy) {
  for (listitem *l = copy->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    if (v->weights.empty()) {
      std::printf("%s", no_weights_warning);
      continue;
    }
    Point3 p = weighted_position(v);
    if (p.x != v->x || p.y != v->y || p.z != v->z) vertex_set_point(v, &p);
  }
}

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
