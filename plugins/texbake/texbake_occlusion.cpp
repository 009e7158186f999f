// Shadow and occlusion rays: the exact test of one ray against one
// geometry record, and the tree that finds the records a ray may meet.
//
// The answer is defined by the records alone: a ray is blocked when some
// record other than the shaded triangle's gives zalrtt_triangle_hit t with
// 1e-4 < t <= distance. The tree only skips records whose boxes the ray
// segment misses; its boxes are padded and its segment lengthened, so
// rounding can never skip a record that the exact test would hit, and the
// tree answers exactly what the plain loop answers.
//
// The tree is a bounding-volume hierarchy built top-down by the surface-area
// heuristic over 16 bins of the centroids (O(n log n)); rays walk it
// depth-first, nearer child first, and stop at the first hit.
#include <math.h>

#include <algorithm>
#include <new>

#include "texbake.h"

namespace {

using zalrtt::cross;
using zalrtt::dot;
using zalrtt::sub;
inline bool finite3(Point3 p) { return isfinite(p.x) && isfinite(p.y) && isfinite(p.z); }

const float kHitMin = 1e-4f;

}  // namespace

namespace {

// |w + t D|^2 = r^2 with w = origin - centre: a t^2 + b t + c = 0.
struct SphereQuadratic {
  float a, b, disc;
  SphereQuadratic(Point3 origin, Point3 direction, Point3 centre, float radius) {
    const Point3 w = sub(origin, centre);
    a = dot(direction, direction);
    b = 2 * dot(direction, w);
    const float c = dot(w, w) - radius * radius;
    disc = b * b - 4 * a * c;
  }
  // Whether the larger root is >= 0 (the ray meets the sphere ahead).
  bool ahead() const {
    if (!(a > 0) || disc < 0) return false;
    return b <= 0 || -b + sqrtf(disc) >= 0;
  }
};

}  // namespace

float zalrtt_sphere_exit(Point3 origin, Point3 direction, Point3 centre, float radius) {
  const SphereQuadratic q(origin, direction, centre, radius);
  if (!q.ahead()) return -1;
  const float t = (-q.b + sqrtf(q.disc)) / (2 * q.a);
  return t >= 0 ? t : -1;
}

float zalrtt_ray_triangle(Point3 p, Point3 d, Point3 v0, Point3 v1, Point3 v2) {
  const Point3 e1 = sub(v1, v0), e2 = sub(v2, v0);
  const Point3 pv = cross(d, e2);
  const float det = dot(e1, pv);
  const Point3 s = sub(p, v0);
  const float u = dot(s, pv);
  const Point3 q = cross(s, e1);
  const float v = dot(d, q);
  if (det > 1e-5f) {
    if (u < 0 || u > det || v < 0 || u + v > det) return -1;
  } else if (det < -1e-5f) {
    if (u > 0 || u < det || v > 0 || u + v < det) return -1;
  } else {
    return -1;
  }
  const float bu = u / det, bv = v / det;
  if (bu > 0.9999f || bu < 1e-4f || bv > 0.9999f || bv < 1e-4f) return -1;
  return dot(e2, q) / det;
}

float zalrtt_triangle_hit(Point3 origin, Point3 direction, const zalrtt_triangle *t) {
  if (!SphereQuadratic(origin, direction, t->centroid, t->radius).ahead()) return -1;
  return zalrtt_ray_triangle(origin, direction, t->corner[0], t->corner[1], t->corner[2]);
}

static inline bool record_blocks(Point3 o, Point3 d, float distance, const zalrtt_triangle &t,
                                 int shaded) {
  if (t.index == shaded) return false;
  const float hit = zalrtt_triangle_hit(o, d, &t);
  return hit > kHitMin && hit <= distance;
}

static bool ray_is_usable(Point3 o, Point3 d, float distance) {
  return finite3(o) && finite3(d) && dot(d, d) > 0 && !isnan(distance);
}

bool zalrtt_ray_blocked_plain(Point3 o, Point3 d, float distance, const zalrtt_context *c) {
  if (!ray_is_usable(o, d, distance)) return false;
  for (const zalrtt_triangle &t : c->list)
    if (record_blocks(o, d, distance, t, c->shaded)) return true;
  return false;
}

// ---------------------------------------------------------------- building

