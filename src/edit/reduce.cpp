// Polygon reduction by edge collapse on a structure of its own: vertices
// with their neighbours and triangles, triangles with corner texture
// coordinates. The cheapest vertex is kept at the top of a binary heap
// keyed by (cost, position in the vertex list), which picks exactly the
// vertex a front-to-back search for the strictly lowest cost would; a
// vertex knows its place in the heap, so a changed cost or position moves
// it in log n steps.
#include "quib/reduce.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <sys/mman.h>

#include "edit/position_index.h"
#include "model/feedback.h"
#include "model/geometry_store.h"
#include "model/normals_pass.h"
#include "model/parallel.h"
#include "quib/mesh.h"
#include "quib/messages.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/pref_values.h"
#include "quib/selection.h"
#include "quib/undo_steps.h"
#include "quib/vertex.h"

namespace {

struct PMTriangle;

// A list of pointers kept inside its owner up to N items (a usual vertex's
// neighbours or triangles), on the heap beyond; erasing keeps the order.
template <typename T, unsigned N>
class InlineList {
 public:
  InlineList() = default;
  InlineList(InlineList &&other) noexcept { *this = std::move(other); }
  InlineList &operator=(InlineList &&other) noexcept {
    release();
    if (other.data_ == other.inline_) {
      std::copy(other.inline_, other.inline_ + other.size_, inline_);
      data_ = inline_;
      capacity_ = N;
    } else {
      data_ = other.data_;
      capacity_ = other.capacity_;
    }
    size_ = other.size_;
    other.data_ = other.inline_;
    other.size_ = 0;
    other.capacity_ = N;
    return *this;
  }
  InlineList(const InlineList &) = delete;
  InlineList &operator=(const InlineList &) = delete;
  ~InlineList() { release(); }

  T *begin() { return data_; }
  T *end() { return data_ + size_; }
  const T *begin() const { return data_; }
  const T *end() const { return data_ + size_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T &operator[](size_t i) { return data_[i]; }
  const T &operator[](size_t i) const { return data_[i]; }
  void clear() { size_ = 0; }
  void pop_back() { size_--; }
  void push_back(T item) {
    if (size_ == capacity_) grow();
    data_[size_++] = item;
  }
  void erase(T *at) {
    std::copy(at + 1, end(), at);
    size_--;
  }

 private:
  void grow() {
    // release() puts the inline capacity back: the new one is set after it.
    const unsigned bigger_capacity = 2 * capacity_;
    T *bigger = new T[bigger_capacity];
    std::copy(data_, data_ + size_, bigger);
    release();
    data_ = bigger;
    capacity_ = bigger_capacity;
  }
  void release() {
    if (data_ != inline_) delete[] data_;
    data_ = inline_;
    capacity_ = N;
  }
  T inline_[N];
  T *data_ = inline_;
  unsigned size_ = 0, capacity_ = N;
};

// A vertex's position lies apart from it (see Reduction::position): the
// lists and the cost are what each collapse reads of the vertices around it,
// and they fill three cache lines exactly.
struct alignas(64) PMVertex {
  InlineList<PMVertex *, 8> neighbours;
  InlineList<PMTriangle *, 8> face;
  float cost = 0;
  int index = 0;
  PMVertex *collapse = nullptr;
  int heap_place = -1;
};

// One cache line; the surface flags lie apart (Reduction::flags), being read
// only when the result is built.
struct alignas(64) PMTriangle {
  PMVertex *vertex[3];
  Point3 normal;
  float uv[3][2];
  int index = 0;

