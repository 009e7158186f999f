// The incremental 3D convex hull: a tetrahedron from the first points that
// span space, then each further point, in list order, replaces the faces it
// sees by a cone of new faces from the horizon to itself.
//
// The hull's vertices, edges and faces behave as circular lists in which a
// new record goes right after the head: such a list reads head first, then
// the other records newest first. Records are kept in arrays in the order
// they are made (a record that goes is reused by a later one, which gets a
// new number), so that order is the head followed by descending numbers;
// the horizon is walked and the faces are given back in it, which fixes
// the order and orientation of every face exactly as the plain lists would.
//
// Each point not yet added waits on one face it sees (a face keeps its
// waiting points together in one pool); a point that sees no face lies
// inside the hull and never will see one, so the points are taken in list
// order from a queue of the faces by their first waiting point. When its
// turn comes, the faces a point sees are found from its face across edges
// (they form one patch), and the points that waited on them move to a cone
// face they see or, seeing none, drop out.
// The volume sign used there is exact (the face's normal is kept in 64 bits,
// the product in 128): it is the sign of the volume itself. The volume test
// by the rules of the hull (32-bit wrap, double fallback) gives the same sign
// except perhaps for a volume near zero when the coordinates are so far apart
// that the double rounds; there it can see faces across the hull, so when
// such a volume comes up, or the coordinates are too far apart for the exact
// form, the run starts again testing every face with the rules' test.
// Everything lives in the run's arrays: a stop for want of memory leaves
// nothing behind.
#include "shapes/convex_hull.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <utility>

size_t convex_hull_record_limit = std::numeric_limits<size_t>::max();

HullPoint convex_hull_grid_point(const Point3 &p) {
  HullPoint g;
  const float c[3] = {p.x, p.y, p.z};
  for (int k = 0; k < 3; k++) {
    double d = std::trunc((double)c[k] * 100000.0);
    const double limit = 9.2e18;
    g[(size_t)k] = d != d ? 0 : d >= limit ? (int64_t)limit : d <= -limit ? -(int64_t)limit : (int64_t)d;
  }
  return g;
}

int convex_hull_volume_sign(const HullPoint &a, const HullPoint &b, const HullPoint &c, const HullPoint &p) {
  // 32-bit wrap-around, defined: the products in unsigned 64 bits (a ring
  // whose low 32 bits are those of the 32-bit products), then truncated.
  uint64_t ax = (uint64_t)a[0] - (uint64_t)p[0], ay = (uint64_t)a[1] - (uint64_t)p[1], az = (uint64_t)a[2] - (uint64_t)p[2];
  uint64_t bx = (uint64_t)b[0] - (uint64_t)p[0], by = (uint64_t)b[1] - (uint64_t)p[1], bz = (uint64_t)b[2] - (uint64_t)p[2];
  uint64_t cx = (uint64_t)c[0] - (uint64_t)p[0], cy = (uint64_t)c[1] - (uint64_t)p[1], cz = (uint64_t)c[2] - (uint64_t)p[2];
  uint64_t wrapped = ax * (by * cz - bz * cy) + ay * (bz * cx - bx * cz) + az * (bx * cy - by * cx);
  const int32_t vol32 = (int32_t)(uint32_t)wrapped;
  double dax = (double)a[0] - (double)p[0], day = (double)a[1] - (double)p[1], daz = (double)a[2] - (double)p[2];
  double dbx = (double)b[0] - (double)p[0], dby = (double)b[1] - (double)p[1], dbz = (double)b[2] - (double)p[2];
  double dcx = (double)c[0] - (double)p[0], dcy = (double)c[1] - (double)p[1], dcz = (double)c[2] - (double)p[2];
  double vold = dax * (dby * dcz - dbz * dcy) + day * (dbz * dcx - dbx * dcz) + daz * (dbx * dcy - dby * dcx);
  double volume = std::fabs((double)vol32 - vold) < 1 ? (double)vol32 : vold;
  // Negative volume: p sees the face.
  return volume <= -1 ? 1 : volume >= 1 ? -1 : 0;
}

