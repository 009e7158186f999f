// A bounding-volume tree over a fixed set of boxes: which boxes overlap a
// query box, answered in ascending index order, with the same overlap rule
// (and tolerance) as a test of every box in turn would use.
#ifndef QUIB_SHAPES_BOOLEANS_BOX_TREE_H
#define QUIB_SHAPES_BOOLEANS_BOX_TREE_H

#include <vector>

#include "shapes/booleans/bsolid.h"

namespace boolean_op {

class BoxTree {
 public:
  // Builds over the boxes (copied); cost O(n log n).
  explicit BoxTree(const std::vector<BBound> &boxes);
  // Appends to `out` the indices of the boxes that overlap the query
  // (BBound::overlaps), sorted ascending.
  void query(const BBound &box, std::vector<int> &out) const;
  // Appends to `out` the indices of the boxes, grown by `margin` on every
  // side, that the half-line from the point along the direction passes
  // through (its start included), sorted ascending.
  void ray_query(const double point[3], const double direction[3], double margin,
                 std::vector<int> &out) const;

 private:
  struct Node {
    BBound box;
    int left = -1, right = -1;  // children, or -1 in a leaf
    int first = 0, count = 0;   // leaf range of order_
  };
  int build(int first, int count);
  std::vector<BBound> boxes_;
  std::vector<int> order_;
  std::vector<Node> nodes_;
};

}  // namespace boolean_op

#endif