namespace {

struct Box {
  float lo[3] = {INFINITY, INFINITY, INFINITY};
  float hi[3] = {-INFINITY, -INFINITY, -INFINITY};
  void grow(const float p[3]) {
    for (int a = 0; a < 3; a++) {
      lo[a] = std::min(lo[a], p[a]);
      hi[a] = std::max(hi[a], p[a]);
    }
  }
  void grow(const Box &b) {
    for (int a = 0; a < 3; a++) {
      lo[a] = std::min(lo[a], b.lo[a]);
      hi[a] = std::max(hi[a], b.hi[a]);
    }
  }
  float area() const {
    if (lo[0] > hi[0]) return 0;
    const float x = hi[0] - lo[0], y = hi[1] - lo[1], z = hi[2] - lo[2];
    return x * y + y * z + z * x;
  }
};

struct Prim {
  Box box;
  float centre[3];
  int index; /* in the geometry list */
};

const int kBins = 16;
const int kLeafMax = 4;
// Below this depth every split halves the node, so no walk needs a deeper
// stack than kMaxDepth.
const int kSahDepth = 48;
const int kMaxDepth = 96;

struct Builder {
  std::vector<Prim> prims;
  zalrtt_tree *tree;

  void make_node(int node, int first, int count, int depth) {
    Box box, centres;
    for (int i = first; i < first + count; i++) {
      const Prim &p = prims[i];
      box.grow(p.box);
      centres.grow(p.centre);
    }
    zalrtt_node &n = tree->nodes[node];
    for (int a = 0; a < 3; a++) {
      // Padding keeps rounding in the ray-box test from skipping a record.
      const float pad = 1e-5f * std::max(fabsf(box.lo[a]), fabsf(box.hi[a])) + 1e-6f;
      n.lo[a] = box.lo[a] - pad;
      n.hi[a] = box.hi[a] + pad;
    }
    n.first = first;
    n.count = count;
    if (count <= kLeafMax) return;

    // The cheapest split over the bins of each axis.
    int best_axis = -1, best_bin = 0;
    float best_cost = box.area() * (float)count;
    for (int a = 0; depth < kSahDepth && a < 3; a++) {
      const float extent = centres.hi[a] - centres.lo[a];
      if (!(extent > 0)) continue;
      Box bins[kBins];
      int counts[kBins] = {};
      const float scale = kBins / extent;
      for (int i = first; i < first + count; i++) {
        const Prim &p = prims[i];
        const int b = std::min(kBins - 1, (int)((p.centre[a] - centres.lo[a]) * scale));
        bins[b].grow(p.box);
        counts[b]++;
      }
      float right_area[kBins];
      int right_count[kBins];
      Box acc;
      int n_acc = 0;
      for (int b = kBins - 1; b > 0; b--) {
        acc.grow(bins[b]);
        n_acc += counts[b];
        right_area[b] = acc.area();
        right_count[b] = n_acc;
      }
      Box left;
      int n_left = 0;
      for (int b = 0; b < kBins - 1; b++) {
        left.grow(bins[b]);
        n_left += counts[b];
        if (n_left == 0 || right_count[b + 1] == 0) continue;
        const float cost = left.area() * n_left + right_area[b + 1] * right_count[b + 1];
        if (cost < best_cost) {
          best_cost = cost;
          best_axis = a;
          best_bin = b;
        }
      }
    }
    int mid;
    if (best_axis < 0) {
      // No split pays, or every centre coincides: split in the middle of
      // the order, unless the node is small enough to stay a leaf.
      if (count <= 2 * kLeafMax && depth < kSahDepth) return;
      mid = first + count / 2;
    } else {
      const float extent = centres.hi[best_axis] - centres.lo[best_axis];
      const float scale = kBins / extent;
      Prim *begin = prims.data() + first, *end = begin + count;
      Prim *split = std::partition(begin, end, [&](const Prim &p) {
        const int b =
            std::min(kBins - 1, (int)((p.centre[best_axis] - centres.lo[best_axis]) * scale));
        return b <= best_bin;
      });
      mid = (int)(split - prims.data());
    }
    const int left = (int)tree->nodes.size();
    tree->nodes.push_back({});
    tree->nodes.push_back({});
    tree->nodes[node].first = left;
    tree->nodes[node].count = 0;
    make_node(left, first, mid - first, depth + 1);
    make_node(left + 1, mid, first + count - mid, depth + 1);
  }
};

}  // namespace