namespace {

const int kNone = -1;

struct HEdge {
  int adjface[2] = {kNone, kNone};
  int endpts[2] = {kNone, kNone};
  int newface = kNone;
  int stamp = kNone; /* last point whose walk took it */
  int64_t serial = 0;
  bool remove = false, alive = true;
};

struct HFace {
  int edge[3] = {kNone, kNone, kNone};
  int vertex[3] = {kNone, kNone, kNone};
  int stamp = kNone; /* last point tested against it */
  int waiting = 0;   /* points waiting on it, from waiting_from in the pool */
  size_t waiting_from = 0;
  int64_t serial = 0;
  int64_t normal[3] = {0, 0, 0}; /* (b - a) x (c - a), exact */
  __int128 offset = 0;           /* normal . a, a from the corner of the box */
  bool visible = false, alive = true;
};

// Records by making number; the list reads head, then the rest newest first.
// Places of records that went are reused.
template <typename T>
struct RecordList {
  std::vector<T> items;
  std::vector<int> unused;
  int head = kNone, newest = kNone;
  int64_t made = 0;
  int live = 0;

  int make() {
    int id;
    if (!unused.empty()) {
      id = unused.back();
      unused.pop_back();
      items[(size_t)id] = T();
    } else {
      items.emplace_back();
      id = (int)items.size() - 1;
    }
    items[(size_t)id].serial = made++;
    if (head == kNone) head = id;
    newest = id;
    live++;
    return id;
  }
  void kill(int id) {
    unused.push_back(id);
    items[(size_t)id].alive = false;
    live--;
  }
  // After deletions: the head, when gone, passes to the first live record
  // after it, which is the newest live one.
  void settle_head() {
    if (head != kNone && items[(size_t)head].alive) return;
    head = newest != kNone && items[(size_t)newest].alive ? newest : kNone;
    if (head != kNone) return;
    for (int id = 0; id < (int)items.size(); id++)
      if (items[(size_t)id].alive && (head == kNone || items[(size_t)id].serial > items[(size_t)head].serial)) head = id;
  }
  // Sorts ids of live records into list order.
  void sort_in_list_order(std::vector<int> *ids) const {
    const int h = head;
    const std::vector<T> &r = items;
    std::sort(ids->begin(), ids->end(), [h, &r](int x, int y) {
      if (x == h || y == h) return x == h && y != h;
      return r[(size_t)x].serial > r[(size_t)y].serial;
    });
  }
};

// A volume near zero where the rules' test may round: start again.
struct NotExact {};

}  // namespace

size_t convex_hull_runs_on_every_face = 0;

namespace {

class HullBuilder {
 public:
  HullBuilder(const std::vector<HullPoint> &points, bool every_face) : p(points), n((int)points.size()), every_face(every_face) {}

  int run(std::vector<HullTriangle> *out) {
    for (int i = 0; i < n; i++) count_record();
    if (!every_face && !measure_range()) {
      every_face = true;
      convex_hull_runs_on_every_face++;
    }
    if (!tetrahedron()) return 0;
    if (every_face) {
      for (int i = 0; i < n; i++)
        if (std::find(std::begin(first_four), std::end(first_four), at(i)) == std::end(first_four))
          add_point_testing_every_face(at(i));
    } else {
      // The next point in list order that sees a face heads its face's
      // waiting points; the others see none and are passed over.
      while (!next_up.empty()) {
        std::pop_heap(next_up.begin(), next_up.end(), later);
        const Turn t = next_up.back();
        next_up.pop_back();
        const HFace &f = faces.items[(size_t)t.face];
        if (f.alive && f.serial == t.serial) add_point(at(t.turn), t.face);
      }
    }
    out->clear();
    std::vector<int> live;
    live.reserve((size_t)faces.live);
    for (int id = 0; id < (int)faces.items.size(); id++)
      if (faces.items[(size_t)id].alive) live.push_back(id);
    faces.sort_in_list_order(&live);
    for (int id : live) {
      const HFace &f = faces.items[(size_t)id];
      out->push_back({f.vertex[0], f.vertex[1], f.vertex[2]});
    }
    return 1;
  }

