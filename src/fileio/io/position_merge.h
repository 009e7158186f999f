// Joining vertices by position: the close-position merge that imports run on
// the points a file gives, and an index of exact positions for readers that
// reuse a vertex standing exactly where a new one would go.
#ifndef QUIB_FILEIO_POSITION_MERGE_H
#define QUIB_FILEIO_POSITION_MERGE_H

#include <stddef.h>
#include <stdint.h>

#include <unordered_map>
#include <vector>

struct Vertex;

// For n points (x, y, z floats packed one after another): root[j] is the
// point that j joins, j itself when it stays. A point joins the first earlier
// point whose x, y and z each differ from its own by at most `tolerance`;
// that point may itself have joined another, and j then takes its root, so
// every root is a point that stays. Points with a NaN coordinate stay. Hash
// grid: about O(n) for ordinary meshes (no comparison of every pair).
std::vector<uint32_t> merge_close_positions(const float *xyz, size_t n, float tolerance);

// Vertices by exact position (-0 equals 0; a NaN position is never found).
// Open addressing in one flat array: no allocation per vertex.
class ExactPositionIndex {
 public:
  // The vertex stored at exactly that position, or null.
  Vertex *find(float x, float y, float z) const;
  // Remembers the vertex at its position unless one is there already.
  void add(Vertex *vertex);
  // Remembers the vertex at its position in place of the one there (for
  // vertices put at the front of a list that is searched from the front).
  void put(Vertex *vertex);
  void reserve(size_t n);

 private:
  struct Key {
    uint32_t x, y, z;
    bool operator==(const Key &o) const { return x == o.x && y == o.y && z == o.z; }
  };
  struct Slot {
    Key key;
    Vertex *vertex;  // null: empty
  };
  static size_t hash(const Key &k);
  static bool make_key(float x, float y, float z, Key *key);
  // The slot holding the key, or the empty slot where it would go.
  Slot *slot(const Key &key) const;
  void store(Vertex *vertex, bool replace);
  std::vector<Slot> slots_;
  size_t used_ = 0;
};

#endif
