// The boolean solid: a double-precision triangle copy of one operand of the
// solid boolean, with the boxes, lines and segments that splitting its faces
// along the other operand needs. Directions are compared with 1e-8; lengths
// with the solids' own tolerance (eps: 1e-8 near the origin, growing with
// the largest coordinate far from it), and two positions are equal when
// every coordinate differs by less than it.
//
// A solid owns its vertices, faces and retired faces (faces that splitting
// replaced: they stay alive until the solid goes, because the split loop
// keeps comparing against a replaced face). Faces point back to the model
// surface they were cut from, so the operand must not change while its
// solid lives.
#ifndef QUIB_SHAPES_BOOLEANS_BSOLID_H
#define QUIB_SHAPES_BOOLEANS_BSOLID_H

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class QBObject;
struct Surface;

namespace boolean_op {

class BoxTree;
constexpr double kTolerance = 1e-8;

enum VertexStatus { V_UNKNOWN = 1, V_INSIDE = 2, V_OUTSIDE = 3, V_BOUNDARY = 4 };
enum FaceStatus { F_UNKNOWN = 1, F_INSIDE = 2, F_OUTSIDE = 3, F_SAME = 5, F_OPPOSITE = 6 };
enum EndType { END_VERTEX = 1, END_FACE = 2, END_EDGE = 3 };

struct BVertex {
  double x, y, z;
  int status;
};

// Axis-aligned box, all zero when empty.
struct BBound {
  double xmax = 0, xmin = 0, ymax = 0, ymin = 0, zmax = 0, zmin = 0;
  // The box of the points; the first sets all six values.
  void set_first(double x, double y, double z);
  // Grows the box by one point: a maximum is raised, or else the minimum lowered.
  void grow(double x, double y, double z);
  void clear() { *this = BBound(); }
  // Apart when on some axis one minimum exceeds the other maximum + 1e-8.
  bool overlaps(const BBound &other) const;
  // Within the other box on all axes, no tolerance.
  bool within(const BBound &other) const;
};

struct BFace {
  BVertex *k1, *k2, *k3;
  BBound bound;
  Surface *source;
  int status = F_UNKNOWN;
  int flip = 0;
  uint64_t born = 0;  // the solid's birth count when splitting made it (0: built)
  double nx = 1, ny = 0, nz = 0;  // unit normal
  // (k2 - k1) x (k3 - k1) scaled to unit length; (1, 0, 0) when zero.
  void compute_normal();
  // Heron's formula over the three side lengths.
  double area() const;
  // Height over the longest side: how far the face is from a line.
  double thickness() const;
  // Signed distance of a point to the face's plane.
  double plane_distance(double x, double y, double z) const {
    return nx * x + ny * y + nz * z - (nx * k1->x + ny * k1->y + nz * k1->z);
  }
  void dump() const;
};

struct BLine {
  double px = 0, py = 0, pz = 0;  // point
  double dx = 1, dy = 0, dz = 0;  // unit direction (perturbed rays are not rescaled)
  // Scales the direction to unit length.
  static BLine make(double px, double py, double pz, double dx, double dy, double dz);
  // Signed distance along the line of a point.
  double distance(double x, double y, double z) const;
  // Intersection with the plane of normal n through c; false when none.
  // A line parallel to the plane lies in it when its point is within eps.
  bool plane_intersection(const double n[3], const double c[3], double out[3],
                          double eps = kTolerance) const;
  void dump() const;
};

struct BSegment {
  BLine line;
  int ends = 0;
  double start_dist = 0, end_dist = 0;
  int start_type = 0, middle_type = 0, end_type = 0;
  BVertex *start_vertex = nullptr, *end_vertex = nullptr;
  double start_pos[3] = {0, 0, 0}, end_pos[3] = {0, 0, 0};
  // An end on an edge that the line runs along (no crossing point): a face
  // with such a segment is never broken.
  bool unusable = false;
  void dump() const;
};

// Finds the first vertex of a solid at a position, by a grid over the
// positions; answers as a scan of the vertex array in order would. Each
// occupied cell holds the chain of its vertices (an open-addressed table of
// cell keys to chain heads, and one link per vertex).
class VertexGrid {
 public:
  // Adds vertex `index` (its position read from v).
  void add(const BVertex *v, int index);
  // Starts again, empty, with cells of the given side.
  void reset(double side);
  double side() const { return side_; }
  // Index of the first vertex closer than eps to the position on every
  // axis, or -1.
  int find(const std::vector<BVertex *> &vertices, double x, double y, double z,
           double eps = kTolerance) const;