 private:
  const std::vector<HullPoint> &p;
  const int n;
  bool every_face;
  bool exact_range = false; /* the rules' test is exact for every four points */
  __int128 near_zero = 0;   /* volumes up to this may be signed otherwise by the rules' test */
  int first_four[4] = {kNone, kNone, kNone, kNone}; /* the tetrahedron's corners */
  // One pool holds every face's waiting points in one run (ascending, so
  // that the points are read nearly in turn); the runs of faces gone are
  // left behind and the pool is packed when it fills.
  using Waiting = int;
  std::unique_ptr<Waiting[]> pool;
  size_t pool_size = 0, pool_top = 0;
  // Faces by the turn of their next waiting point, soonest on top. A face
  // keeps its waiting points while it lives; entries of faces gone are
  // passed over.
  struct Turn {
    int turn, face;
    int64_t serial;
  };
  static bool later(const Turn &a, const Turn &b) { return a.turn > b.turn; }
  std::vector<Turn> next_up;
  // The duplicate edges of the vertices at the horizon (open addressing).
  std::vector<std::pair<int, int>> duplicate_slots = std::vector<std::pair<int, int>>(64, {kNone, kNone});
  std::vector<size_t> duplicate_used;
  int64_t low[3] = {0, 0, 0};
  std::vector<int> destination;  /* of each point leaving the seen faces: a place in cone */
  std::vector<size_t> arrivals; /* points going to each cone face */
  std::vector<int> soonest;     /* the first of them to come */
  std::vector<size_t> fill;     /* next free place in each cone face's run */

  struct Run {
    const Waiting *from, *to;
    const Waiting *begin() const { return from; }
    const Waiting *end() const { return to; }
  };
  Run run_of(int face) const {
    const HFace &f = faces.items[(size_t)face];
    return {pool.get() + f.waiting_from, pool.get() + f.waiting_from + f.waiting};
  }
  RecordList<HEdge> edges;
  RecordList<HFace> faces;
  size_t records = 0;

  // The i-th point in list order: first, last, second-to-last, ..., second.
  int at(int i) const { return i == 0 ? 0 : n - i; }
  int turn_of(int point) const { return point == 0 ? 0 : n - point; }

  void queue(int face, int point) {
    next_up.push_back({turn_of(point), face, faces.items[(size_t)face].serial});
    std::push_heap(next_up.begin(), next_up.end(), later);
  }
  // The waiting point that comes first, of two.
  int sooner(int a, int b) const { return a == kNone || (b != kNone && turn_of(b) < turn_of(a)) ? b : a; }

  size_t duplicate_slot(int vertex) const {
    const size_t mask = duplicate_slots.size() - 1;
    size_t h = ((uint32_t)vertex * 2654435761u) & mask;
    while (duplicate_slots[h].first != kNone && duplicate_slots[h].first != vertex) h = (h + 1) & mask;
    return h;
  }
  int duplicate(int vertex) const { return duplicate_slots[duplicate_slot(vertex)].second; }
  void set_duplicate(int vertex, int edge) {
    if (2 * (duplicate_used.size() + 1) > duplicate_slots.size()) {
      std::vector<std::pair<int, int>> old;
      for (size_t h : duplicate_used) old.push_back(duplicate_slots[h]);
      duplicate_slots.assign(2 * duplicate_slots.size(), {kNone, kNone});
      duplicate_used.clear();
      for (const auto &e : old) {
        const size_t h = duplicate_slot(e.first);
        duplicate_slots[h] = e;
        duplicate_used.push_back(h);
      }
    }
    const size_t h = duplicate_slot(vertex);
    if (duplicate_slots[h].first == kNone) duplicate_used.push_back(h);
    duplicate_slots[h] = {vertex, edge};
  }
  void clear_duplicates() {
    for (size_t h : duplicate_used) duplicate_slots[h] = {kNone, kNone};
    duplicate_used.clear();
  }

  void count_record() {
    if (++records > convex_hull_record_limit) throw std::bad_alloc();
  }