int zalrtt_buildtree(zalrtt_context *context) {
  zalrtt_destroy_tree(&context->tree);
  try {
    Builder b;
    b.tree = &context->tree;
    const int n = (int)context->list.size();
    b.prims.reserve(n);
    for (int i = 0; i < n; i++) {
      const zalrtt_triangle &t = context->list[i];
      // A record with a corner that is not finite can never be hit.
      if (!finite3(t.corner[0]) || !finite3(t.corner[1]) || !finite3(t.corner[2])) continue;
      Prim p;
      for (const Point3 &c : t.corner) {
        const float q[3] = {c.x, c.y, c.z};
        p.box.grow(q);
      }
      for (int a = 0; a < 3; a++) p.centre[a] = 0.5f * (p.box.lo[a] + p.box.hi[a]);
      p.index = i;
      b.prims.push_back(p);
    }
    if (b.prims.empty()) return 1;
    context->tree.nodes.reserve(2 * b.prims.size() / kLeafMax + 2);
    context->tree.nodes.push_back({});
    b.make_node(0, 0, (int)b.prims.size(), 0);
    // The leaves' records in walk order, next to each other.
    context->tree.order.reserve(b.prims.size());
    context->tree.triangles.reserve(b.prims.size());
    for (const Prim &p : b.prims) {
      context->tree.order.push_back(p.index);
      context->tree.triangles.push_back(context->list[p.index]);
    }
  } catch (const std::bad_alloc &) {
    zalrtt_destroy_tree(&context->tree);
    message_dialog("Out of memory");
    return 0;
  }
  return 1;
}

void zalrtt_destroy_tree(zalrtt_tree *tree) {
  std::vector<zalrtt_node>().swap(tree->nodes);
  std::vector<int>().swap(tree->order);
  std::vector<zalrtt_triangle>().swap(tree->triangles);
}

// ---------------------------------------------------------------- rays

namespace {

// A ray as the walk uses it: for each axis the box side met first.
struct WalkRay {
  float o[3], inv[3];
  int near[3], far_side[3];  // offsets into a node's lo[3], hi[3]
  float far;
};

// Entry parameter of the segment [0, far] in the box, or -1 when it misses.
inline float box_entry(const zalrtt_node &n, const WalkRay &r) {
  const float *b = n.lo;  // lo and hi follow each other
  float t0 = 0, t1 = r.far;
  for (int a = 0; a < 3; a++) {
    const float tn = (b[r.near[a]] - r.o[a]) * r.inv[a];
    const float tf = (b[r.far_side[a]] - r.o[a]) * r.inv[a];
    // NaN (a direction component of 0 with the origin on a slab plane)
    // leaves the interval as it is: the box is not skipped on a guess.
    if (tn > t0) t0 = tn;
    if (tf < t1) t1 = tf;
  }
  return t0 <= t1 ? t0 : -1;
}

}  // namespace

bool zalrtt_ray_blocked(Point3 origin, Point3 d, float distance, const zalrtt_context *c) {
  if (c->ray_log) c->ray_log->push_back({origin, d, distance, c->shaded});
  if (c->plain_occlusion) return zalrtt_ray_blocked_plain(origin, d, distance, c);
  if (!ray_is_usable(origin, d, distance)) return false;
  const zalrtt_tree &tree = c->tree;
  if (tree.nodes.empty()) return false;
  WalkRay r;
  const float o[3] = {origin.x, origin.y, origin.z}, dir[3] = {d.x, d.y, d.z};
  for (int a = 0; a < 3; a++) {
    r.o[a] = o[a];
    r.inv[a] = 1 / dir[a];
    const bool negative = std::signbit(r.inv[a]);
    r.near[a] = negative ? 3 + a : a;
    r.far_side[a] = negative ? a : 3 + a;
  }
  // The segment is lengthened a little so that a hit the exact test puts
  // at t <= distance is never outside it.
  r.far = distance * (1 + 1e-5f) + 1e-5f;
  int stack[kMaxDepth + 1];
  int top = 0;
  int node = 0;
  if (box_entry(tree.nodes[0], r) < 0) return false;
  for (;;) {
    const zalrtt_node &n = tree.nodes[node];
    if (n.count > 0) {
      for (int i = n.first; i < n.first + n.count; i++)
        if (record_blocks(origin, d, distance, tree.triangles[i], c->shaded)) return true;
    } else {
      const float ta = box_entry(tree.nodes[n.first], r);
      const float tb = box_entry(tree.nodes[n.first + 1], r);
      if (ta >= 0 && tb >= 0) {
        const bool a_first = ta <= tb;
        stack[top++] = a_first ? n.first + 1 : n.first;
        node = a_first ? n.first : n.first + 1;
        continue;
      }
      if (ta >= 0 || tb >= 0) {
        node = ta >= 0 ? n.first : n.first + 1;
        continue;
      }
    }
    if (top == 0) return false;
    node = stack[--top];
  }
}
