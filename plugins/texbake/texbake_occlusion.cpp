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
// heuristic over 16 bins of the centroids (O(n log n)), then folded into
// nodes of up to four children whose boxes a ray tests together. Rays walk
// it depth-first and stop at the first hit; a record is tested against the
// triangle first (its edges kept with it) and against its bounding sphere
// only on a hit, which asks the same question as the sphere first.
#include <math.h>

#include <algorithm>
#include <new>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

namespace {

// Möller-Trumbore with the margins, from a corner and the two edges from it
// (v1 - v0 and v2 - v0): the one definition both the plain test and the
// tree's records use, so that both give the same float for the same ray.
inline float ray_triangle_edges(Point3 p, Point3 d, Point3 v0, Point3 e1, Point3 e2) {
  const Point3 pv = cross(d, e2);
  const float det = dot(e1, pv);
  const Point3 s = sub(p, v0);
  const float u = dot(s, pv);
  if (det > 1e-5f) {
    if (u < 0 || u > det) return -1;
  } else if (det < -1e-5f) {
    if (u > 0 || u < det) return -1;
  } else {
    return -1;
  }
  const Point3 q = cross(s, e1);
  const float v = dot(d, q);
  if (det > 1e-5f) {
    if (v < 0 || u + v > det) return -1;
  } else {
    if (v > 0 || u + v < det) return -1;
  }
  const float bu = u / det, bv = v / det;
  if (bu > 0.9999f || bu < 1e-4f || bv > 0.9999f || bv < 1e-4f) return -1;
  return dot(e2, q) / det;
}

}  // namespace

float zalrtt_ray_triangle(Point3 p, Point3 d, Point3 v0, Point3 v1, Point3 v2) {
  return ray_triangle_edges(p, d, v0, sub(v1, v0), sub(v2, v0));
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

// A node of the binary tree built first: a leaf (count > 0) holds `count`
// prims from `first`; an inner node (count 0) has its children at `first`
// and `first` + 1. Its box is padded.
struct BinNode {
  float lo[3], hi[3];
  int first;
  int count;
  float area() const {
    const float x = hi[0] - lo[0], y = hi[1] - lo[1], z = hi[2] - lo[2];
    return x * y + y * z + z * x;
  }
};

struct Builder {
  std::vector<Prim> prims;
  std::vector<BinNode> bin;
  zalrtt_tree *tree;
  const std::vector<zalrtt_triangle> *list;

  void make_node(int node, int first, int count, int depth) {
    Box box, centres;
    for (int i = first; i < first + count; i++) {
      const Prim &p = prims[i];
      box.grow(p.box);
      centres.grow(p.centre);
    }
    BinNode &n = bin[node];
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
    const int left = (int)bin.size();
    bin.push_back({});
    bin.push_back({});
    bin[node].first = left;
    bin[node].count = 0;
    make_node(left, first, mid - first, depth + 1);
    make_node(left + 1, mid, first + count - mid, depth + 1);
  }

  static zalrtt_node empty_node() {
    zalrtt_node n;
    for (int c = 0; c < 4; c++) {
      for (int a = 0; a < 3; a++) n.box[0][a][c] = INFINITY, n.box[1][a][c] = -INFINITY;
      n.child[c] = -1;
      n.count[c] = 0;
    }
    return n;
  }

  void set_child(int node, int c, const BinNode &b, int child, int count) {
    zalrtt_node &n = tree->nodes[node];
    for (int a = 0; a < 3; a++) n.box[0][a][c] = b.lo[a], n.box[1][a][c] = b.hi[a];
    n.child[c] = child;
    n.count[c] = count;
  }

  // The records of a leaf in blocks of four, the last one's unused lanes
  // empty (a zero triangle, which no ray hits); the first block's index.
  int leaf_blocks(const BinNode &leaf) {
    const int first = (int)tree->blocks.size();
    for (int i = 0; i < leaf.count; i += 4) {
      zalrtt_block k = {};
      for (int c = 0; c < 4; c++) {
        k.index[c] = -1;
        if (i + c >= leaf.count) continue;
        const zalrtt_triangle &t = (*list)[prims[leaf.first + i + c].index];
        const Point3 e1 = sub(t.corner[1], t.corner[0]), e2 = sub(t.corner[2], t.corner[0]);
        const float v0[3] = {t.corner[0].x, t.corner[0].y, t.corner[0].z};
        const float a[3] = {e1.x, e1.y, e1.z}, b[3] = {e2.x, e2.y, e2.z};
        for (int axis = 0; axis < 3; axis++) {
          k.v0[axis][c] = v0[axis];
          k.e1[axis][c] = a[axis];
          k.e2[axis][c] = b[axis];
        }
        k.index[c] = prims[leaf.first + i + c].index;
      }
      tree->blocks.push_back(k);
    }
    return first;
  }

  // The four-way node of binary inner node b: its children, the inner one
  // of largest area replaced by its own two while fewer than four.
  int fold(int b) {
    const int node = (int)tree->nodes.size();
    tree->nodes.push_back(empty_node());
    int kids[4] = {bin[b].first, bin[b].first + 1, -1, -1};
    int n = 2;
    while (n < 4) {
      int widest = -1;
      float widest_area = -1;
      for (int i = 0; i < n; i++)
        if (bin[kids[i]].count == 0 && bin[kids[i]].area() > widest_area) {
          widest = i;
          widest_area = bin[kids[i]].area();
        }
      if (widest < 0) break;
      const int k = kids[widest];
      kids[widest] = bin[k].first;
      kids[n++] = bin[k].first + 1;
    }
    for (int i = 0; i < n; i++) {
      const BinNode &k = bin[kids[i]];
      if (k.count > 0)
        set_child(node, i, k, leaf_blocks(k), (k.count + 3) / 4);
      else
        set_child(node, i, k, fold(kids[i]), 0);
    }
    return node;
  }
};

}  // namespace