  // Whether the exact volume fits: coordinates no farther apart than 2^30
  // (normals in 64 bits) and within 2^52 (the rules' doubles hold them).
  // Also how near zero a volume must be for the rules' test to be in doubt.
  bool measure_range() {
    if (p.empty()) return true;
    int64_t lo[3], hi[3];
    for (int k = 0; k < 3; k++) lo[k] = hi[k] = p[0][(size_t)k];
    for (const HullPoint &q : p)
      for (int k = 0; k < 3; k++) {
        lo[k] = std::min(lo[k], q[(size_t)k]);
        hi[k] = std::max(hi[k], q[(size_t)k]);
      }
    const int64_t kMaxSpan = int64_t(1) << 30, kMaxCoordinate = int64_t(1) << 52;
    __int128 product = 1;
    for (int k = 0; k < 3; k++) {
      if (lo[k] <= -kMaxCoordinate || hi[k] >= kMaxCoordinate) return false;
      const int64_t span = hi[k] - lo[k];
      if (span >= kMaxSpan) return false;
      product *= span;
      low[k] = lo[k];
    }
    // Every partial sum of the rules' double volume is below 6 times the
    // product of the spans: up to 2^53 all of them are exact integers.
    exact_range = 6 * product <= ((__int128)1 << 53);
    // Otherwise the double is off by less than 30 roundings of that size.
    near_zero = (product >> 46) + 2;
    return true;
  }

  bool collinear(int a, int b, int c) const {
    const HullPoint &A = p[(size_t)a], &B = p[(size_t)b], &C = p[(size_t)c];
    // Exact in 128 bits: the products of 64-bit differences cannot wrap.
    using W = __int128;
    return (W)(B[1] - A[1]) * (C[2] - A[2]) == (W)(B[2] - A[2]) * (C[1] - A[1]) &&
           (W)(B[2] - A[2]) * (C[0] - A[0]) == (W)(C[2] - A[2]) * (B[0] - A[0]) &&
           (W)(B[1] - A[1]) * (C[0] - A[0]) == (W)(C[1] - A[1]) * (B[0] - A[0]);
  }

  // The rules' volume test: 1 when the point sees the face.
  int rules_sign(int face, int point) const {
    const HFace &f = faces.items[(size_t)face];
    return convex_hull_volume_sign(p[(size_t)f.vertex[0]], p[(size_t)f.vertex[1]], p[(size_t)f.vertex[2]], p[(size_t)point]);
  }

  // The same from the exact volume. A volume so near zero that the rules'
  // test may round it the other way means points (nearly) in the plane of
  // a face, where that test may see faces this way would not look at: the
  // run starts again on every face. Repeated points are no such case.
  int sign(int face, int point) const {
    const HFace &f = faces.items[(size_t)face];
    const HullPoint &q = p[(size_t)point];
    const __int128 volume = f.offset - ((__int128)f.normal[0] * (q[0] - low[0]) + (__int128)f.normal[1] * (q[1] - low[1]) +
                                        (__int128)f.normal[2] * (q[2] - low[2]));
    if (!exact_range && volume <= near_zero && volume >= -near_zero && !at_corner(f, point)) throw NotExact();
    return volume < 0 ? 1 : volume > 0 ? -1 : 0;
  }

  // A point at a corner of the face: both tests give 0 exactly (a zero
  // difference vector makes every product 0).
  bool at_corner(const HFace &f, int point) const {
    const HullPoint &q = p[(size_t)point];
    for (int v : f.vertex)
      if (p[(size_t)v] == q) return true;
    return false;
  }

  void set_normal(int face) {
    if (every_face) return;
    HFace &f = faces.items[(size_t)face];
    const HullPoint &a = p[(size_t)f.vertex[0]], &b = p[(size_t)f.vertex[1]], &c = p[(size_t)f.vertex[2]];
    const int64_t u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const int64_t v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    f.normal[0] = u[1] * v[2] - u[2] * v[1];
    f.normal[1] = u[2] * v[0] - u[0] * v[2];
    f.normal[2] = u[0] * v[1] - u[1] * v[0];
    f.offset = (__int128)f.normal[0] * (a[0] - low[0]) + (__int128)f.normal[1] * (a[1] - low[1]) +
               (__int128)f.normal[2] * (a[2] - low[2]);
  }

