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

// One mix over the three coordinates, each spread by its own odd factor.
size_t cell_hash(const Cell &c) {
  return (size_t)mix((uint64_t)c.x * 0x9E3779B97F4A7C15ULL ^ (uint64_t)c.y * 0x632BE59BD9B4E019ULL ^
                     ((uint64_t)c.z + 1) * 0x85EBCA77C2B2AE63ULL);
}

// Cells are offset by half their width, so that round coordinates (whole
// numbers, halves, quarters) lie in the middle of a cell and not on its side.
// `inverse` is one over the width: the rounding of the product moves a cell
// side by far less than the margin the caller allows around it.
int64_t cell_of(double coordinate, double inverse) {
  double c = coordinate * inverse + 0.5;
  // Beyond this the float spacing is far wider than any tolerance, so only
  // exactly equal points can join, and those share a cell anyway.
  const double limit = 4.0e18;
  if (c > limit) return (int64_t)limit;
  if (c < -limit) return -(int64_t)limit;
  const int64_t k = (int64_t)c;  // toward zero; then down
  return k - (c < (double)k ? 1 : 0);
}

}  // namespace

std::vector<uint32_t> merge_close_positions(const float *xyz, size_t n, float tolerance) {
  std::vector<uint32_t> root(n);
  if (n == 0) return root;
  if (!(tolerance >= 0)) tolerance = 0;
  // Cells sixteen tolerances wide: a point can be near at most one side of
  // its cell on each axis, so at most eight cells are looked at, and a
  // point lies that near a side on about one axis in five (a narrower cell
  // has most points near a side on every axis). The margin of 1.5
  // tolerances covers the rounding of the float differences that decide a
  // join.
  const double size = tolerance > 0 ? 16.0 * tolerance : 1.0;
  const double margin = tolerance > 0 ? 1.5 * tolerance : -1.0;
  // Handing a few thousand points to the threads costs more than it saves.
  const size_t grain = n < 65536 ? n : 8192;
  const double inverse = 1.0 / size;
  auto cell_at = [xyz, inverse](size_t j) {
    const float *p = xyz + 3 * j;
    return Cell{cell_of(p[0], inverse), cell_of(p[1], inverse), cell_of(p[2], inverse)};
  };
  // The points filed by the hash of their cell, each bucket in ascending
  // order (points with a NaN coordinate are filed nowhere and stay). Each
  // entry carries the upper half of its cell's hash, so that points of
  // other cells in the same bucket are mostly passed over unread.
  size_t buckets = 16;
  while (buckets < n) buckets <<= 1;
  const size_t mask = buckets - 1;
  constexpr uint64_t kUnfiled = ~(uint64_t)0;
  std::vector<uint64_t> hash_of(n);
  parallel_for(n, grain, [&](size_t b, size_t e) {
    for (size_t j = b; j < e; j++) {
      const float *p = xyz + 3 * j;
      if (std::isnan(p[0]) || std::isnan(p[1]) || std::isnan(p[2])) {
        hash_of[j] = kUnfiled;
        continue;
      }
      uint64_t h = cell_hash(cell_at(j));
      hash_of[j] = h == kUnfiled ? h - 1 : h;
    }
  });
  // (With its position, so that a bucket is read in one sweep.)
  struct Entry {
    uint32_t point, tag;
    float p[3];
  };
  std::vector<uint32_t> start(buckets + 1, 0);
  for (size_t j = 0; j < n; j++)
    if (hash_of[j] != kUnfiled) start[(hash_of[j] & mask) + 1]++;
  for (size_t b = 1; b <= buckets; b++) start[b] += start[b - 1];
  std::vector<Entry> filed(start[buckets]);
  {
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (size_t j = 0; j < n; j++)
      if (hash_of[j] != kUnfiled)
        filed[fill[hash_of[j] & mask]++] =
            Entry{(uint32_t)j, (uint32_t)(hash_of[j] >> 32), {xyz[3 * j], xyz[3 * j + 1], xyz[3 * j + 2]}};
  }
  // Each point joins the first earlier point whose x, y and z each lie
  // within the tolerance of its own (the first such is never one that
  // stands exactly where an earlier one does). Independent per point; the
  // points are taken bucket by bucket, so that the points of their own
  // cell, the only ones looked at for most, are read in order. A point of
  // another cell that shares the bucket and the tag is a true candidate
  // when it lies within the tolerance, so cells are never compared.
  std::vector<uint32_t> first(n, kNone);
  auto within = [tolerance](const float *q, const float *p) {
    return std::fabs(q[0] - p[0]) <= tolerance && std::fabs(q[1] - p[1]) <= tolerance &&
           std::fabs(q[2] - p[2]) <= tolerance;
  };
  const size_t bucket_grain = n < 65536 ? buckets : 16384;
  parallel_for(buckets, bucket_grain, [&](size_t bb, size_t be) {
    for (size_t bucket = bb; bucket < be; bucket++) {
      const uint32_t begin = start[bucket], end = start[bucket + 1];
      for (uint32_t at = begin; at < end; at++) {
        const uint32_t j = filed[at].point, tag = filed[at].tag;
        const float *p = filed[at].p;
        uint32_t best = kNone;
        // Its own cell: earlier entries of the bucket are earlier points.
        for (uint32_t k = begin; k < at; k++)
          if (filed[k].tag == tag && within(filed[k].p, p)) {
            best = filed[k].point;
            break;
          }
        // The cells beside the sides it lies near.
        const Cell own{cell_of(p[0], inverse), cell_of(p[1], inverse), cell_of(p[2], inverse)};
        const int64_t *own_k = &own.x;
        int64_t axis[3][2];
        int count[3];
        for (int a = 0; a < 3; a++) {
          axis[a][0] = own_k[a];
          count[a] = 1;
          double low = ((double)own_k[a] - 0.5) * size;
          if ((double)p[a] - low <= margin) axis[a][count[a]++] = own_k[a] - 1;
          else if (low + size - (double)p[a] <= margin) axis[a][count[a]++] = own_k[a] + 1;
        }
        for (int c = 1; c < 8; c++) {
          if (((c & 1) && count[0] == 1) || ((c & 2) && count[1] == 1) || ((c & 4) && count[2] == 1)) continue;
          const Cell look{axis[0][c & 1], axis[1][(c >> 1) & 1], axis[2][(c >> 2) & 1]};
          const uint64_t h = cell_hash(look);
          const size_t other = h & mask;
          const uint32_t other_tag = (uint32_t)(h >> 32);
          for (uint32_t k = start[other]; k < start[other + 1]; k++) {
            const uint32_t i = filed[k].point;
            if (i >= j || i >= best) break;
            if (filed[k].tag == other_tag && within(filed[k].p, p)) {
              best = i;
              break;
            }
          }
        }
        first[j] = best;
      }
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
