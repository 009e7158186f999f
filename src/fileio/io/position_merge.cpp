// Close-position merging over a hash grid, and the exact-position index.
#include "fileio/io/position_merge.h"

#include <cmath>
#include <cstring>

#include "model/parallel.h"
#include "quib/vertex.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

uint64_t mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

struct Cell {
  int64_t x, y, z;
};

size_t cell_hash(const Cell &c) {
  return (size_t)mix((uint64_t)c.x * 0x9E3779B97F4A7C15ULL ^ mix((uint64_t)c.y + 0x632BE59BD9B4E019ULL) ^
                     mix((uint64_t)c.z * 0x85EBCA77C2B2AE63ULL + 1));
}

bool same_cell(const Cell &a, const Cell &b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

int64_t cell_of(double coordinate, double size) {
  double c = std::floor(coordinate / size);
  // Beyond this the float spacing is far wider than any tolerance, so only
  // exactly equal points can join, and those share a cell anyway.
  const double limit = 4.0e18;
  if (c > limit) return (int64_t)limit;
  if (c < -limit) return -(int64_t)limit;
  return (int64_t)c;
}

}  // namespace

std::vector<uint32_t> merge_close_positions(const float *xyz, size_t n, float tolerance) {
  std::vector<uint32_t> root(n);
  if (n == 0) return root;
  if (!(tolerance >= 0)) tolerance = 0;
  // Cells four tolerances wide: a point can be near at most one side of its
  // cell on each axis, so at most eight cells are looked at (usually one).
  // The margin of 1.5 tolerances covers the rounding of the float
  // differences that decide a join.
  const double size = tolerance > 0 ? 4.0 * tolerance : 1.0;
  const double margin = tolerance > 0 ? 1.5 * tolerance : -1.0;
  const size_t grain = 4096;
  auto has_nan = [xyz](size_t j) {
    const float *p = xyz + 3 * j;
    return std::isnan(p[0]) || std::isnan(p[1]) || std::isnan(p[2]);
  };
  // The points filed by the hash of their cell, each bucket in ascending
  // order (points with a NaN coordinate are filed nowhere and stay). Each
  // entry carries the upper half of its cell's hash, so that points of
  // other cells in the same bucket are passed over without reading their
  // cells; buckets are about twice as many as points, so most looked at
  // are empty.
  size_t buckets = 16;
  while (buckets < 2 * n) buckets <<= 1;
  const size_t mask = buckets - 1;
  constexpr uint32_t kUnfiled = kNone;
  std::vector<Cell> cells(n);
  std::vector<uint64_t> hash_of(n);
  std::vector<uint32_t> bucket_of(n, kUnfiled);
  parallel_for(n, grain, [&](size_t b, size_t e) {
    for (size_t j = b; j < e; j++) {
      const float *p = xyz + 3 * j;
      if (has_nan(j)) continue;
      cells[j] = Cell{cell_of(p[0], size), cell_of(p[1], size), cell_of(p[2], size)};
      hash_of[j] = cell_hash(cells[j]);
      bucket_of[j] = (uint32_t)(hash_of[j] & mask);
    }
  });
  struct Entry {
    uint32_t point, tag;
  };
  std::vector<uint32_t> start(buckets + 1, 0);
  std::vector<Entry> filed(n);
  for (size_t j = 0; j < n; j++)
    if (bucket_of[j] != kUnfiled) start[bucket_of[j] + 1]++;
  for (size_t b = 1; b <= buckets; b++) start[b] += start[b - 1];
  {
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (size_t j = 0; j < n; j++)
      if (bucket_of[j] != kUnfiled) filed[fill[bucket_of[j]]++] = Entry{(uint32_t)j, (uint32_t)(hash_of[j] >> 32)};
  }
  // Each point joins the first earlier point whose x, y and z each lie
  // within the tolerance of its own (the first such is never one that
  // stands exactly where an earlier one does). Independent per point.
  std::vector<uint32_t> first(n, kNone);
  parallel_for(n, grain, [&](size_t b, size_t e) {
    for (size_t j = b; j < e; j++) {
      if (bucket_of[j] == kUnfiled) continue;
      const float *p = xyz + 3 * j;
      const Cell &own = cells[j];
      int64_t axis[3][2];
      int count[3];
      const int64_t *own_k = &own.x;
      for (int a = 0; a < 3; a++) {
        axis[a][0] = own_k[a];
        count[a] = 1;
        double low = (double)own_k[a] * size;
        if ((double)p[a] - low <= margin) axis[a][count[a]++] = own_k[a] - 1;
        else if (low + size - (double)p[a] <= margin) axis[a][count[a]++] = own_k[a] + 1;
      }
      // The cells to look in and their buckets, all found before any is
      // read, so that the reads overlap.
      Cell look[8];
      uint64_t hashes[8];
      int cells_to_look = 0;
      for (int ix = 0; ix < count[0]; ix++)
        for (int iy = 0; iy < count[1]; iy++)
          for (int iz = 0; iz < count[2]; iz++) {
            look[cells_to_look] = Cell{axis[0][ix], axis[1][iy], axis[2][iz]};
            hashes[cells_to_look] = cells_to_look == 0 ? hash_of[j] : cell_hash(look[cells_to_look]);
            __builtin_prefetch(&start[hashes[cells_to_look] & mask]);
            cells_to_look++;
          }
      uint32_t best = kNone;
      for (int c = 0; c < cells_to_look; c++) {
        const size_t bucket = hashes[c] & mask;
        const uint32_t tag = (uint32_t)(hashes[c] >> 32);
        for (uint32_t k = start[bucket]; k < start[bucket + 1]; k++) {
          const uint32_t i = filed[k].point;
          if (i >= j || i >= best) break;
          if (filed[k].tag != tag || !same_cell(cells[i], look[c])) continue;
          const float *q = xyz + 3 * (size_t)i;
          if (std::fabs(q[0] - p[0]) <= tolerance && std::fabs(q[1] - p[1]) <= tolerance &&
              std::fabs(q[2] - p[2]) <= tolerance) {
            best = i;
            break;
          }
        }
      }
      first[j] = best;
    }
  });
  for (size_t j = 0; j < n; j++) root[j] = first[j] == kNone ? (uint32_t)j : root[first[j]];
  return root;
}

