// The hash table that turns vertex pairs of surfaces into edge records.
// Internal to the scene model (edge builders, subdivision).
//
// Buckets are chosen from the address of the pair's lower vertex, so an
// edge is found in either direction. The table owns its bucket chains, not
// the edges: they go to the caller through to_array or prepend_to_list, in
// the order the pairs first came (never the buckets' order, which follows
// the addresses and would make the commands built on edges differ from run
// to run).
#ifndef QUIB_MODEL_EDGE_TABLE_H
#define QUIB_MODEL_EDGE_TABLE_H

#include <cstdint>
#include <vector>

#include "quib/edge.h"

class EdgeTable {
 public:
  // A table of `size` buckets raised to the next prime above 3 (1, 2 and 3
  // stay; below 1 gives one bucket).
  explicit EdgeTable(int size);
  ~EdgeTable() = default;
  EdgeTable(const EdgeTable &) = delete;
  EdgeTable &operator=(const EdgeTable &) = delete;

  // The edge of the pair (a, b) in either direction: when found, the surface
  // joins its surface list unless there; else a new edge a -> b with the
  // surface goes to the front of its bucket. `created` (when given) tells
  // which.
  QBEdge_t *add_edge(Surface *surface, Vertex *a, Vertex *b, bool *created = nullptr);
  // Empties every edge's surface list (count 0).
  void clear_surface_lists();
  // New QBArray of every edge in the order the edges were made.
  QBArray *to_array() const;
  // Prepends every edge, in to_array order, to the list (so the added block
  // runs in the reverse of that order).
  void prepend_to_list(listitem **list) const;

  int bucket_count() const { return (int)heads_.size(); }
  int edge_count() const { return (int)edges_.size(); }
  int bucket_of(const Vertex *a, const Vertex *b) const;

  // The bucket count that a request of `size` gives.
  static int size_for_request(int size);

 private:
  uint32_t bucket_index(uint32_t key) const {
    // key % bucket count through a precomputed reciprocal (exact for
    // 32-bit keys): the division is the dearest step of a probe.
    return (uint32_t)(((__uint128_t)(reciprocal_ * key) * heads_.size()) >> 64);
  }
  std::vector<int> heads_;  // first edge of each bucket, -1 when empty
  // Edges in creation order and the next edge of the same bucket.
  std::vector<QBEdge_t *> edges_;
  std::vector<int> next_;
  uint64_t reciprocal_;
};

// Clears the link of every corner linked to the edge (the edge itself is
// left as it is); its surfaces must be alive.
void edge_unlink_corners(const QBEdge_t *edge);

// Frees an object's cached edges without unlinking corners: the cache may
// be stale (its surfaces freed since); a rebuild links every corner of the
// object again, and a deleted object's corners go with it.
void edge_cache_free(QBArray *edges);

#endif
