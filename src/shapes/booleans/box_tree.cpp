// Median-split tree: each node's box holds its children's, so a node apart
// from the query (by the tolerant rule) has no overlapping box below it.
#include "shapes/booleans/box_tree.h"

#include <algorithm>
#include <cmath>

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

BoxTree::BoxTree(const std::vector<BBound> &boxes) : boxes_(boxes) {
  order_.resize(boxes_.size());
  for (size_t i = 0; i < order_.size(); i++) order_[i] = (int)i;
  if (!boxes_.empty()) {
    for (int axis = 0; axis < 3; axis++) centres_[axis].resize(boxes_.size());
    for (size_t i = 0; i < boxes_.size(); i++) {
      const BBound &b = boxes_[i];
      centres_[0][i] = b.xmax + b.xmin, centres_[1][i] = b.ymax + b.ymin, centres_[2][i] = b.zmax + b.zmin;
    }
    nodes_.reserve(4 * boxes_.size() / kLeafSize + 4);
    build(0, (int)boxes_.size());
    for (auto &c : centres_) std::vector<double>().swap(c);
  }
}

int BoxTree::build(int first, int count) {
  int at = (int)nodes_.size();
  nodes_.emplace_back();
  BBound box = boxes_[order_[first]];
  for (int i = first + 1; i < first + count; i++) merge(box, boxes_[order_[i]]);
  nodes_[at].box = box;
  if (count <= kLeafSize) {
    nodes_[at].first = first;
    nodes_[at].count = count;
    return at;
  }
  double ex = box.xmax - box.xmin, ey = box.ymax - box.ymin, ez = box.zmax - box.zmin;
  int axis = ex >= ey && ex >= ez ? 0 : (ey >= ez ? 1 : 2);
  const double *centre = centres_[axis].data();
  int half = count / 2;
  std::nth_element(order_.begin() + first, order_.begin() + first + half,
                   order_.begin() + first + count,
                   [centre](int a, int b) { return centre[a] < centre[b]; });
  int left = build(first, half);
  int right = build(first + half, count - half);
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
