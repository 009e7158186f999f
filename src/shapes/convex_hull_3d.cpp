// The incremental 3D convex hull: a tetrahedron from the first points that
// span space, then each further point, in list order, replaces the faces it
// sees by a cone of new faces from the horizon to itself.
//
// The hull's vertices, edges and faces behave as circular lists in which a
// new record goes right after the head: such a list reads head first, then
// the other records newest first. Records are kept in arrays in the order
// they are made, so that order is the head followed by descending places;
// the horizon is walked and the faces are given back in it, which fixes
// the order and orientation of every face exactly as the plain lists would.
//
// Each point not yet added keeps the faces it sees (its conflicts) and each
// face the points that see it. A new cone face can only be seen by points
// that saw one of the two faces at its horizon edge, so only those are
// tested. Everything lives in the run's arrays: a stop for want of memory
// leaves nothing behind.
#include "shapes/convex_hull.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>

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

struct HVertex {
  int duplicate = kNone; /* edge from this vertex to the point being added */
  int edges = 0;         /* live edges ending here */
  bool processed = false;
  bool deleted = false;
};

struct HEdge {
  int adjface[2] = {kNone, kNone};
  int endpts[2] = {kNone, kNone};
  int newface = kNone;
  bool remove = false, alive = true;
};

struct HFace {
  int edge[3] = {kNone, kNone, kNone};
  int vertex[3] = {kNone, kNone, kNone};
  bool visible = false, alive = true;
  std::vector<int> conflicts; /* points that see it (some may be added by now) */
};

// Records in making order; the list reads head, then the rest newest first.
template <typename T>
struct RecordList {
  std::vector<T> items;
  int head = kNone;
  int live = 0;

  int make() {
    items.emplace_back();
    const int id = (int)items.size() - 1;
    if (head == kNone) head = id;
    live++;
    return id;
  }
  void kill(int id) {
    items[(size_t)id].alive = false;
    live--;
  }
  // After deletions: the head, when gone, passes to the first live record
  // after it, which is the newest live one.
  void settle_head() {
    if (head != kNone && items[(size_t)head].alive) return;
    head = kNone;
    for (int id = (int)items.size() - 1; id >= 0; id--)
      if (items[(size_t)id].alive) {
        head = id;
        break;
      }
  }
  // Sorts ids of live records into list order.
  void sort_in_list_order(std::vector<int> *ids) const {
    const int h = head;
    std::sort(ids->begin(), ids->end(), [h](int x, int y) {
      if (x == h || y == h) return x == h && y != h;
      return x > y;
    });
  }
};

class HullBuilder {
 public:
  explicit HullBuilder(const std::vector<HullPoint> &points) : p(points), vertices(points.size()) {}

  int run(std::vector<HullTriangle> *out) {
    const int n = (int)p.size();
    // List order of the points: first, last, second-to-last, ..., second.
    order.reserve((size_t)n);
    if (n > 0) order.push_back(0);
    for (int i = n - 1; i >= 1; i--) order.push_back(i);
    if (!tetrahedron()) return 0;
    for (int v : order) {
      if (vertices[(size_t)v].processed) continue;
      vertices[(size_t)v].processed = true;
      add_point(v);
    }
    out->clear();
    std::vector<int> live;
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
  std::vector<HVertex> vertices;
  RecordList<HEdge> edges;
  RecordList<HFace> faces;
  std::vector<int> order;
  std::vector<std::vector<int>> point_conflicts; /* faces each point sees */
  std::vector<int> tested_for;                   /* last face each point was tested against */
  size_t records = 0;

  void count_record() {
    if (++records > convex_hull_record_limit) throw std::bad_alloc();
  }

  int sign(int face, int point) const {
    const HFace &f = faces.items[(size_t)face];
    return convex_hull_volume_sign(p[(size_t)f.vertex[0]], p[(size_t)f.vertex[1]], p[(size_t)f.vertex[2]], p[(size_t)point]);
  }

  bool collinear(int a, int b, int c) const {
    const HullPoint &A = p[(size_t)a], &B = p[(size_t)b], &C = p[(size_t)c];
    // Exact in 128 bits: the products of 64-bit differences cannot wrap.
    using W = __int128;
    return (W)(B[1] - A[1]) * (C[2] - A[2]) == (W)(B[2] - A[2]) * (C[1] - A[1]) &&
           (W)(B[2] - A[2]) * (C[0] - A[0]) == (W)(C[2] - A[2]) * (B[0] - A[0]) &&
           (W)(B[1] - A[1]) * (C[0] - A[0]) == (W)(C[1] - A[1]) * (B[0] - A[0]);
  }

  int make_edge(int from, int to) {
    count_record();
    int id = edges.make();
    edges.items[(size_t)id].endpts[0] = from;
    edges.items[(size_t)id].endpts[1] = to;
    vertices[(size_t)from].edges++;
    vertices[(size_t)to].edges++;
    return id;
  }

  int make_face() {
    count_record();
    return faces.make();
  }

  bool tetrahedron() {
    const int n = (int)order.size();
    if (n < 3) {
      std::printf("All points are Collinear!\n");
      return false;
    }
    // a0 moves on while it and the two after it lie on one line.
    int i0 = 0;
    while (collinear(order[(size_t)i0], order[(size_t)((i0 + 1) % n)], order[(size_t)((i0 + 2) % n)])) {
      i0++;
      if ((i0 + 1) % n == 0) {
        std::printf("All points are Collinear!\n");
        return false;
      }
    }
    const int a0 = order[(size_t)i0], a1 = order[(size_t)((i0 + 1) % n)], a2 = order[(size_t)((i0 + 2) % n)];
    for (int v : {a0, a1, a2}) vertices[(size_t)v].processed = true;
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
      s = sign(f, order[(size_t)i3]);
      if (s != 0) break;
    }
    const int apex = order[(size_t)i3];
    vertices[(size_t)apex].processed = true;
    if (s > 0) {
      HFace &face = faces.items[(size_t)f];
      std::swap(face.vertex[1], face.vertex[2]);
      std::swap(face.edge[1], face.edge[2]);
    }
    for (int e : {e0, e1, e2}) {
      int cone = make_cone(e, apex);
      edges.items[(size_t)e].adjface[1] = cone;
    }
    clean_up();
    // Every point still to add learns which of the four faces it sees.
    point_conflicts.assign(p.size(), {});
    tested_for.assign(p.size(), kNone);
    for (int v : order) {
      if (vertices[(size_t)v].processed) continue;
      for (int face = 0; face < (int)faces.items.size(); face++)
        if (sign(face, v) > 0) add_conflict(face, v);
    }
    return true;
  }

