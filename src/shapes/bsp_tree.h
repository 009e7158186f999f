// Space-partitioning trees of convex polygons and the boolean operations on
// them: each operand becomes a tree, and subtraction, intersection and union
// are sequences of clipping one tree by the other and inverting trees.
//
// All arithmetic is in single precision; a point lies on a plane when its
// distance from it is within 1e-5. Every walk over a tree uses a stack of its
// own, never recursion, so a deep tree cannot overflow the call stack (the
// destructor included). Trees live only during one operation.
#ifndef QUIB_SHAPES_BSP_TREE_H
#define QUIB_SHAPES_BSP_TREE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct BspVertex {
  float pos[3];
  float normal[3];
  float u, v;
  int spare; /* interpolated like the floats on a split, so it stays 0 */
};

// The points p with n . p = w; a zero normal counts as not set.
struct BspPlane {
  float n[3] = {0, 0, 0};
  float w = 0;
  bool is_set() const { return n[0] != 0 || n[1] != 0 || n[2] != 0; }
  void flip() {
    n[0] = -n[0], n[1] = -n[1], n[2] = -n[2];
    w = -w;
  }
};

struct BspPolygon {
  std::vector<BspVertex> vertices; /* at least three */
  BspPlane plane;
};

// The plane of the first non-collinear triple (first vertex, i, j) of the
// vertices; false (plane not set) when every triple is collinear.
bool bsp_plane_of(const std::vector<BspVertex> &vertices, BspPlane *plane);
// A polygon of the vertices with its plane; false when it has no plane (or
// fewer than three vertices), and then it must not enter a tree.
bool bsp_make_polygon(std::vector<BspVertex> vertices, BspPolygon *out);

// Splits the polygon by the plane into the four lists. A piece with fewer
// than three vertices or no plane is dropped.
void bsp_split_polygon(const BspPlane &plane, const BspPolygon &polygon,
                       std::vector<BspPolygon> *coplanar_front, std::vector<BspPolygon> *coplanar_back,
                       std::vector<BspPolygon> *front, std::vector<BspPolygon> *back);

struct BspNode {
  std::vector<BspPolygon> polygons; /* those in its plane */
  std::unique_ptr<BspNode> front, back;
  BspPlane plane;

  BspNode() = default;
  BspNode(const BspNode &) = delete;
  BspNode &operator=(const BspNode &) = delete;
  ~BspNode(); /* frees the subtrees without recursion */

  // Adds the polygons to the tree under this node. A new node takes the
  // plane of its first polygon, and that polygon joins it whatever its
  // corners' rounding says (so every new node takes at least one polygon
  // and a build ends).
  void build(std::vector<BspPolygon> polygons);
  // The parts of the polygons outside the solid of this tree (front parts
  // first, then back parts kept by back subtrees).
  std::vector<BspPolygon> clip_polygons(std::vector<BspPolygon> polygons) const;
  // Every node's polygons become the other tree's clipping of them.
  void clip_to(const BspNode &tree);
  // Turns the solid inside out.
  void invert();
  // The node's polygons, then the front subtree's, then the back subtree's.
  std::vector<BspPolygon> all_polygons() const;
  std::unique_ptr<BspNode> clone() const;
};

// Bounds the work of the tree operations on this thread while it lives (one
// boolean): every polygon a split makes, a clone copies, or a build or a
// clipping step tests against a plane counts, and past
// max_polygons the running operation throws BspTooLarge; stop (may be null)
// is asked every 4096 counted polygons, and when it answers non-zero the
// operation throws BspStopped. The trees are freed on the way out. Without a
// scope nothing is bounded.
struct BspTooLarge {};
struct BspStopped {};
class BspWork {
 public:
  BspWork(size_t max_polygons, int (*stop)(void));
  ~BspWork();
  BspWork(const BspWork &) = delete;
  BspWork &operator=(const BspWork &) = delete;
  size_t made() const { return made_; }

 private:
  friend void bsp_count_polygons(size_t n);
  size_t made_ = 0, limit_, next_poll_ = 4096;
  int (*stop_)(void);
  BspWork *outer_;
};
// The bound one operation on this many input polygons gets: room for the
// pieces of any ordinary pair of solids, and a memory use that stays linear
// in the input.
size_t bsp_work_bound(size_t input_polygons);
// Counts n polygons against the running scope's bound (see BspWork).
void bsp_count_polygons(size_t n);

// A tree of the polygons.
std::unique_ptr<BspNode> bsp_tree_of(std::vector<BspPolygon> polygons);

// The three operations on trees; the operands stay unchanged. The result's
// polygons in result order.
std::vector<BspPolygon> bsp_subtract(const BspNode &a, const BspNode &b);
std::vector<BspPolygon> bsp_intersect(const BspNode &a, const BspNode &b);
std::vector<BspPolygon> bsp_union(const BspNode &a, const BspNode &b);

// An indexed triangle mesh: three indices per triangle.
struct BspMesh {
  std::vector<BspVertex> vertices;
  std::vector<uint32_t> indices;
};

// The operations on triangle meshes. The output fans each polygon into
// triangles with three vertices of their own, indexed 0, 1, 2, ... in order.
// Triangles without a plane are left out of the input.
// Each runs in a BspWork scope of its own bounded by its input's size and
// throws BspTooLarge past it.
BspMesh bsp_mesh_subtract(const BspMesh &a, const BspMesh &b);
BspMesh bsp_mesh_intersect(const BspMesh &a, const BspMesh &b);
BspMesh bsp_mesh_union(const BspMesh &a, const BspMesh &b);

#endif