 private:
  int64_t cell(double c) const;
  static uint64_t key(int64_t x, int64_t y, int64_t z);
  // The slot of the key: where it is, or the empty slot where it would go.
  size_t slot(uint64_t k) const;
  void grow();
  double side_ = 1.0 / 1024;
  std::vector<uint64_t> keys_;  // per slot
  std::vector<int> heads_;      // per slot: the last vertex added to the cell, -1 when empty
  std::vector<int> next_;       // per vertex index: the one added before it to its cell, or -1
  size_t used_ = 0;
};

struct BSolid {
  std::vector<BVertex *> vertices;
  std::vector<BFace *> faces;
  std::vector<BFace *> retired;
  BBound bound;
  VertexGrid grid;
  // A point that splitting adds joins the first vertex closer than this on
  // every axis, and a corner this close to a plane lies in it when faces
  // are split. Operand positions are floats: two cuts through one point,
  // worked out from different faces, land up to a few float steps apart,
  // and kept apart they leave slivers that no cut can break.
  double join = kTolerance;
  // Lengths below this are nothing: points this close on every axis are
  // one, a face thinner than it is none, a corner this close to a face's
  // plane lies in it. 1e-8 near the origin; on a model far out it grows
  // with the largest coordinate, where the float positions of the
  // operands and the joined cut points are coarser.
  double eps = kTolerance;
  // Faces made by splitting so far (each face keeps its number), and what
  // the last finished split of this solid along another saw: that solid,
  // its birth count, and this one's.
  uint64_t births = 0;
  const BSolid *split_along = nullptr;
  uint64_t other_births_seen = 0, own_births_seen = 0;

  BSolid() = default;
  BSolid(const BSolid &) = delete;
  BSolid &operator=(const BSolid &) = delete;
  ~BSolid();

  // The vertex rule: the first vertex within `join` of the position takes the status
  // (1 to 4 only) and is used; else a new vertex is appended.
  BVertex *add_vertex(double x, double y, double z, int status);
  // The face rule: null when two corners are equal or the face is not
  // thicker than eps; the caller owns the face it gets.
  static BFace *make_face(BVertex *a, BVertex *b, BVertex *c, Surface *source,
                          double eps = kTolerance);
  // The box of all vertices (prints a message and stays zero without any).
  void compute_bound();
};

// Points are equal when each coordinate differs by less than eps.
inline bool same_position(double ax, double ay, double az, double bx, double by, double bz,
                          double eps = kTolerance) {
  double dx = ax - bx, dy = ay - by, dz = az - bz;
  return (dx < eps && dx > -eps) && (dy < eps && dy > -eps) && (dz < eps && dz > -eps);
}
inline bool same_vertex(const BVertex *a, const BVertex *b, double eps = kTolerance) {
  return same_position(a->x, a->y, a->z, b->x, b->y, b->z, eps);
}

// Sets the mark bit of the surfaces of a and b that may touch the other
// object (all others cleared).
void mark_candidate_surfaces(QBObject *a, QBObject *b);
// A solid of the object's polygons (index fields of its vertices numbered,
// of its polygons set to 0). The caller owns it.
BSolid *build_solid(QBObject *object);
// Sets the join distance of both solids from their size: a few float steps
// of their largest coordinate (never below the tolerance), `scale` times.
void set_join_distance(BSolid *a, BSolid *b, double scale = 1);
// Splits the faces of s along the faces of o (a corner within s's join
// distance of a plane counts as on it): 1 when done, 0 when Escape
// stopped it, -1 when s reached max_faces faces (the splits done so far stay
// in both cases).
int split_solid(BSolid *s, BSolid *o, size_t max_faces = SIZE_MAX);
// After splitting: where a face's edge is used one way only (the faces
// across it hold a point on it that the face lacks), puts the first such
// point from the edge's start in across the edge, the face in two. The
// number of faces broken.
int close_edge_gaps(BSolid *s);
// Sets the status of every face of s against o (and of its unknown corners).
// `seed` drives the turning of rays that lie in a plane of o; one per
// command run keeps runs reproducible.
void classify_faces(BSolid *s, BSolid *o, unsigned *seed);

// Exposed for the tests: splits face i of s by the segments of that face
// (s1) and of the other face (s2).
void split_face(BSolid *s, int i, const BSegment &s1, const BSegment &s2);
// The segment of face f on line l from its corners' signs.
BSegment face_segment(const BFace *f, const BLine &l, int s1, int s2, int s3);
// The line where the planes of two faces meet.
BLine faces_line(const BFace *f1, const BFace *f2);
// Intersection of two lines; false when no denominator exceeds 1e-8.
bool lines_intersection(const BLine &l, const BLine &m, double out[3]);
// Whether face g contains point p (projected on the plane its normal picks).
// (A point within eps of an edge is in.)
bool face_contains(const BFace *g, const double p[3], double eps = kTolerance);
// Status of face f by a ray along its normal against o: against every face
// of o, or only those whose boxes the ray passes through when a tree over
// o's face boxes (in face order) is given.
int classify_by_ray(const BFace *f, const BSolid *o, unsigned *seed,
                    const BoxTree *tree = nullptr);

}  // namespace boolean_op

#endif
