// The edge hash table.
#include "model/edges/edge_table.h"

#include <cstdint>

#include "quib/list.h"

int EdgeTable::size_for_request(int size) {
  if (size < 1) return 1;
  if (size <= 3) return size;
  // The first odd number from `size` on with no odd divisor below half of
  // it: the next prime. Trial division up to the square root decides the
  // same for odd numbers of 5 and more.
  int n = size | 1;
  for (;; n += 2) {
    bool prime = true;
    for (int64_t d = 3; d * d <= n; d += 2) {
      if (n % d == 0) {
        prime = false;
        break;
      }
    }
    if (prime) return n;
  }
}

EdgeTable::EdgeTable(int size) : heads_((size_t)size_for_request(size), -1) {
  reciprocal_ = ~(uint64_t)0 / heads_.size() + 1;
  // Closed meshes have about as many edges as the requested size.
  edges_.reserve(heads_.size());
  next_.reserve(heads_.size());
}

int EdgeTable::bucket_of(const Vertex *a, const Vertex *b) const {
  // The lower of the two addresses' low 32 bits, compared as signed numbers,
  // shifted as an unsigned one.
  int32_t ka = (int32_t)(uint32_t)(uintptr_t)a;
  int32_t kb = (int32_t)(uint32_t)(uintptr_t)b;
  uint32_t key = (uint32_t)(ka < kb ? ka : kb);
  return (int)bucket_index(key >> 4);
}

QBEdge_t *EdgeTable::add_edge(Surface *surface, Vertex *a, Vertex *b, bool *created) {
  int bucket = bucket_of(a, b);
  for (int i = heads_[(size_t)bucket]; i >= 0; i = next_[(size_t)i]) {
    QBEdge_t *e = edges_[(size_t)i];
    if ((e->v1 == a && e->v2 == b) || (e->v1 == b && e->v2 == a)) {
      qb_edge_add_surface(e, surface);
      if (created) *created = false;
      return e;
    }
  }
  QBEdge_t *edge = new_edge(surface, a, b);
  edges_.push_back(edge);
  next_.push_back(heads_[(size_t)bucket]);
  heads_[(size_t)bucket] = (int)edges_.size() - 1;
  if (created) *created = true;
  return edge;
}

void EdgeTable::clear_surface_lists() {
  for (QBEdge_t *e : edges_) {
    list_free(&e->surfaces);
    e->num_surfaces = 0;
  }
}

QBArray *EdgeTable::to_array() const {
  QBArray *array = qb_array_new((int)edges_.size());
  for (QBEdge_t *e : edges_) *array->end++ = e;
  return array;
}

void EdgeTable::prepend_to_list(listitem **list) const {
  for (QBEdge_t *e : edges_) list_add_item_head(list, e);
}
