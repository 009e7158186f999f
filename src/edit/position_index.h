// Exact-position lookup of an object's vertices, for operations that find
// or make many vertices by place without a scan of the list per vertex.
#ifndef QUIB_EDIT_POSITION_INDEX_H
#define QUIB_EDIT_POSITION_INDEX_H

#include <cstdint>
#include <cstring>
#include <vector>

#include "quib/object.h"
#include "quib/vertex.h"

// The first vertex of the object's list at each place, as a scan of the
// list would find it: an open-addressing table of vertices hashed by their
// position (+0 and -0 are the same place; a place that is not a number is
// never found). Kept at most half full.
class PositionIndex {
 public:
  // `more`: how many vertices are expected to be added later (room is made
  // for them now, so the table is not rebuilt on the way).
  explicit PositionIndex(QBObject *object, size_t more = 0) : PositionIndex(object, more, [](const Vertex *) {
    return true;
  }) {}
  // Only the vertices `keep` accepts (those that can be at a place looked
  // up later) are indexed.
  template <typename Keep>
  PositionIndex(QBObject *object, size_t more, Keep keep) {
    std::vector<Vertex *> kept;
    for (listitem *l = object->geom.vertexlist; l; l = l->next)
      if (keep(static_cast<const Vertex *>(l->data))) kept.push_back(static_cast<Vertex *>(l->data));
    resize(2 * (kept.size() + more) + 16);
    for (Vertex *v : kept) add(v);
  }
  Vertex *find(const Point3 &p) const {
    const size_t h = hash(p);
    const uint32_t t = tag_of(h);
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      if (!tags[i]) return nullptr;
      if (tags[i] != t) continue;
      Vertex *v = slots[i];
      if (v->x == p.x && v->y == p.y && v->z == p.z) return v;
    }
  }
  // Keeps the vertex unless one is already at its place.
  void add(Vertex *v) {
    if (!(v->x == v->x && v->y == v->y && v->z == v->z)) return;
    if (2 * (count + 1) > slots.size()) resize(2 * slots.size());
    const size_t h = hash(*v);
    const uint32_t t = tag_of(h);
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      if (!tags[i]) {
        slots[i] = v;
        tags[i] = t;
        count++;
        return;
      }
      if (tags[i] != t) continue;
      Vertex *w = slots[i];
      if (w->x == v->x && w->y == v->y && w->z == v->z) return;
    }
  }

 private:
  // Beside each slot a few bits of its vertex's hash (never 0; 0 marks an
  // empty slot), so that a probe reads a vertex only where they agree.
  std::vector<Vertex *> slots;
  std::vector<uint32_t> tags;
  size_t mask = 0, count = 0;

  static uint32_t tag_of(size_t h) { return (uint32_t)((uint64_t)h >> 40) | 1u; }
  static size_t hash(const Point3 &p) {
    float c[3] = {p.x == 0 ? 0.0f : p.x, p.y == 0 ? 0.0f : p.y, p.z == 0 ? 0.0f : p.z};
    uint32_t b[3];
    std::memcpy(b, c, sizeof b);
    uint64_t h = b[0] * 0x9E3779B97F4A7C15ull;
    h = (h ^ (h >> 29)) + b[1] * 0xC2B2AE3D27D4EB4Full;
    h = (h ^ (h >> 31)) + b[2] * 0x165667B19E3779F9ull;
    return (size_t)(h ^ (h >> 32));
  }
  void resize(size_t wanted) {
    size_t n = 16;
    while (n < wanted) n *= 2;
    std::vector<Vertex *> old;
    old.swap(slots);
    std::vector<uint32_t> old_tags;
    old_tags.swap(tags);
    slots.assign(n, nullptr);
    tags.assign(n, 0);
    mask = n - 1;
    count = 0;
    // A place holds one vertex (the first), which the new table keeps.
    for (size_t i = 0; i < old.size(); i++)
      if (old_tags[i]) add(old[i]);
  }
};

#endif