  int make_edge(int from, int to) {
    count_record();
    int id = edges.make();
    edges.items[(size_t)id].endpts[0] = from;
    edges.items[(size_t)id].endpts[1] = to;
    return id;
  }

  int make_face() {
    count_record();
    const int f = faces.make();
    return f;
  }

  // Room for `more` points at the top of the pool: the runs of live faces
  // move down in order, into a larger pool when they and `more` (with an
  // eighth to spare) do not fit.
  void make_room(size_t more) {
    if (pool_top + more <= pool_size) return;
    std::vector<int> runs;
    size_t live = 0;
    for (int id = 0; id < (int)faces.items.size(); id++) {
      const HFace &f = faces.items[(size_t)id];
      if (f.alive && f.waiting > 0) {
        runs.push_back(id);
        live += (size_t)f.waiting;
      }
    }
    std::sort(runs.begin(), runs.end(),
              [this](int a, int b) { return faces.items[(size_t)a].waiting_from < faces.items[(size_t)b].waiting_from; });
    Waiting *to = pool.get();
    std::unique_ptr<Waiting[]> larger;
    if (live + more > pool_size) {
      pool_size = live + more + (live + more) / 8 + 64;
      larger.reset(new Waiting[pool_size]);
      to = larger.get();
    }
    size_t top = 0;
    for (int id : runs) {
      HFace &f = faces.items[(size_t)id];
      std::copy(pool.get() + f.waiting_from, pool.get() + f.waiting_from + f.waiting, to + top);
      f.waiting_from = top;
      top += (size_t)f.waiting;
    }
    if (larger) pool = std::move(larger);
    pool_top = top;
  }

  // Gives the face a run of `count` places at the top of the pool.
  void give_run(int face, size_t count) {
    HFace &f = faces.items[(size_t)face];
    f.waiting_from = pool_top;
    f.waiting = (int)count;
    pool_top += count;
  }

  bool tetrahedron() {
    if (n < 3) {
      std::printf("All points are Collinear!\n");
      return false;
    }
    // a0 moves on while it and the two after it lie on one line.
    int i0 = 0;
    while (collinear(at(i0), at((i0 + 1) % n), at((i0 + 2) % n))) {
      i0++;
      if ((i0 + 1) % n == 0) {
        std::printf("All points are Collinear!\n");
        return false;
      }
    }
    const int a0 = at(i0), a1 = at((i0 + 1) % n), a2 = at((i0 + 2) % n);
    first_four[0] = a0, first_four[1] = a1, first_four[2] = a2;
    int e0 = make_edge(a0, a1), e1 = make_edge(a1, a2), e2 = make_edge(a2, a0);
    int f = make_face();
    {
      HFace &face = faces.items[(size_t)f];
      face.edge[0] = e0, face.edge[1] = e1, face.edge[2] = e2;
      face.vertex[0] = a0, face.vertex[1] = a1, face.vertex[2] = a2;
    }
    for (int e : {e0, e1, e2}) edges.items[(size_t)e].adjface[0] = f;
    // The fourth point: the first after a2 off the plane of the three.
    int i3 = (i0 + 3) % n, s = 0;
    for (;; i3 = (i3 + 1) % n) {
      if (i3 == i0) {
        std::printf("All points are coplanar!\n");
        return false;
      }
      s = rules_sign(f, at(i3));
      if (s != 0) break;
    }
    const int apex = at(i3);
    first_four[3] = apex;
    if (s > 0) {
      HFace &face = faces.items[(size_t)f];
      std::swap(face.vertex[1], face.vertex[2]);
      std::swap(face.edge[1], face.edge[2]);
    }
    set_normal(f);
    for (int e : {e0, e1, e2}) {
      int cone = make_cone(e, apex);
      edges.items[(size_t)e].adjface[1] = cone;
    }
    clean_up();
    if (every_face) return true;
    // Every point still to add waits on a face of the four it sees.
    std::vector<signed char> seen((size_t)n, -1);
    size_t count[4] = {0, 0, 0, 0};
    int soonest[4] = {kNone, kNone, kNone, kNone};
    for (int v = 0; v < n; v++) {
      if (std::find(std::begin(first_four), std::end(first_four), v) != std::end(first_four)) continue;
      for (int face = 0; face < 4; face++)
        if (sign(face, v) > 0) {
          seen[(size_t)v] = (signed char)face;
          count[face]++;
          soonest[face] = sooner(soonest[face], v);
          break;
        }
    }
    make_room(count[0] + count[1] + count[2] + count[3]);
    size_t fill[4];
    for (int face = 0; face < 4; face++) {
      give_run(face, count[face]);
      fill[face] = faces.items[(size_t)face].waiting_from;
    }
    for (int v = 0; v < n; v++)
      if (seen[(size_t)v] >= 0) pool[fill[seen[(size_t)v]]++] = v;
    for (int face = 0; face < 4; face++)
      if (soonest[face] != kNone) queue(face, soonest[face]);
    return true;
  }

