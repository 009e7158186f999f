/*
 * Finds surface corners that can share one output vertex because their vertex, texture coordinates
 * and normal are exactly equal. Corners are first collected from the surfaces, then merge links
 * each repeat to its first occurrence through a hash map. Call merge once, after the last surface
 * is added, because it counts unique down from the total that adding sets.
 */
#include "xdx_corner_table.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "quib.h"

namespace {

// The values two corners must share exactly. -0 and +0 are equal as floats,
// so they hash alike; a NaN equals nothing, so its corner is never merged.
struct CornerKey {
  const Vertex *vertex;
  float u, v, nx, ny, nz;
  bool operator==(const CornerKey &o) const {
    return vertex == o.vertex && u == o.u && v == o.v && nx == o.nx && ny == o.ny && nz == o.nz;
  }
};

uint32_t float_bits(float f) {
  if (f == 0) f = 0;  // -0 hashes as +0
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

struct CornerKeyHash {
  size_t operator()(const CornerKey &k) const {
    uint64_t h = (uint64_t)(uintptr_t)k.vertex * 0x9E3779B97F4A7C15ull;
    for (float f : {k.u, k.v, k.nx, k.ny, k.nz}) h = (h ^ float_bits(f)) * 0x100000001B3ull;
    return (size_t)(h ^ (h >> 29));
  }
};

bool has_nan(const CornerKey &k) {
  return std::isnan(k.u) || std::isnan(k.v) || std::isnan(k.nx) || std::isnan(k.ny) || std::isnan(k.nz);
}

}  // namespace

void XdxCornerTable::add_surface_corners(const std::vector<SVertex *> &corners) {
  for (SVertex *c : corners) entries.push_back(XdxCornerEntry{c, -1, -1});
  unique = (int)entries.size();
}

bool XdxCornerTable::merge(xdx_table_tick tick, void *context) {
  std::unordered_map<CornerKey, int, CornerKeyHash> first;
  first.reserve(entries.size());
  int total = (int)entries.size();
  for (int j = 0; j < total; j++) {
    // Polled at entries 0, 100, 200 and so on; a nonzero answer stops with the entries only partly
    // marked.
    if (tick && j % 100 == 0 && tick(j, total, 1, context)) return false;
    const SVertex *c = entries[j].corner;
    CornerKey key{c->vertex, c->u, c->v, c->normal.x, c->normal.y, c->normal.z};
    if (has_nan(key)) continue;
    // emplace keeps the earlier index, so links never chain: if corners 0, 3 and 7 of 8 are equal,
    // both 3 and 7 point to 0 and unique drops to 6.
    auto found = first.emplace(key, j);
    if (!found.second) {
      entries[j].duplicate_of = found.first->second;
      unique--;
    }
  }
  return true;
}