  bool has(const PMVertex *v) const { return vertex[0] == v || vertex[1] == v || vertex[2] == v; }
  int corner_of(const PMVertex *v) const { return vertex[0] == v ? 0 : vertex[1] == v ? 1 : 2; }
  void compute_normal(const PMVertex *base, const Point3 *at) {
    const Point3 &a = at[vertex[0] - base], &b = at[vertex[1] - base], &c = at[vertex[2] - base];
    Point3 u{b.x - a.x, b.y - a.y, b.z - a.z}, w{c.x - a.x, c.y - a.y, c.z - a.z};
    normal = {u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
    normalize_point(&normal);
  }
};

template <typename List, typename T>
void remove_shifting(List &list, T *item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end()) list.erase(it);
}

template <typename List, typename T>
void add_unique(List &list, T *item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

// Four floats from p set to 0 (one store; the arrays have the room).
inline void zero_four(float *p) { p[0] = p[1] = p[2] = p[3] = 0; }

[[maybe_unused]] float distance(const Point3 &a, const Point3 &b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The records of one reduction in one block, made and unmade side by side
// over the threads. A big block is asked for in huge pages: a few faults in
// place of thousands, and the collapses' scattered reads miss the address
// cache less.
template <typename T>
class Store {
 public:
  Store() = default;
  Store(const Store &) = delete;
  Store &operator=(const Store &) = delete;
  ~Store() { release(); }

  // n records, each as T() makes it (zeroed, then the members' defaults).
  void reset(size_t n) {
    release();
    if (n == 0) return;
    size_t bytes = n * sizeof(T);
    size_t align = alignof(T) > 64 ? alignof(T) : 64;
    const bool huge = bytes >= 4 * kHugePage;
    if (huge) align = kHugePage;
    bytes = (bytes + align - 1) / align * align;
    void *room = std::aligned_alloc(align, bytes);
    if (!room) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    if (huge) madvise(room, bytes, MADV_HUGEPAGE);
#endif
    items_ = static_cast<T *>(room);
    parallel_for(n, 4096, [this](size_t b, size_t e) {
      for (size_t i = b; i < e; i++) new (items_ + i) T();
    });
    size_ = n;
  }
  T *data() const { return items_; }
  size_t size() const { return size_; }
  T &operator[](size_t i) const { return items_[i]; }

 private:
  static constexpr size_t kHugePage = (size_t)2 << 20;
  void release() {
    if (!items_) return;
    if (!std::is_trivially_destructible_v<T>)
      parallel_for(size_, 4096, [this](size_t b, size_t e) {
        for (size_t i = b; i < e; i++) items_[i].~T();
      });
    std::free(items_);
    items_ = nullptr;
    size_ = 0;
  }
  T *items_ = nullptr;
  size_t size_ = 0;
};

class Reduction {
 public:
  Reduction(const QBMesh_t *mesh, ReduceSearch how) : search(how) {
    const size_t nv = (size_t)mesh->num_vertices, nt = (size_t)mesh->num_triangles;
    vertex_store.reset(nv);
    at.assign(mesh->vertices, mesh->vertices + nv);
    vertices.resize(nv);
    for (size_t i = 0; i < nv; i++) {
      vertex_store[i].index = (int)i;
      vertices[i] = &vertex_store[i];
    }
    triangle_store.reset(nt);
    flags.resize(nt);
    triangles.reserve(nt);
    // Each triangle's own fields side by side; then, in list order, the
    // list of all triangles and each corner's face list.
    parallel_for(nt, 8192, [&](size_t b, size_t e) {
      for (size_t t = b; t < e; t++) {
        const QBMeshTriangle_t &m = mesh->triangles[t];
        PMTriangle *tri = &triangle_store[t];
        for (int k = 0; k < 3; k++) {
          tri->vertex[k] = vertices[(size_t)m.v[k]];
          tri->uv[k][0] = m.u[k];
          tri->uv[k][1] = m.tv[k];
        }
        flags[t] = m.flags;
      }
    });
    for (size_t t = 0; t < nt; t++) {
      PMTriangle *tri = &triangle_store[t];
      if (tri->vertex[0] == tri->vertex[1] || tri->vertex[1] == tri->vertex[2] || tri->vertex[0] == tri->vertex[2]) {
        std::printf("triangle vertices are not unique\n");
        continue;
      }
      tri->index = (int)triangles.size();
      triangles.push_back(tri);
      for (int k = 0; k < 3; k++) tri->vertex[k]->face.push_back(tri);
    }
    const PMVertex *base = vertex_store.data();
    const Point3 *places = at.data();
    parallel_for(triangles.size(), 8192, [&](size_t b, size_t e) {
      for (size_t i = b; i < e; i++) triangles[i]->compute_normal(base, places);
    });
    // A vertex's neighbours in the order its triangles, taken in list order,
    // name them (corner order within a triangle): the order in which adding
    // the triangles one by one would have met them. Each vertex fills only
    // its own list, so they are filled side by side.
    parallel_for(nv, 4096, [&](size_t b, size_t e) {
      for (size_t i = b; i < e; i++) {
        PMVertex *v = vertices[i];
        for (const PMTriangle *f : v->face)
          for (PMVertex *c : f->vertex)
            if (c != v) add_unique(v->neighbours, c);
      }
    });
    // Each cost reads only its own vertex's lists: worked out side by side.
    parallel_for(vertices.size(), 4096, [&](size_t b, size_t e) {
      CostRoom room;
      for (size_t i = b; i < e; i++) compute_cost_at(vertices[i], room);
    });
    if (search == REDUCE_QUEUE) {
      heap.resize(vertices.size());
      for (size_t i = 0; i < heap.size(); i++) place(i, {vertices[i]->cost, vertices[i]->index, vertices[i]});
      for (size_t i = heap.empty() ? 0 : (heap.size() - 1) / 4 + 1; i-- > 0;) sift_down(i);
    }
  }

  int vertex_count() const { return (int)vertices.size(); }
  int triangle_count() const { return (int)triangles.size(); }

  PMVertex *cheapest() {
    if (search == REDUCE_QUEUE) return heap[0].vertex;
    PMVertex *best = vertices[0];
    for (PMVertex *v : vertices)
      if (v->cost < best->cost) best = v;
    return best;
  }

  void collapse(PMVertex *a, PMVertex *b) {
    if (!b) {
      remove_vertex(a);
      return;
    }
    around.assign(a->neighbours.begin(), a->neighbours.end());
    // What follows reads the triangles around each neighbour (the
    // bookkeeping, then the new costs), most of them not in the cache yet:
    // ask for them all at once.
    // The new costs also read the places of each neighbour's neighbours,
    // and their entries in the table of neighbour numbers.
    const PMVertex *base = vertex_store.data();
    const uint32_t *slot = cost_room.slot.get();
    for (const PMVertex *n : around) {
      for (const PMTriangle *f : n->face) __builtin_prefetch(f);
      for (const PMVertex *m : n->neighbours) {
        __builtin_prefetch(&at[(size_t)(m - base)]);
        if (slot) __builtin_prefetch(&slot[m - base]);
      }
    }
    sides.clear();
    for (PMTriangle *t : a->face)
      if (t->has(b)) sides.push_back(t);
    // Texture coordinates at a move to b's in the side they matched.
    for (PMTriangle *t : a->face) {
      if (t->has(b)) continue;
      const float *at = t->uv[t->corner_of(a)];
      for (PMTriangle *s : sides) {
        const float *sa = s->uv[s->corner_of(a)];
        if (sa[0] == at[0] && sa[1] == at[1]) {
          const float *sb = s->uv[s->corner_of(b)];
          t->uv[t->corner_of(a)][0] = sb[0];
          t->uv[t->corner_of(a)][1] = sb[1];
          break;
        }
      }
    }
    // The sides go last to first (removing one keeps the others' order).
    for (size_t i = sides.size(); i-- > 0;) remove_triangle(sides[i], a);
    for (size_t i = a->face.size(); i-- > 0;) replace_corner(a->face[i], a, b);
    remove_vertex(a);
    for (PMVertex *n : around) {
      compute_cost_at(n, cost_room);
      if (search == REDUCE_QUEUE) requeue(n);
    }
  }

  // The remaining vertices' positions first and the triangles, as a new
  // object. A corner is the object's first vertex at its place, as a scan
  // of the vertex list would find it (so two vertices at one place share
  // the one put in last).
  // The object's vertices and surfaces are given back in list order too.
  QBObject *build(std::vector<Vertex *> &vertex_list, std::vector<Surface *> &surface_list) const {
    QBObject *o = qb_new_object();
    // A vertex and its node, a surface, its node and three corners with theirs.
    GeomScope scope(o, 2 * vertices.size() + 8 * triangles.size());
    // Both lists are filled at their heads: the records go in back to front.
    vertex_list.clear();
    vertex_list.reserve(vertices.size());
    surface_list.clear();
    surface_list.reserve(triangles.size());
    for (const PMVertex *v : vertices) {
      Point3 p = position(v);
      vertex_list.push_back(object_add_new_vertex_head(o, &p));
    }
    // Each remaining vertex's corner vertex, looked up once.
    PositionIndex places(o);
    // Each remaining vertex's corner vertex by its place in the store: a
    // small array the triangles' corners read in place of the vertices.
    const PMVertex *base = vertex_store.data();
    std::vector<Vertex *> corner_at(vertex_store.size());
    for (const PMVertex *v : vertices) corner_at[(size_t)(v - base)] = places.find(position(v));
    // The triangles lie about the store in the order the collapses left
    // them: each is asked for a few ahead, and the corners' entries of the
    // one after next.
    const size_t nt = triangles.size();
    for (size_t i = 0; i < nt; i++) {
      const PMTriangle *t = triangles[i];
      if (i + 8 < nt) __builtin_prefetch(triangles[i + 8]);
      if (i + 2 < nt) {
        const PMTriangle *ahead = triangles[i + 2];
        for (const PMVertex *v : ahead->vertex) __builtin_prefetch(&corner_at[(size_t)(v - base)]);
        __builtin_prefetch(&flags[(size_t)(ahead - triangle_store.data())]);
      }
      Vertex *c[3];
      for (int k = 0; k < 3; k++) {
        c[k] = corner_at[(size_t)(t->vertex[k] - base)];
        // Only a place that is not a number is never found.
        if (!c[k]) {
          Point3 p = position(t->vertex[k]);
          c[k] = object_add_new_vertex_head(o, &p);
          vertex_list.push_back(c[k]);
        }
      }
      Surface *s = qb_object_add_triangle_uv(o, c[0], c[1], c[2], t->uv[0][0], t->uv[0][1], t->uv[1][0],
                                             t->uv[1][1], t->uv[2][0], t->uv[2][1]);
      if (s) {
        qb_surface_set_flags(s, flags[(size_t)(t - triangle_store.data())]);
        surface_list.push_back(s);
      }
    }
    std::reverse(vertex_list.begin(), vertex_list.end());
    std::reverse(surface_list.begin(), surface_list.end());
    return o;
  }

 private:
  ReduceSearch search;
  Store<PMVertex> vertex_store;
  Store<PMTriangle> triangle_store;
  // Each vertex's position and each triangle's surface flags, by place in
  // the stores.
  std::vector<Point3> at;
  std::vector<int> flags;
  const Point3 &position(const PMVertex *v) const { return at[(size_t)(v - vertex_store.data())]; }
  std::vector<PMVertex *> vertices;
  std::vector<PMTriangle *> triangles;
  std::vector<PMTriangle *> sides;
  std::vector<PMVertex *> around;
  // The heap holds each vertex with its key, so that comparisons read the
  // heap alone.
  struct Keyed {
    float cost;
    int index;
    PMVertex *vertex;
  };
  std::vector<Keyed> heap;
  // What the cost of a vertex reads of each of its triangles, gathered once
  // per vertex: the coordinates there (the normals and the two other
  // corners go to arrays of their own).
  struct Around {
    float u, v;
  };
  // Room for rings of ring_room triangles: their normals, the other two
  // corners of each side by side and the neighbour each corner is, the
  // costs of each pair, the sides of all neighbours; for side_room
  // neighbours: where their sides start, their places, their edges'
  // lengths.
  struct CostRoom {
    size_t ring_room = 0;
    std::vector<Around> ring;
    std::vector<float> normal_x, normal_y, normal_z;
    std::vector<uint32_t> ring_corner;
    std::vector<float> pair_cost;
    std::vector<int> side_of, corner_k;
    size_t side_room = 0;
    std::vector<int> side_start, side_fill;
    // Place in the neighbour list by place in the store: zeroed pages,
    // the current vertex's neighbours set (every entry read is checked).
    struct Free {
      void operator()(uint32_t *p) const { std::free(p); }
    };
    std::unique_ptr<uint32_t[], Free> slot;
    // Per neighbour: its position, the length of the edge to it.
    std::vector<float> far_x, far_y, far_z, length;
  };
  CostRoom cost_room;

  // Heap order: the lower cost first, then the earlier place in the list.
  static bool before(const Keyed &a, const Keyed &b) {
    return a.cost < b.cost || (!(b.cost < a.cost) && a.index < b.index);
  }
  void place(size_t i, const Keyed &k) {
    heap[i] = k;
    k.vertex->heap_place = (int)i;
  }
  // Four children a node (4i + 1 to 4i + 4): half the depth of a binary
  // heap, and a node's children side by side in memory.
  void sift_up(size_t i) {
    const Keyed k = heap[i];
    while (i > 0 && before(k, heap[(i - 1) / 4])) {
      place(i, heap[(i - 1) / 4]);
      i = (i - 1) / 4;
    }
    place(i, k);
  }
  void sift_down(size_t i) {
    const Keyed k = heap[i];
    for (;;) {
      const size_t first = 4 * i + 1;
      if (first >= heap.size()) break;
      size_t child = first;
      const size_t end = std::min(first + 4, heap.size());
      for (size_t c = first + 1; c < end; c++)
        if (before(heap[c], heap[child])) child = c;
      if (!before(heap[child], k)) break;
      place(i, heap[child]);
      i = child;
    }
    place(i, k);
  }
  void reposition(size_t i) {
    if (i > 0 && before(heap[i], heap[(i - 1) / 4]))
      sift_up(i);
    else
      sift_down(i);
  }
  // The vertex's key after its cost changed.
  void requeue(PMVertex *v) {
    const size_t i = (size_t)v->heap_place;
    heap[i].cost = v->cost;
    reposition(i);
  }
  void heap_remove(PMVertex *v) {
    const size_t i = (size_t)v->heap_place;
    const Keyed moved = heap.back();
    heap.pop_back();
    v->heap_place = -1;
    if (moved.vertex != v) {
      place(i, moved);
      reposition(i);
    }
  }

  // The cost at a vertex: the cheapest collapse onto a neighbour, the first
  // of equal costs. A collapse of a onto b costs its curvature times the
  // length of the edge. The curvature starts at 0.001 and is the largest,
  // over a's triangles, of the smallest (1.002 - n . s) / 2 over the sides
  // s (a's triangles that also use b); 1 where some triangle at a has
  // texture coordinates there that no side has (a seam); 9999.9 for every
  // collapse of a vertex on a border (a neighbour that only one of its
  // triangles uses).
  void compute_cost_at(PMVertex *a, CostRoom &w) const {
    if (a->neighbours.empty()) {
      a->collapse = nullptr;
      a->cost = -0.01f;
      return;
    }
    const size_t d = a->face.size();
    // Rows of the pair table and the normals' columns run on to a multiple
    // of four; the arrays keep room for four items past the ring.
    const size_t dp = (d + 3) & ~(size_t)3;
    if (d + 4 > w.ring_room) {
      w.ring_room = std::max(2 * d, (size_t)16);
      const size_t room = (w.ring_room + 3) & ~(size_t)3;
      w.ring.resize(room);
      w.normal_x.resize(room);
      w.normal_y.resize(room);
      w.normal_z.resize(room);
      w.ring_corner.resize(2 * room + 4);
      w.corner_k.resize(2 * room);
      w.pair_cost.resize(room * room + 4);
      w.side_of.resize(2 * room);
    }
    const PMVertex *base = vertex_store.data();
    Around *r = w.ring.data();
    float *nx = w.normal_x.data(), *ny = w.normal_y.data(), *nz = w.normal_z.data();
    // The two other corners of each triangle, by place in the store, side by
    // side (2j and 2j + 1 for triangle j).
    uint32_t *corner = w.ring_corner.data();
    bool one_pair = true;  // the same coordinates at a in every triangle
    for (size_t j = 0; j < d; j++) {
      const PMTriangle *f = a->face[j];
      const int c = f->corner_of(a);
      r[j] = {f->uv[c][0], f->uv[c][1]};
      nx[j] = f->normal.x;
      ny[j] = f->normal.y;
      nz[j] = f->normal.z;
      corner[2 * j] = (uint32_t)(f->vertex[(c + 1) % 3] - base);
      corner[2 * j + 1] = (uint32_t)(f->vertex[(c + 2) % 3] - base);
      if (!(r[j].u == r[0].u && r[j].v == r[0].v)) one_pair = false;
    }
    zero_four(nx + d);
    zero_four(ny + d);
    zero_four(nz + d);
    // Each ring corner's neighbour (its place in the list, through a table
    // by place in the store, checked: a corner missing from the list is
    // passed over), and each neighbour's sides, the triangles that use it,
    // in ring order. A vertex on a border has a neighbour that only one
    // triangle uses.
    const size_t degree = a->neighbours.size();
    const size_t degree_p = (degree + 3) & ~(size_t)3;
    if (degree + 4 > w.side_room) {
      w.side_room = std::max(2 * degree_p, (size_t)16);
      w.side_start.resize(w.side_room + 1);
      w.side_fill.resize(w.side_room);
      w.length.resize(w.side_room);
      w.far_x.resize(w.side_room);
      w.far_y.resize(w.side_room);
      w.far_z.resize(w.side_room);
    }
    if (!w.slot) w.slot.reset(static_cast<uint32_t *>(std::calloc(vertex_store.size(), sizeof(uint32_t))));
    uint32_t *slot = w.slot.get();
    int *start = w.side_start.data();
    for (size_t k = 0; k < degree; k++) {
      slot[a->neighbours[k] - base] = (uint32_t)k;
      start[k + 1] = 0;
    }
    int *corner_of_k = w.corner_k.data();
    for (size_t i = 0; i < 2 * d; i++) {
      const uint32_t k = slot[corner[i]];
      if (k < degree && (uint32_t)(a->neighbours[k] - base) == corner[i]) {
        corner_of_k[i] = (int)k;
        start[k + 1]++;
      } else {
        corner_of_k[i] = -1;
      }
    }
    bool border = false;
    start[0] = 0;
    for (size_t k = 0; k < degree; k++) {
      if (start[k + 1] == 1) border = true;
      start[k + 1] += start[k];
    }
    // The length of the edge to each neighbour (as distance() gives it).
    const Point3 &here = position(a);
    float *length = w.length.data();
    {
      float *fx = w.far_x.data(), *fy = w.far_y.data(), *fz = w.far_z.data();
      for (size_t k = 0; k < degree; k++) {
        const Point3 &p = position(a->neighbours[k]);
        fx[k] = p.x;
        fy[k] = p.y;
        fz[k] = p.z;
      }
      zero_four(fx + degree);
      zero_four(fy + degree);
      zero_four(fz + degree);
#ifdef __SSE2__
      const __m128 hx = _mm_set1_ps(here.x), hy = _mm_set1_ps(here.y), hz = _mm_set1_ps(here.z);
      for (size_t k = 0; k < degree_p; k += 4) {
        const __m128 dx = _mm_sub_ps(hx, _mm_loadu_ps(fx + k)), dy = _mm_sub_ps(hy, _mm_loadu_ps(fy + k)),
                     dz = _mm_sub_ps(hz, _mm_loadu_ps(fz + k));
        const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
        _mm_storeu_ps(length + k, _mm_sqrt_ps(sum));
      }
#else
      for (size_t k = 0; k < degree; k++) length[k] = distance(here, Point3{fx[k], fy[k], fz[k]});
#endif
    }
    PMVertex *best = nullptr;
    float best_cost = 1000000;
    if (border) {
      for (size_t k = 0; k < degree; k++) {
        const float c = 9999.9f * length[k];
        if (!best || c < best_cost) {
          best = a->neighbours[k];
          best_cost = c;
        }
      }
      a->collapse = best;
      a->cost = best_cost;
      return;
    }
    // The cost of (1.002 - n . s) / 2 for every pair of the vertex's
    // triangles (the product is the same either way round); the padding of
    // each row 0, below every curvature.
    float *pair = w.pair_cost.data();
#ifdef __SSE2__
    const __m128 limit = _mm_set1_ps(1.002f), half = _mm_set1_ps(0.5f);
    for (size_t i = 0; i < d; i++) {
      const __m128 fx = _mm_set1_ps(nx[i]), fy = _mm_set1_ps(ny[i]), fz = _mm_set1_ps(nz[i]);
      float *row = pair + i * dp;
      for (size_t j = 0; j < dp; j += 4) {
        const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(fx, _mm_loadu_ps(nx + j)), _mm_mul_ps(fy, _mm_loadu_ps(ny + j))),
                                      _mm_mul_ps(fz, _mm_loadu_ps(nz + j)));
        _mm_storeu_ps(row + j, _mm_mul_ps(_mm_sub_ps(limit, dot), half));
      }
      zero_four(row + d);
    }
#else
    for (size_t i = 0; i < d; i++) {
      float *row = pair + i * dp;
      for (size_t j = 0; j < d; j++) {
        const float dot = nx[i] * nx[j] + ny[i] * ny[j] + nz[i] * nz[j];
        row[j] = (1.002f - dot) * 0.5f;
      }
      zero_four(row + d);
    }
#endif
    // The sides of neighbour k at side[start[k]] .. side[start[k + 1] - 1].
    int *sides = w.side_of.data();
    {
      int *fill = w.side_fill.data();
      for (size_t k = 0; k < degree; k++) fill[k] = start[k];
      for (size_t i = 0; i < 2 * d; i++)
        if (corner_of_k[i] >= 0) sides[fill[corner_of_k[i]]++] = (int)(i / 2);
    }
    for (size_t k = 0; k < degree; k++) {
      // The sides: the triangles whose corners are b, in ring order.
      const int *side = sides + start[k];
      const size_t sides_at_b = (size_t)(start[k + 1] - start[k]);
      // Per triangle i the smallest cost against a side, at most 1 (read
      // along the sides' rows, the table being symmetric), then the
      // largest. A cost that is not a number is passed over by both (as
      // std::min and std::max pass over their second argument), so every
      // smallest is a number and the largest comes out the same in any
      // order.
      float curvature = 0.001f;
#ifdef __SSE2__
      __m128 most = _mm_set1_ps(0.001f);
      const __m128 one = _mm_set1_ps(1.0f);
      if (sides_at_b == 2) {
        const float *s0 = pair + (size_t)side[0] * dp, *s1 = pair + (size_t)side[1] * dp;
        for (size_t i = 0; i < dp; i += 4)
          most = _mm_max_ps(_mm_min_ps(_mm_loadu_ps(s1 + i), _mm_min_ps(_mm_loadu_ps(s0 + i), one)), most);
      } else {
        for (size_t i = 0; i < dp; i += 4) {
          __m128 least = one;
          for (size_t k2 = 0; k2 < sides_at_b; k2++)
            least = _mm_min_ps(_mm_loadu_ps(pair + (size_t)side[k2] * dp + i), least);
          most = _mm_max_ps(least, most);
        }
      }
      most = _mm_max_ps(most, _mm_movehl_ps(most, most));
      most = _mm_max_ps(most, _mm_shuffle_ps(most, most, 1));
      curvature = _mm_cvtss_f32(most);
#else
      for (size_t i = 0; i < d; i++) {
        float least = 1;
        for (size_t k2 = 0; k2 < sides_at_b; k2++) least = std::min(least, pair[(size_t)side[k2] * dp + i]);
        curvature = std::max(curvature, least);
      }
#endif
      if (!one_pair || sides_at_b == 0) {
        for (size_t i = 0; i < d; i++) {
          bool matched = false;
          for (size_t k2 = 0; k2 < sides_at_b; k2++)
            if (r[side[k2]].u == r[i].u && r[side[k2]].v == r[i].v) {
              matched = true;
              break;
            }
          if (!matched) {
            curvature = 1;
            break;
          }
        }
      }
      const float c = curvature * length[k];
      if (!best || c < best_cost) {
        best = a->neighbours[k];
        best_cost = c;
      }
    }
    a->collapse = best;
    a->cost = best_cost;
  }

  void drop_if_not_neighbour(PMVertex *v, PMVertex *n) {
    if (std::find(v->neighbours.begin(), v->neighbours.end(), n) == v->neighbours.end()) return;
    for (PMTriangle *f : v->face)
      if (f->has(n)) return;
    remove_shifting(v->neighbours, n);
  }

  // Removes the triangle; `going` (a corner about to be deleted, whose
  // neighbour entries all go then) keeps its entries until that.
  void remove_triangle(PMTriangle *t, const PMVertex *going) {
    PMTriangle *last = triangles.back();
    triangles[(size_t)t->index] = last;
    last->index = t->index;
    triangles.pop_back();
    for (PMVertex *v : t->vertex) remove_shifting(v->face, t);
    for (int k = 0; k < 3; k++) {
      PMVertex *p = t->vertex[k], *q = t->vertex[(k + 1) % 3];
      if (p == going || q == going) continue;
      drop_if_not_neighbour(p, q);
      drop_if_not_neighbour(q, p);
    }
  }

  void replace_corner(PMTriangle *t, PMVertex *old_vertex, PMVertex *new_vertex) {
    t->vertex[t->corner_of(old_vertex)] = new_vertex;
    // A collapse moves the old vertex's triangles last first.
    if (!old_vertex->face.empty() && old_vertex->face[old_vertex->face.size() - 1] == t)
      old_vertex->face.pop_back();
    else
      remove_shifting(old_vertex->face, t);
    new_vertex->face.push_back(t);
    // The old vertex and its corners would drop each other where they no
    // longer share a triangle; it is deleted right after, when every entry
    // of it goes, and removals keep the other entries' order, so those
    // drops are left to the deletion.
    // The two other corners already have each other (they shared the
    // triangle before): only the pairs with the new corner can be missing.
    for (PMVertex *c : t->vertex)
      if (c != new_vertex) {
        add_unique(new_vertex->neighbours, c);
        add_unique(c->neighbours, new_vertex);
      }
    t->compute_normal(vertex_store.data(), at.data());
  }

  void remove_vertex(PMVertex *v) {
    for (PMVertex *n : v->neighbours) remove_shifting(n->neighbours, v);
    v->neighbours.clear();
    PMVertex *last = vertices.back();
    // The last vertex takes v's place in the list, an earlier place, which
    // can only move it up the heap.
    if (search == REDUCE_QUEUE) heap_remove(v);
    vertices[(size_t)v->index] = last;
    last->index = v->index;
    vertices.pop_back();
    if (search == REDUCE_QUEUE && last != v) {
      heap[(size_t)last->heap_place].index = last->index;
      sift_up((size_t)last->heap_place);
    }
  }
};

// The object's mesh (qb_object_to_mesh) without its edges, which the
// reduction keeps its own way.
QBMesh_t *triangle_mesh(QBObject *object) {
  QBMesh_t *mesh = qb_new_mesh();
  mesh->num_triangles = qb_object_get_meshtriangle_array(object, &mesh->triangles);
  if (mesh->num_triangles == 0) {
    qb_mesh_free(mesh);
    return nullptr;
  }
  qb_mesh_get_object_vertices(object, mesh);
  return mesh;
}

// Totals of one run of the command.
struct Totals {
  int vertices = 0, triangles = 0;
};

// The normals of the new object, as qb_object_refresh gives them: with its
// lists at hand, every normal is worked out in one pass without walking
// the lists to find what is out of date. The pass that follows only the
// dirty vertices applies the crease rule at 0 and 180 degrees as at any
// other angle, where the full one has rules of its own: there the refresh
// itself runs. That refresh leaves the vertices' index fields at 0.
void refresh_new(QBObject *o, const std::vector<Vertex *> &vertex_list, const std::vector<Surface *> &surface_list) {
  if (o->crease_angle == 0.0f || o->crease_angle == 180.0f) {
    qb_object_refresh(o);
    return;
  }
  qb_object_refresh_all(o, surface_list, vertex_list);
  for (Vertex *v : vertex_list) v->index = 0;
}

// Progress of the collapses of one object; true when Escape was pressed.
bool reduce_stopped(int done, int total) {
  if (total < 2000 || done % 256 != 0) return false;
  set_progress_bar_tick(total, done);
  return check_escape_pressed() != 0;
}

// The reduction of one object; null when it has no triangle or the user
// stopped (then *stopped is set).
QBObject *reduce_one(QBObject *object, int percentage, ReduceSearch search, Totals *totals, bool *stopped) {
  QBMesh_t *mesh = triangle_mesh(object);
  if (!mesh) return nullptr;
  Reduction r(mesh, search);
  const int target = (int)((long long)percentage * mesh->num_vertices / 100);
  model_message("Reducing '%s' v:%d, tri:%d, target v:%d", qb_object_get_name(object) ? qb_object_get_name(object) : "",
                mesh->num_vertices, mesh->num_triangles, target);
  const int start_vertices = r.vertex_count(), start_triangles = r.triangle_count();
  const int to_remove = start_vertices - target;
  int done = 0;
  while (r.vertex_count() > target) {
    PMVertex *v = r.cheapest();
    r.collapse(v, v->collapse);
    if (stopped && reduce_stopped(++done, to_remove)) {
      *stopped = true;
      qb_mesh_free(mesh);
      return nullptr;
    }
  }
  if (totals) {
    totals->vertices += start_vertices - r.vertex_count();
    totals->triangles += start_triangles - r.triangle_count();
  }
  std::vector<Vertex *> vertex_list;
  std::vector<Surface *> surface_list;
  QBObject *result = r.build(vertex_list, surface_list);
  object_copy_data(object, result);
  refresh_new(result, vertex_list, surface_list);
  qb_mesh_free(mesh);
  return result;
}

// One reduction per object of the tree, each before its children; an
// object met again (below another selected one) is reduced from its
// earlier result.
bool reduce_tree(QBObject *object, int percentage, Totals *totals,
                 std::vector<std::pair<QBObject *, QBObject *>> *results) {
  bool stopped = false;
  auto earlier = std::find_if(results->begin(), results->end(), [object](auto &r) { return r.first == object; });
  QBObject *source = earlier != results->end() ? earlier->second : object;
  QBObject *result = reduce_one(source, percentage, REDUCE_QUEUE, totals, &stopped);
  if (stopped) return false;
  if (result) {
    if (earlier != results->end()) {
      object_free(earlier->second);
      earlier->second = result;
    } else {
      results->push_back({object, result});
    }
  }
  for (listitem *k = object->children; k; k = k->next)
    if (!reduce_tree(static_cast<QBObject *>(k->data), percentage, totals, results)) return false;
  return true;
}

}  // namespace

QBObject *object_reduce_with(QBObject *object, int percentage, ReduceSearch search) {
  if (!object) return nullptr;
  return reduce_one(object, percentage, search, nullptr, nullptr);
}

QBObject *object_reduce(QBObject *object, int percentage) { return object_reduce_with(object, percentage, REDUCE_QUEUE); }

void selected_objects_reduce(int percentage) {
  percentage = std::clamp(percentage, 0, 100);
  const int keep = prefs_reduce_keep_original;
  listitem *selected = qb_selection_get_objects();
  if (!selected) {
    model_message("Reduce: select some objects to reduce");
    return;
  }
  model_message("reduce...");
  Totals totals;
  std::vector<std::pair<QBObject *, QBObject *>> results;
  bool completed = true;
  for (listitem *l = selected; l && completed; l = l->next)
    completed = reduce_tree(static_cast<QBObject *>(l->data), percentage, &totals, &results);
  list_free(&selected);
  if (progress_bar_is_visible()) set_progress_bar(0);
  if (!completed) {
    for (auto &r : results) object_free(r.second);
    model_message("reduce cancelled");
    return;
  }
  listitem *out = nullptr;
  if (keep) {
    for (auto &r : results) list_add_item(&out, r.second);
    if (!add_undoable_world_add_objectlist("reduce", out))
      for (auto &r : results) object_free(r.second);
  } else if (add_undoable_all("reduce")) {
    for (auto &r : results) {
      qb_object_replace_geometry(r.first, r.second);
      object_free(r.second);
      list_add_item(&out, r.first);
    }
    clear_selection();
    qb_selection_select_objectlist(out);
  } else {
    for (auto &r : results) object_free(r.second);
  }
  list_free(&out);
  selected_objects_refresh();
  model_feedback.status();
  model_feedback.redraw_all();
  model_message("vertices removed %d, triangles removed: %d", totals.vertices, totals.triangles);
}