  // The face over edge e and point q, turned against e's face that stays.
  int make_cone(int e, int q) {
    int new_edge[2];
    for (int k = 0; k < 2; k++) {
      const int end = edges.items[(size_t)e].endpts[k];
      new_edge[k] = duplicate(end);
      if (new_edge[k] == kNone) {
        new_edge[k] = make_edge(end, q);
        set_duplicate(end, new_edge[k]);
      }
    }
    const int f = make_face();
    const HEdge &edge = edges.items[(size_t)e];
    const int e0 = edge.endpts[0], e1 = edge.endpts[1];
    int g;
    if (edge.adjface[1] == kNone)
      g = edge.adjface[0];
    else
      g = faces.items[(size_t)edge.adjface[0]].visible ? edge.adjface[1] : edge.adjface[0];
    const HFace &stay = faces.items[(size_t)g];
    int k = 0;
    while (stay.vertex[k] != e1) k++;
    HFace &face = faces.items[(size_t)f];
    if (stay.vertex[(k + 1) % 3] == e0) {
      face.vertex[0] = e0, face.vertex[1] = e1, face.vertex[2] = q;
      face.edge[0] = e, face.edge[1] = new_edge[1], face.edge[2] = new_edge[0];
    } else {
      face.vertex[0] = e1, face.vertex[1] = e0, face.vertex[2] = q;
      face.edge[0] = e, face.edge[1] = new_edge[0], face.edge[2] = new_edge[1];
    }
    set_normal(f);
    for (int ne : new_edge) {
      HEdge &x = edges.items[(size_t)ne];
      if (x.adjface[0] == kNone)
        x.adjface[0] = f;
      else if (x.adjface[1] == kNone)
        x.adjface[1] = f;
    }
    return f;
  }

  std::vector<int> horizon;    /* edges given a cone face */
  std::vector<int> removal;    /* edges between two seen faces */
  std::vector<int> seen_faces; /* faces the point being added sees */
  std::vector<int> walk;       /* edges of the seen faces */
  std::vector<int> cone;       /* the new faces */

  int across(int e, int face) const {
    const HEdge &edge = edges.items[(size_t)e];
    return edge.adjface[0] == face ? edge.adjface[1] : edge.adjface[0];
  }

  // The faces q sees: from the one it waits on, across edges.
  void find_seen_faces(int q, int first) {
    seen_faces.clear();
    faces.items[(size_t)first].visible = true;
    faces.items[(size_t)first].stamp = q;
    seen_faces.push_back(first);
    for (size_t i = 0; i < seen_faces.size(); i++) {
      const int f = seen_faces[i];
      for (int k = 0; k < 3; k++) {
        const int g = across(faces.items[(size_t)f].edge[k], f);
        HFace &next = faces.items[(size_t)g];
        if (next.stamp == q) continue;
        next.stamp = q;
        if (sign(g, q) > 0) {
          next.visible = true;
          seen_faces.push_back(g);
        }
      }
    }
  }

  void add_point_testing_every_face(int q) {
    seen_faces.clear();
    for (int f = 0; f < (int)faces.items.size(); f++)
      if (faces.items[(size_t)f].alive && rules_sign(f, q) > 0) {
        faces.items[(size_t)f].visible = true;
        seen_faces.push_back(f);
      }
    if (seen_faces.empty()) return;
    add_cone(q);
    clean_up();
  }

