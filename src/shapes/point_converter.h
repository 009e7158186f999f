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
#include <unordered_map>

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
  Vertex *add_point(float x, float y, float z, int add) { return add_vertex(new_vertex_set(x, y, z), add); }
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
  struct KeyHash {
    size_t operator()(const Key &k) const {
      uint64_t h = k.x * 0x9E3779B97F4A7C15ull;
      h ^= (h >> 29) + k.y * 0xBF58476D1CE4E5B9ull;
      h ^= (h >> 31) + k.z * 0x94D049BB133111EBull;
      return (size_t)(h ^ (h >> 32));
    }
  };
  static Key key_of(const Vertex *v);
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
  std::unordered_map<Key, Vertex *, KeyHash> tree_;
  listitem *surface_tail_ = nullptr;
  double crease_angle_ = -1;
};

#endif
