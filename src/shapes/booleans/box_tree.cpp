// A tree over boxes in the order of their centres along a space-filling
// curve: each node's box holds its children's, so a node apart from the
// query (by the tolerant rule) has no overlapping box below it.
#include "shapes/booleans/box_tree.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace boolean_op {

namespace {
constexpr int kLeafSize = 8;

void merge(BBound &into, const BBound &b) {
  into.xmax = std::max(into.xmax, b.xmax);
  into.xmin = std::min(into.xmin, b.xmin);
  into.ymax = std::max(into.ymax, b.ymax);
  into.ymin = std::min(into.ymin, b.ymin);
  into.zmax = std::max(into.zmax, b.zmax);
  into.zmin = std::min(into.zmin, b.zmin);
}
}  // namespace

namespace {

// Spreads the low 21 bits of v to every third bit.
uint64_t spread(uint64_t v) {
  v &= 0x1fffff;
  v = (v | v << 32) & 0x1f00000000ffffull;
  v = (v | v << 16) & 0x1f0000ff0000ffull;
  v = (v | v << 8) & 0x100f00f00f00f00full;
  v = (v | v << 4) & 0x10c30c30c30c30c3ull;
  v = (v | v << 2) & 0x1249249249249249ull;
  return v;
}

}  // namespace

BoxTree::BoxTree(const std::vector<BBound> &boxes) : boxes_(boxes) {
  const size_t n = boxes_.size();
  order_.resize(n);
  if (n == 0) return;
  // The boxes in the order of their centres along a space-filling curve
  // (a radix sort of 63-bit keys): halving a stretch of that order gives
  // two compact groups, and each node's box is merged from its children's.
  BBound all = boxes_[0];
  for (size_t i = 1; i < n; i++) merge(all, boxes_[i]);
  const double lo[3] = {all.xmin, all.ymin, all.zmin};
  const double span[3] = {all.xmax - all.xmin, all.ymax - all.ymin, all.zmax - all.zmin};
  double scale[3];
  for (int k = 0; k < 3; k++) scale[k] = span[k] > 0 ? 2097151.0 / span[k] : 0;
  std::vector<uint64_t> keys(n), keys2(n);
  std::vector<int> order2(n);
  for (size_t i = 0; i < n; i++) {
    const BBound &b = boxes_[i];
    const double c[3] = {(b.xmax + b.xmin) / 2, (b.ymax + b.ymin) / 2, (b.zmax + b.zmin) / 2};
    uint64_t q[3];
    for (int k = 0; k < 3; k++) {
      double t = (c[k] - lo[k]) * scale[k];
      q[k] = t > 0 ? (uint64_t)std::min(t, 2097151.0) : 0;  // NaN goes to 0
    }
    keys[i] = spread(q[0]) | spread(q[1]) << 1 | spread(q[2]) << 2;
    order_[i] = (int)i;
  }
  std::vector<size_t> counts(1u << 16);
  for (int shift = 0; shift < 64; shift += 16) {
    std::fill(counts.begin(), counts.end(), 0);
    for (size_t i = 0; i < n; i++) counts[(keys[i] >> shift) & 0xffff]++;
    size_t sum = 0;
    for (size_t &c : counts) {
      size_t here = c;
      c = sum;
      sum += here;
    }
    for (size_t i = 0; i < n; i++) {
      size_t at = counts[(keys[i] >> shift) & 0xffff]++;
      keys2[at] = keys[i];
      order2[at] = order_[i];
    }
    keys.swap(keys2);
    order_.swap(order2);
  }
  nodes_.reserve(4 * n / kLeafSize + 4);
  build(0, (int)n);
}

int BoxTree::build(int first, int count) {
  int at = (int)nodes_.size();
  nodes_.emplace_back();
  if (count <= kLeafSize) {
    BBound box = boxes_[order_[first]];
    for (int i = first + 1; i < first + count; i++) merge(box, boxes_[order_[i]]);
    nodes_[at].box = box;
    nodes_[at].first = first;
    nodes_[at].count = count;
    return at;
  }
  int half = count / 2;
  int left = build(first, half);
  int right = build(first + half, count - half);
  BBound box = nodes_[left].box;
  merge(box, nodes_[right].box);
  nodes_[at].box = box;
  nodes_[at].left = left;
  nodes_[at].right = right;
  return at;
}

void BoxTree::query(const BBound &box, std::vector<int> &out) const {
  if (nodes_.empty()) return;
  size_t before = out.size();
  int stack[128];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const Node &n = nodes_[stack[--top]];
    if (!n.box.overlaps(box)) continue;
    if (n.left < 0) {
      for (int i = n.first; i < n.first + n.count; i++)
        if (boxes_[order_[i]].overlaps(box)) out.push_back(order_[i]);
    } else {
      stack[top++] = n.left;
      stack[top++] = n.right;
    }
  }
  std::sort(out.begin() + before, out.end());
}

namespace {

// Whether the half-line meets the box grown by the margin (slab test; an
// axis the line runs along needs the point within the slab).
bool ray_meets(const BBound &b, const double p[3], const double d[3], double margin) {
  const double lo[3] = {b.xmin - margin, b.ymin - margin, b.zmin - margin};
  const double hi[3] = {b.xmax + margin, b.ymax + margin, b.zmax + margin};
  double near = 0, far = HUGE_VAL;
  for (int k = 0; k < 3; k++) {
    if (d[k] == 0) {
      if (p[k] < lo[k] || p[k] > hi[k]) return false;
      continue;
    }
    double t1 = (lo[k] - p[k]) / d[k], t2 = (hi[k] - p[k]) / d[k];
    if (t1 > t2) std::swap(t1, t2);
    if (t1 > near) near = t1;
    if (t2 < far) far = t2;
    if (near > far) return false;
  }
  return true;
}

}  // namespace

void BoxTree::ray_query(const double point[3], const double direction[3], double margin,
                        std::vector<int> &out) const {
  if (nodes_.empty()) return;
  size_t before = out.size();
  int stack[128];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const Node &n = nodes_[stack[--top]];
    if (!ray_meets(n.box, point, direction, margin)) continue;
    if (n.left < 0) {
      for (int i = n.first; i < n.first + n.count; i++)
        if (ray_meets(boxes_[order_[i]], point, direction, margin)) out.push_back(order_[i]);
    } else {
      stack[top++] = n.left;
      stack[top++] = n.right;
    }
  }
  std::sort(out.begin() + before, out.end());
}

}  // namespace boolean_op
