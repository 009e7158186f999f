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
//
// The walk decides which rule gives each new vertex its weights and makes
// the vertices and surfaces; the weights themselves (a walk of the source's
// adjacency for each) are gathered afterwards, a batch of new vertices at a
// time spread over the cores, and stored in the order the vertices were
// made. Gathering reads only the source, so the weights are those of a walk
// that gathers them on the spot.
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
  const void *from;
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

// The weight rules; they read the source only (its edges, adjacency
// records, boundary flags and surfaces), so several threads may apply them
// at once.
class WeightRules {
 public:
  explicit WeightRules(bool hard_boundaries) : hard_boundaries(hard_boundaries) {}

  void apply(const WeightJob &job, Gathered &g) const {
    g.clear();
    switch (job.rule) {
      case Rule::FacePoint: {
        const Surface *p = (const Surface *)job.from;
        int k = 0;
        for (listitem *l = p->svlist; l; l = l->next) k++;
        for (listitem *l = p->svlist; l; l = l->next) g.add(((SVertex *)l->data)->vertex, 1.0f / (float)k);
        break;
      }
      case Rule::PolygonCorner:
        vertex_weights((Vertex *)job.from, true, g);
        break;
      case Rule::LineCorner:
        vertex_weights((Vertex *)job.from, false, g);
        break;
      case Rule::EdgePoint:
        edge_weights((const QBEdge_t *)job.from, g);
        break;
      case Rule::Itself:
        g.add((Vertex *)job.from, 1.0f);
        break;
    }
  }

 private:
  const bool hard_boundaries;

  void vertex_weights(Vertex *v, bool from_polygon, Gathered &g) const {
    QBVertexAdjacency *adj = v->adjacency;
    const int edge_count = adj ? qb_array_count(&adj->edges) : 0;
    if (v->flags & VERTEX_BOUNDARY) {
      int open = 0;
      for (int i = 0; i < edge_count; i++)
        if (((QBEdge_t *)qb_array_get(&adj->edges, i))->num_surfaces == 1) open++;
      if (open == 0 || (hard_boundaries && from_polygon && open == 2 && edge_count == 2)) {
        g.add(v, 1.0f);
      } else {
        for (int i = 0; i < edge_count; i++) {
          QBEdge_t *e = (QBEdge_t *)qb_array_get(&adj->edges, i);
          if (e->num_surfaces == 1) g.add(other_end(e, v), 0.25f / (float)open);
        }
        g.add(v, 0.75f);
      }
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
      for (listitem *l = ((Surface *)qb_array_get(&adj->surfaces, i))->svlist; l; l = l->next)
        g.add(((SVertex *)l->data)->vertex, per_corner);
    if (d > 0) g.add(v, d);
    const float per_neighbour = (b / 2) / n_edges;
    for (int i = 0; i < edge_count; i++) g.add(other_end((QBEdge_t *)qb_array_get(&adj->edges, i), v), per_neighbour);
    g.add(v, b / 2);
  }

  static void edge_weights(const QBEdge_t *e, Gathered &g) {
    if (e->num_surfaces == 1) {
      g.add(e->v1, 0.5f);
      g.add(e->v2, 0.5f);
      return;
    }
    const float share = 0.5f / (float)e->num_surfaces;
    for (listitem *sl = e->surfaces; sl; sl = sl->next) {
      Surface *s = (Surface *)sl->data;
      const float w = share / (float)s->numvert;
      for (listitem *l = s->svlist; l; l = l->next) g.add(((SVertex *)l->data)->vertex, w);
    }
    g.add(e->v1, 0.25f);
    g.add(e->v2, 0.25f);
  }
};

// Below this many new vertices a batch is gathered on the calling thread;
// above, each thread's piece has at least kJobsPerPiece of them (waking
// threads for less costs more than it saves on a busy machine).
const size_t kParallelJobs = 16384;
const size_t kJobsPerPiece = 2048;
// New vertices whose weights are gathered together.
const size_t kJobBatch = 65536;

class LevelBuilder {
 public:
  LevelBuilder(QBObject *source, QBObject *copy)
      : source(source), copy(copy), first(source->subdivision_level != 0),
        rules(prefs_subdiv_hard_boundaries != 0) {}

  // Gathers and stores the weights of the vertices made since the last
  // call; each is then marked as having them (its index back at 0).
  void finish_weights() {
    if (jobs.empty()) return;
    const size_t n = jobs.size();
    size_t pieces = n < kParallelJobs ? 1 : 4 * (size_t)qb_worker_count();
    if (pieces > n / kJobsPerPiece) pieces = n / kJobsPerPiece > 0 ? n / kJobsPerPiece : 1;
    piece_weights.resize(pieces);
    counts.resize(n);
    parallel_tasks(pieces, [this, n, pieces](size_t piece) {
      std::vector<VertexWeight> &out = piece_weights[piece];
      out.clear();
      Gathered g;
      for (size_t i = n * piece / pieces, end = n * (piece + 1) / pieces; i < end; i++) {
        rules.apply(jobs[i], g);
        counts[i] = (unsigned)g.list().size();
        out.insert(out.end(), g.list().begin(), g.list().end());
      }
    });
    for (size_t piece = 0; piece < pieces; piece++) {
      const VertexWeight *w = piece_weights[piece].data();
      for (size_t i = n * piece / pieces, end = n * (piece + 1) / pieces; i < end; i++) {
        Vertex *target = jobs[i].target;
        target->weights.reserve(counts[i]);
        for (unsigned k = 0; k < counts[i]; k++) target->weights.push_back(*w++);
        target->index = 0;
      }
    }
    jobs.clear();
  }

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
  const WeightRules rules;
  std::vector<SVertex *> corners;
  std::vector<Vertex *> news, points, reached;
  // New vertices whose weights are to be gathered, in the order made. A new
  // vertex's index is 1 from when its rule is chosen until its weights are
  // stored: the first surface that reaches it chooses.
  std::vector<WeightJob> jobs;
  std::vector<std::vector<VertexWeight>> piece_weights;
  std::vector<unsigned> counts;

  void weigh(Vertex *target, const void *from, Rule rule) {
    target->index = 1;
    jobs.push_back({target, from, rule});
    if (jobs.size() >= kJobBatch) finish_weights();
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
    if (n->index == 0 && n->weights.empty()) weigh(n, v, from_polygon ? Rule::PolygonCorner : Rule::LineCorner);
    return n;
  }

  // The edge point of a source edge, made on first use with its weights.
  Vertex *edge_point(QBEdge_t *e) {
    if (e->edge_point) return (Vertex *)e->edge_point;
    Vertex *a = new_of(e->v1), *b = new_of(e->v2);
    Vertex *p = new_vertex_set((a->x + b->x) / 2, (a->y + b->y) / 2, (a->z + b->z) / 2);
    if ((a->flags & VERTEX_CONTROL) && (b->flags & VERTEX_CONTROL)) p->flags |= VERTEX_CONTROL;
    weigh(p, e, Rule::EdgePoint);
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
    weigh(face, p, Rule::FacePoint);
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
        if (n->index == 0 && n->weights.empty()) weigh(n, c->vertex, Rule::Itself);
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
    builder.finish_weights();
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
