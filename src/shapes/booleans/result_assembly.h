// Turning classified faces of boolean solids back into model surfaces: the
// composition by status, the rebuilding of split surfaces into polygons and
// the removal of vertices that only lie along a straight edge.
#ifndef QUIB_SHAPES_BOOLEANS_RESULT_ASSEMBLY_H
#define QUIB_SHAPES_BOOLEANS_RESULT_ASSEMBLY_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "shapes/booleans/bsolid.h"

struct Vertex;

namespace boolean_op {

// One result object being filled: finds its vertex at an exact position as
// a scan of its vertex list would (object_add_new_vertex_reuse), in O(1).
class ResultObject {
 public:
  explicit ResultObject(QBObject *object);
  QBObject *object() const { return object_; }
  // The vertex exactly at the position (found, or added at the list's head).
  Vertex *vertex_at(float x, float y, float z);

 private:
  struct Key {
    float x, y, z;
    bool operator==(const Key &o) const { return x == o.x && y == o.y && z == o.z; }
  };
  struct KeyHash {
    size_t operator()(const Key &k) const;
  };
  // An open-addressed table of positions to vertices (null: an empty slot).
  struct Slot {
    Key key;
    Vertex *vertex;
  };
  // The slot of the key: where it is, or the empty slot where it would go.
  Slot &slot(const Key &k);
  // Adds the key's vertex unless the key is there already.
  void keep(const Key &k, Vertex *v);
  QBObject *object_;
  std::vector<Slot> slots_;
  size_t used_ = 0;
};

// Adds to r a surface for each face of s whose status is p or q: split
// faces as triangles (their source recorded), others as whole copies of
// their surface, once each (copied mark in the surface's index field).
void compose(const BSolid *s, int p, int q, ResultObject &r);
// Sets the copied mark (index field) of every surface of the object to 0.
void clear_copied_marks(QBObject *object);
// Rebuilds each connected group of triangles of one source surface into
// one polygon where its outline is one loop; then clears every surface's
// source field.
void regroup(QBObject *r);
// Removes every vertex that ends exactly two edges (only those whose two
// edges are nearly in line when `straight_only`). Never deletes r itself.
// True when any went.
bool drop_two_edge_vertices(QBObject *r, bool straight_only);
// Joins the seams of a solid result where the two solids were cut at
// points a hair apart, or where one side of a seam has a split point that
// the other side's edge runs straight past (a T-junction): vertices closer
// than a millionth of the result's size become one, and a vertex that lies
// on an edge used only one way is put into that edge's surface. Corners put
// in take texture coordinates along the edge. A polygon that comes to pass
// through one vertex twice is parted there (a part of two corners goes).
void seal_seams(QBObject *r);
// Whether every edge of r is used by two surfaces or more (as
// qb_object_is_closed, without building the edge table).
bool object_closed(QBObject *r);
// Whether every edge of r's polygons is used as often one way as the other
// and no polygon passes through a vertex twice: a sound boundary, also
// where two parts of a solid touch along an edge.
bool seams_sound(QBObject *r);
// Drops 2-edge vertices twice when r is closed.
void closed_clean_up(QBObject *r);

}  // namespace boolean_op

#endif