int zalrtt_buildtree(zalrtt_context *context) {
  zalrtt_destroy_tree(&context->tree);
  try {
    Builder b;
    b.tree = &context->tree;
    b.list = &context->list;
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
    b.bin.reserve(2 * b.prims.size() / kLeafMax + 2);
    b.bin.push_back({});
    b.make_node(0, 0, (int)b.prims.size(), 0);
    context->tree.nodes.reserve(b.bin.size() / 3 + 2);
    if (b.bin[0].count > 0) {
      // A root leaf becomes the only child of the root.
      context->tree.nodes.push_back(Builder::empty_node());
      b.set_child(0, 0, b.bin[0], b.leaf_blocks(b.bin[0]), (b.bin[0].count + 3) / 4);
    } else {
      b.fold(0);
    }
    // The leaves' records in walk order, next to each other.
    context->tree.order.reserve(b.prims.size());
    context->tree.blocks.reserve(b.prims.size() / 2 + 2);
    for (const Prim &p : b.prims) context->tree.order.push_back(p.index);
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
  std::vector<zalrtt_block>().swap(tree->blocks);
}

// ---------------------------------------------------------------- rays

namespace {

// A ray as the walk uses it: for each axis which of a node's box sides
// (0 low, 1 high) it meets first.
struct WalkRay {
  float o[3], inv[3];
  int near[3];
  float far;
};

// Bit c set when the segment [0, far] meets child c's box. A NaN slab
// distance (a direction component of 0 with the origin on a slab plane)
// leaves the interval as it is: the box is not skipped on a guess. An absent
// child's box (low +inf, high -inf) is never met.
inline unsigned box_hits(const zalrtt_node &n, const WalkRay &r) {
#ifdef __SSE2__
  __m128 t0 = _mm_setzero_ps(), t1 = _mm_set1_ps(r.far);
  for (int a = 0; a < 3; a++) {
    const __m128 o = _mm_set1_ps(r.o[a]), inv = _mm_set1_ps(r.inv[a]);
    const __m128 tn = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(n.box[r.near[a]][a]), o), inv);
    const __m128 tf = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(n.box[1 - r.near[a]][a]), o), inv);
    // max and min give their second operand when the first is NaN.
    t0 = _mm_max_ps(tn, t0);
    t1 = _mm_min_ps(tf, t1);
  }
  return (unsigned)_mm_movemask_ps(_mm_cmple_ps(t0, t1));
