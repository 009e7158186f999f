// The point converter: assembles a polygon object from streams of GL-style
// primitives (line loops, triangles, strips, fans, quads, quad strips), with
// points of exactly equal position merged into one vertex on request.
//
// Vertices are put first in the object (newest first); surfaces are appended
// as each triangle, quad or closed line is complete. The converter owns the
// object until take_object hands it over.
//
// Cost: O(1) expected per point (a hash of exact positions).
#ifndef QUIB_SHAPES_POINT_CONVERTER_H
#define QUIB_SHAPES_POINT_CONVERTER_H

#include <cstdint>
#include <vector>

#include "quib/object.h"
#include "quib/vertex.h"

// The primitive codes the converter takes (the GL primitive numbers).
enum {
  QB_PRIM_LINE_LOOP = 2,
  QB_PRIM_TRIANGLES = 4,
  QB_PRIM_TRIANGLE_STRIP = 5,
  QB_PRIM_TRIANGLE_FAN = 6,
  QB_PRIM_QUADS = 7,
  QB_PRIM_QUAD_STRIP = 8,
};

class QBPointConverter {
 public:
  QBPointConverter() = default;
  ~QBPointConverter();
  QBPointConverter(const QBPointConverter &) = delete;
  QBPointConverter &operator=(const QBPointConverter &) = delete;

  // A new object of the type (0 polygon object); no merging, no crease angle.
  void create(int type);
  // Points of exactly equal position become one vertex from now on.
  void set_merge();
  // Set on the object when it is taken (degrees; below 0: left as it is).
  void set_crease_angle(double degrees) { crease_angle_ = degrees; }

  // Starts a primitive. An unknown code is reported on the console and
  // everything added until the next begin is dropped.
  void begin(int code, int two_sided, int smooth);
  // Adds a vertex to the current primitive; the vertex used is returned.
  // With merging, a vertex at the position of one already there is freed
  // and the one there used instead. Without merging it joins the object
  // only when `add` is set. After an unsupported begin the vertex is freed
  // and null returned.
  Vertex *add_vertex(Vertex *vertex, int add);
  // A vertex at the point (with merging, the one there when there is one).
  Vertex *add_point(float x, float y, float z, int add);
  Vertex *add_scaled(double x, double y, double z, double divisor, int add) {
    return add_point((float)(x / divisor), (float)(y / divisor), (float)(z / divisor), add);
  }
  void end();
  // Hands the object over with its crease angle set and normals computed;
  // null when there is none.
  QBObject *take_object();

 private:
  struct Key {
    uint32_t x, y, z;
    bool operator==(const Key &o) const { return x == o.x && y == o.y && z == o.z; }
  };
  static Key key_of(float x, float y, float z);
  static Key key_of(const Vertex *v) { return key_of(v->x, v->y, v->z); }
  static uint64_t hash_of(const Key &k);
  // The vertex at the vertex's position in the table, after putting the
  // vertex there when there is none.
  Vertex *find_or_insert(Vertex *v, bool *inserted);
  Vertex *find(const Key &k) const;
  // Puts the vertex into the current primitive.
  void place(Vertex *v);
  void emit(Vertex *a, Vertex *b, Vertex *c, Vertex *d);

  QBObject *object_ = nullptr;
  Surface *surface_ = nullptr;  // the closed line being collected
  Vertex *slots_[4] = {};
  int code_ = -1;
  int parity_ = 0;
  int count_ = 0;
  bool surface_added_ = false;
  int two_sided_ = 0;
  int smooth_ = 0;
  bool merge_ = false;
  // Vertices by exact position: open addressing, a power of two of slots,
  // at most half of them used.
  std::vector<Vertex *> table_;
  size_t used_ = 0;
  listitem *surface_tail_ = nullptr;
  double crease_angle_ = -1;
};

#endif