size_t ExactPositionIndex::hash(const Key &k) {
  return (size_t)mix(((uint64_t)k.x << 32 | k.y) ^ mix(k.z + 0x9E3779B97F4A7C15ULL));
}

bool ExactPositionIndex::make_key(float x, float y, float z, Key *key) {
  if (std::isnan(x) || std::isnan(y) || std::isnan(z)) return false;
  // Adding 0 turns -0 into +0, so the two zeros share a key as they compare equal.
  x += 0.0f;
  y += 0.0f;
  z += 0.0f;
  std::memcpy(&key->x, &x, 4);
  std::memcpy(&key->y, &y, 4);
  std::memcpy(&key->z, &z, 4);
  return true;
}

ExactPositionIndex::Slot *ExactPositionIndex::slot(const Key &key) const {
  const size_t mask = slots_.size() - 1;
  Slot *table = const_cast<Slot *>(slots_.data());
  for (size_t i = hash(key) & mask;; i = (i + 1) & mask)
    if (!table[i].vertex || table[i].key == key) return &table[i];
}

void ExactPositionIndex::reserve(size_t n) {
  size_t want = 16;
  while (want < 2 * n) want *= 2;
  if (want <= slots_.size()) return;
  std::vector<Slot> old(want, Slot{{0, 0, 0}, nullptr});
  old.swap(slots_);
  for (const Slot &s : old)
    if (s.vertex) *slot(s.key) = s;
}

Vertex *ExactPositionIndex::find(float x, float y, float z) const {
  Key k;
  if (slots_.empty() || !make_key(x, y, z, &k)) return nullptr;
  return slot(k)->vertex;
}

void ExactPositionIndex::store(Vertex *vertex, bool replace) {
  Key k;
  if (!make_key(vertex->x, vertex->y, vertex->z, &k)) return;
  if (2 * (used_ + 1) > slots_.size()) reserve(used_ + 1 > 8 ? 2 * (used_ + 1) : 8);
  Slot *s = slot(k);
  if (!s->vertex) {
    *s = Slot{k, vertex};
    used_++;
  } else if (replace) {
    s->vertex = vertex;
  }
}

void ExactPositionIndex::add(Vertex *vertex) { store(vertex, false); }

void ExactPositionIndex::put(Vertex *vertex) { store(vertex, true); }