  void add_conflict(int face, int point) {
    count_record();
    faces.items[(size_t)face].conflicts.push_back(point);
    point_conflicts[(size_t)point].push_back(face);
  }

  // The face over edge e and point q, turned against e's face that stays.
  int make_cone(int e, int q) {
    int new_edge[2];
    for (int k = 0; k < 2; k++) {
      const int end = edges.items[(size_t)e].endpts[k];
      int &dup = vertices[(size_t)end].duplicate;
      if (dup == kNone) {
        dup = make_edge(end, q);
        touched.push_back(end);
      }
      new_edge[k] = dup;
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
    for (int ne : new_edge) {
      HEdge &x = edges.items[(size_t)ne];
      if (x.adjface[0] == kNone)
        x.adjface[0] = f;
      else if (x.adjface[1] == kNone)
        x.adjface[1] = f;
    }
    return f;
  }

  std::vector<int> touched;    /* vertices given a duplicate edge */
  std::vector<int> horizon;    /* edges given a cone face */
  std::vector<int> removal;    /* edges between two seen faces */
  std::vector<int> seen_faces; /* faces the point being added sees */

  void add_point(int q) {
    std::vector<int> visible;
    for (int f : point_conflicts[(size_t)q])
      if (faces.items[(size_t)f].alive && !faces.items[(size_t)f].visible) {
        faces.items[(size_t)f].visible = true;
        visible.push_back(f);
      }
    std::vector<int>().swap(point_conflicts[(size_t)q]);
    if (visible.empty()) {
      vertices[(size_t)q].deleted = true; /* inside: never on the hull */
      return;
    }
    // The edges of the seen faces, in list order.
    std::vector<int> walk;
    for (int f : visible)
      for (int e : faces.items[(size_t)f].edge) walk.push_back(e);
    std::sort(walk.begin(), walk.end());
    walk.erase(std::unique(walk.begin(), walk.end()), walk.end());
    edges.sort_in_list_order(&walk);
    horizon.clear();
    for (int e : walk) {
      HEdge &edge = edges.items[(size_t)e];
      const bool v0 = faces.items[(size_t)edge.adjface[0]].visible;
      const bool v1 = edge.adjface[1] != kNone && faces.items[(size_t)edge.adjface[1]].visible;
      if (v0 && v1) {
        edge.remove = true;
        removal.push_back(e);
      } else if (v0 || v1) {
        int cone = make_cone(e, q);
        edges.items[(size_t)e].newface = cone;
        horizon.push_back(e);
      }
    }
    // Conflicts of each cone face: among the points that saw either face at its edge.
    for (int e : horizon) {
      const HEdge &edge = edges.items[(size_t)e];
      const int cone = edge.newface;
      for (int side = 0; side < 2; side++) {
        const int f = edge.adjface[side];
        for (int pt : faces.items[(size_t)f].conflicts) {
          if (vertices[(size_t)pt].processed || tested_for[(size_t)pt] == cone) continue;
          tested_for[(size_t)pt] = cone;
          if (sign(cone, pt) > 0) add_conflict(cone, pt);
        }
      }
    }
    for (int f : visible) std::vector<int>().swap(faces.items[(size_t)f].conflicts);
    seen_faces.swap(visible);
    clean_up();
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
    std::vector<int> ends;
    for (int e : removal) {
      HEdge &edge = edges.items[(size_t)e];
      edges.kill(e);
      edge.remove = false;
      for (int end : edge.endpts) {
        vertices[(size_t)end].edges--;
        ends.push_back(end);
      }
    }
    removal.clear();
    for (int f : seen_faces) faces.kill(f);
    seen_faces.clear();
    edges.settle_head();
    faces.settle_head();
    // A vertex left without edges is inside the hull now.
    for (int v : ends)
      if (vertices[(size_t)v].edges == 0) vertices[(size_t)v].deleted = true;
    for (int v : touched) vertices[(size_t)v].duplicate = kNone;
    touched.clear();
  }
};

}  // namespace

int convex_hull_3d(const std::vector<HullPoint> &points, std::vector<HullTriangle> *faces) {
  try {
    HullBuilder builder(points);
    return builder.run(faces);
  } catch (const std::bad_alloc &) {
    faces->clear();
    return -1;
  }
}