  void add_point(int q, int first) {
    find_seen_faces(q, first);
    add_cone(q);
    // The points that waited on a seen face move to a cone face they see;
    // seeing none they are inside the new hull.
    // First where each goes, then each cone face's room at once.
    size_t moving = 0;
    for (int f : seen_faces) moving += (size_t)faces.items[(size_t)f].waiting;
    destination.clear();
    destination.reserve(moving);
    arrivals.assign(cone.size(), 0);
    soonest.assign(cone.size(), kNone);
    for (int f : seen_faces)
      for (const Waiting r : run_of(f)) {
        int to = kNone;
        if (r != q) /* the only one added */
          for (size_t c = 0; c < cone.size(); c++)
            if (sign(cone[c], r) > 0) {
              to = (int)c;
              arrivals[c]++;
              soonest[c] = sooner(soonest[c], r);
              break;
            }
        destination.push_back(to);
      }
    size_t total = 0;
    for (size_t a : arrivals) total += a;
    make_room(total);
    fill.resize(cone.size());
    for (size_t c = 0; c < cone.size(); c++) {
      give_run(cone[c], arrivals[c]);
      fill[c] = faces.items[(size_t)cone[c]].waiting_from;
    }
    size_t next = 0;
    for (int f : seen_faces) {
      for (const Waiting r : run_of(f)) {
        const int to = destination[next++];
        if (to != kNone) pool[fill[(size_t)to]++] = r;
      }
      faces.items[(size_t)f].waiting = 0;
    }
    for (size_t c = 0; c < cone.size(); c++)
      if (soonest[c] != kNone) queue(cone[c], soonest[c]);
    clean_up();
  }

  // Walks the edges of the seen faces in list order: an edge between two
  // seen faces goes, one with a single seen face gets its cone face.
  void add_cone(int q) {
    walk.clear();
    for (int f : seen_faces)
      for (int e : faces.items[(size_t)f].edge) {
        HEdge &edge = edges.items[(size_t)e];
        if (edge.stamp == q) continue;
        edge.stamp = q;
        walk.push_back(e);
      }
    edges.sort_in_list_order(&walk);
    horizon.clear();
    cone.clear();
    for (int e : walk) {
      HEdge &edge = edges.items[(size_t)e];
      const bool v0 = faces.items[(size_t)edge.adjface[0]].visible;
      const bool v1 = edge.adjface[1] != kNone && faces.items[(size_t)edge.adjface[1]].visible;
      if (v0 && v1) {
        edge.remove = true;
        removal.push_back(e);
      } else if (v0 || v1) {
        int c = make_cone(e, q);
        edges.items[(size_t)e].newface = c;
        horizon.push_back(e);
        cone.push_back(c);
      }
    }
  }

  void clean_up() {
    for (int e : horizon) {
      HEdge &edge = edges.items[(size_t)e];
      if (edge.newface == kNone) continue;
      if (faces.items[(size_t)edge.adjface[0]].visible)
        edge.adjface[0] = edge.newface;
      else
        edge.adjface[1] = edge.newface;
      edge.newface = kNone;
    }
    horizon.clear();
    // Edges between two seen faces, then the seen faces.
    for (int e : removal) {
      edges.items[(size_t)e].remove = false;
      edges.kill(e);
    }
    removal.clear();
    for (int f : seen_faces) faces.kill(f);
    seen_faces.clear();
    edges.settle_head();
    faces.settle_head();
    clear_duplicates();
  }
};

int build(const std::vector<HullPoint> &points, std::vector<HullTriangle> *faces, bool every_face) {
  HullBuilder builder(points, every_face);
  return builder.run(faces);
}

}  // namespace

bool convex_hull_test_every_face = false;

int convex_hull_3d(const std::vector<HullPoint> &points, std::vector<HullTriangle> *faces) {
  try {
    try {
      return build(points, faces, convex_hull_test_every_face);
    } catch (const NotExact &) {
      convex_hull_runs_on_every_face++;
      return build(points, faces, true);
    }
  } catch (const std::bad_alloc &) {
    faces->clear();
    return -1;
  }
}