#else
  unsigned hits = 0;
  for (int c = 0; c < 4; c++) {
    float t0 = 0, t1 = r.far;
    for (int a = 0; a < 3; a++) {
      const float tn = (n.box[r.near[a]][a][c] - r.o[a]) * r.inv[a];
      const float tf = (n.box[1 - r.near[a]][a][c] - r.o[a]) * r.inv[a];
      if (tn > t0) t0 = tn;
      if (tf < t1) t1 = tf;
    }
    if (t0 <= t1) hits |= 1u << c;
  }
  return hits;
#endif
}

// record_blocks for the four records of a block: each lane computes what
// zalrtt_ray_triangle computes, with the same operations in the same order
// (so the same floats), and the bounding sphere is asked only of a lane
// that hits within the segment.
inline bool block_blocks(Point3 o, Point3 d, float distance, const zalrtt_block &k,
                         const zalrtt_context *c) {
  unsigned candidates;
#ifdef __SSE2__
  const __m128 dx = _mm_set1_ps(d.x), dy = _mm_set1_ps(d.y), dz = _mm_set1_ps(d.z);
  const __m128 e1x = _mm_loadu_ps(k.e1[0]), e1y = _mm_loadu_ps(k.e1[1]), e1z = _mm_loadu_ps(k.e1[2]);
  const __m128 e2x = _mm_loadu_ps(k.e2[0]), e2y = _mm_loadu_ps(k.e2[1]), e2z = _mm_loadu_ps(k.e2[2]);
  // pv = cross(d, e2), det = dot(e1, pv)
  const __m128 pvx = _mm_sub_ps(_mm_mul_ps(dy, e2z), _mm_mul_ps(dz, e2y));
  const __m128 pvy = _mm_sub_ps(_mm_mul_ps(dz, e2x), _mm_mul_ps(dx, e2z));
  const __m128 pvz = _mm_sub_ps(_mm_mul_ps(dx, e2y), _mm_mul_ps(dy, e2x));
  const __m128 det = _mm_add_ps(_mm_add_ps(_mm_mul_ps(e1x, pvx), _mm_mul_ps(e1y, pvy)), _mm_mul_ps(e1z, pvz));
  // s = p - v0, u = dot(s, pv)
  const __m128 sx = _mm_sub_ps(_mm_set1_ps(o.x), _mm_loadu_ps(k.v0[0]));
  const __m128 sy = _mm_sub_ps(_mm_set1_ps(o.y), _mm_loadu_ps(k.v0[1]));
  const __m128 sz = _mm_sub_ps(_mm_set1_ps(o.z), _mm_loadu_ps(k.v0[2]));
  const __m128 u = _mm_add_ps(_mm_add_ps(_mm_mul_ps(sx, pvx), _mm_mul_ps(sy, pvy)), _mm_mul_ps(sz, pvz));
  const __m128 zero = _mm_setzero_ps();
  const __m128 positive = _mm_cmpgt_ps(det, _mm_set1_ps(1e-5f));
  const __m128 negative = _mm_cmplt_ps(det, _mm_set1_ps(-1e-5f));
  __m128 reject = _mm_andnot_ps(_mm_or_ps(positive, negative), _mm_castsi128_ps(_mm_set1_epi32(-1)));
  reject = _mm_or_ps(reject, _mm_and_ps(positive, _mm_or_ps(_mm_cmplt_ps(u, zero), _mm_cmpgt_ps(u, det))));
  reject = _mm_or_ps(reject, _mm_and_ps(negative, _mm_or_ps(_mm_cmpgt_ps(u, zero), _mm_cmplt_ps(u, det))));
  if (_mm_movemask_ps(reject) == 15) return false;
  // q = cross(s, e1), v = dot(d, q)
  const __m128 qx = _mm_sub_ps(_mm_mul_ps(sy, e1z), _mm_mul_ps(sz, e1y));
  const __m128 qy = _mm_sub_ps(_mm_mul_ps(sz, e1x), _mm_mul_ps(sx, e1z));
  const __m128 qz = _mm_sub_ps(_mm_mul_ps(sx, e1y), _mm_mul_ps(sy, e1x));
  const __m128 v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, qx), _mm_mul_ps(dy, qy)), _mm_mul_ps(dz, qz));
  const __m128 uv = _mm_add_ps(u, v);
  reject = _mm_or_ps(reject, _mm_and_ps(positive, _mm_or_ps(_mm_cmplt_ps(v, zero), _mm_cmpgt_ps(uv, det))));
  reject = _mm_or_ps(reject, _mm_and_ps(negative, _mm_or_ps(_mm_cmpgt_ps(v, zero), _mm_cmplt_ps(uv, det))));
  const __m128 bu = _mm_div_ps(u, det), bv = _mm_div_ps(v, det);
  const __m128 high = _mm_set1_ps(0.9999f), low = _mm_set1_ps(1e-4f);
  reject = _mm_or_ps(reject, _mm_or_ps(_mm_cmpgt_ps(bu, high), _mm_cmplt_ps(bu, low)));
  reject = _mm_or_ps(reject, _mm_or_ps(_mm_cmpgt_ps(bv, high), _mm_cmplt_ps(bv, low)));
  // t = dot(e2, q) / det, kept when kHitMin < t <= distance
  const __m128 t =
      _mm_div_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(e2x, qx), _mm_mul_ps(e2y, qy)), _mm_mul_ps(e2z, qz)), det);
  const __m128 within = _mm_and_ps(_mm_cmpgt_ps(t, _mm_set1_ps(kHitMin)), _mm_cmple_ps(t, _mm_set1_ps(distance)));
  candidates = (unsigned)_mm_movemask_ps(_mm_andnot_ps(reject, within));
#else
  candidates = 0;
  float hit[4];
  for (int lane = 0; lane < 4; lane++) {
    const Point3 v0{k.v0[0][lane], k.v0[1][lane], k.v0[2][lane]};
    const Point3 e1{k.e1[0][lane], k.e1[1][lane], k.e1[2][lane]};
    const Point3 e2{k.e2[0][lane], k.e2[1][lane], k.e2[2][lane]};
    hit[lane] = ray_triangle_edges(o, d, v0, e1, e2);
    if (hit[lane] > kHitMin && hit[lane] <= distance) candidates |= 1u << lane;
  }
#endif
  for (; candidates; candidates &= candidates - 1) {
    const int lane = __builtin_ctz(candidates);
    const int index = k.index[lane];
    if (index < 0 || index == c->shaded) continue;
    const zalrtt_triangle &t = c->list[(size_t)index];
    if (SphereQuadratic(o, d, t.centroid, t.radius).ahead()) return true;
  }
  return false;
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
    r.near[a] = std::signbit(r.inv[a]) ? 1 : 0;
  }
  // The segment is lengthened a little so that a hit the exact test puts
  // at t <= distance is never outside it.
  r.far = distance * (1 + 1e-5f) + 1e-5f;
  const zalrtt_block *blocks = tree.blocks.data();
  // Each node on the stack came from a node above it: three entries per
  // level at most, plus one.
  int stack[3 * kMaxDepth + 4];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const zalrtt_node &n = tree.nodes[stack[--top]];
    for (unsigned hits = box_hits(n, r); hits; hits &= hits - 1) {
      const int k = __builtin_ctz(hits);
      if (n.count[k] > 0) {
        for (int i = n.child[k], end = i + n.count[k]; i < end; i++)
          if (block_blocks(origin, d, distance, blocks[i], c)) return true;
      } else if (n.child[k] >= 0) {
        stack[top++] = n.child[k];
      }
    }
  }
  return false;
}
