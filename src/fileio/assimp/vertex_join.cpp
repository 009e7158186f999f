// The library's step joins a vertex to the first vertex before it that its
// search around the vertex's position finds (the same position, and at
// times one up to 1e-5 away, depending on how the two fall in its sort)
// and whose normal, tangents and first texture coordinates each differ by
// at most 1e-5; the joined mesh keeps the first vertex of each such set, in
// the order of the sets' first vertices, and faces name the kept vertex.
// The library version in use joins vertices whose colours differ, however
// far (an OBJ or PLY file of coloured points), so colours never tell sets
// apart here. This pass reaches the same outcome whenever it is not in
// doubt: when no two different positions lie within that distance (and no
// coordinate is tiny), vertices are filed under their exact position (a
// hash table), and at each position vertices with exactly the same
// attributes form one set while any two sets must differ by clearly more
// than the tolerance in normal or first texture coordinates; anything else
// is left to the library.
#include "fileio/assimp/vertex_join.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
// Attributes closer than this (squared) may count as equal to the library,
// whose tolerance is 1e-5 (squared 1e-10); twice the distance leaves room
// for rounding.
constexpr float kClearlyApartSquared = 4e-10f;
// Sets of distinct attributes at one position looked at before giving up.
constexpr int kMostSetsAtAPosition = 64;

// The present channels of texture coordinates or colours, or -1 when one
// is missing between present ones.
template <typename Array>
int leading_channels(const Array &channels, int most) {
  int n = 0;
  while (n < most && channels[n]) n++;
  for (int i = n; i < most; i++)
    if (channels[i]) return -1;
  return n;
}

bool coordinate_is_clear(float c) {
  // Zero, or finite and at least 2^-47 in size: two such values that differ
  // differ by at least 2^-70, whose square is far above the library's few
  // units in the last place of zero.
  return c == 0.0f || (std::isfinite(c) && std::fabs(c) >= 0x1p-47f);
}

uint32_t bits_of(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

bool same_position(const aiVector3D &a, const aiVector3D &b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

bool vectors_apart(const aiVector3D *array, uint32_t a, uint32_t b) {
  const aiVector3D d = array[a] - array[b];
  return d.x * d.x + d.y * d.y + d.z * d.z > kClearlyApartSquared;
}

// Every attribute of two vertices the same, bit for bit.
bool identical(const aiMesh *m, int uvs, int colours, uint32_t a, uint32_t b) {
  auto same = [a, b](const void *array, size_t size) {
    const char *p = static_cast<const char *>(array);
    return std::memcmp(p + a * size, p + b * size, size) == 0;
  };
  if (!same(m->mVertices, sizeof(aiVector3D))) return false;
  if (m->mNormals && !same(m->mNormals, sizeof(aiVector3D))) return false;
  if (m->mTangents && !same(m->mTangents, sizeof(aiVector3D))) return false;
  if (m->mBitangents && !same(m->mBitangents, sizeof(aiVector3D))) return false;
  for (int c = 0; c < uvs; c++)
    if (!same(m->mTextureCoords[c], sizeof(aiVector3D))) return false;
  for (int c = 0; c < colours; c++)
    if (!same(m->mColors[c], sizeof(aiColor4D))) return false;
  return true;
}

// Two vertices at one position that the library surely keeps apart: their
// normals or first texture coordinates differ by clearly more than its
// tolerance. Colours do not count (see above), nor, to be safe, further
// sets of texture coordinates.
bool clearly_apart(const aiMesh *m, int uvs, uint32_t a, uint32_t b) {
  if (m->mNormals && vectors_apart(m->mNormals, a, b)) return true;
  return uvs > 0 && vectors_apart(m->mTextureCoords[0], a, b);
}

// Places are filed by cells of a grid, so that two different positions
// close enough for the library to join (1e-5 apart; its search joins such
// points or not depending on how they fall in its sort) are found: such a
// mesh is in doubt. A close partner lies in a point's own cell or, on an
// axis where the point is near its cell's side, in the cell beyond; when
// two positions are close the later one finds the earlier. A coordinate of
// 256 or more, whose neighbouring values are further apart than that, has
// a cell of its own.
constexpr float kClose = 1.05e-5f;  // the library's 1e-5, with room
constexpr double kCell = 64.0 * kClose, kEdge = 2.0 * kClose;
// Different positions filed in one cell (or cells sharing a table entry)
// looked at before giving up.
constexpr int kMostInACell = 64;

struct Cell {
  int64_t at[3];
  int side[3];  // -1 or 1: the neighbouring cell to look in too; 0 none
  bool operator==(const Cell &o) const { return at[0] == o.at[0] && at[1] == o.at[1] && at[2] == o.at[2]; }
};

Cell cell_of(const aiVector3D &p) {
  Cell c;
  const float xyz[3] = {p.x, p.y, p.z};
  for (int k = 0; k < 3; k++) {
    if (!(std::fabs(xyz[k]) < 256.0f)) {
      c.at[k] = (int64_t)bits_of(xyz[k] + 0.0f) | (int64_t(1) << 40);
      c.side[k] = 0;
      continue;
    }
    const double at = (double)xyz[k] * (1.0 / kCell);
    int64_t floor = (int64_t)at;
    floor -= at < (double)floor;
    const double within = (at - (double)floor) * kCell;
    c.at[k] = floor;
    c.side[k] = within < kEdge ? -1 : kCell - within < kEdge ? 1 : 0;
  }
  return c;
}

uint64_t hash_cell(const int64_t at[3]) {
  uint64_t h = (uint64_t)at[0] * 0x9E3779B97F4A7C15ull;
  h = (h ^ (uint64_t)at[1]) * 0xD6E8FEB86659FD93ull;
  h = (h ^ (uint64_t)at[2]) * 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

bool close_positions(const aiVector3D &a, const aiVector3D &b) {
  return std::fabs(a.x - b.x) <= kClose && std::fabs(a.y - b.y) <= kClose && std::fabs(a.z - b.z) <= kClose;
}

// For each vertex the index it gets in the joined mesh; empty when the
// outcome is in doubt.
std::vector<uint32_t> joined_indices(const aiMesh *m, uint32_t *kept) {
  const uint32_t n = m->mNumVertices;
  if (m->HasBones() || m->mNumAnimMeshes || !m->mVertices || n == 0 || !m->mFaces || m->mNumFaces == 0) return {};
  const int uvs = leading_channels(m->mTextureCoords, AI_MAX_NUMBER_OF_TEXTURECOORDS);
  const int colours = leading_channels(m->mColors, AI_MAX_NUMBER_OF_COLOR_SETS);
  if (uvs < 0 || colours < 0) return {};
  // Every vertex used by a face (the library drops the others).
  std::vector<uint8_t> used(n, 0);
  uint32_t unused = n;
  for (unsigned f = 0; f < m->mNumFaces; f++) {
    const aiFace &face = m->mFaces[f];
    if (face.mNumIndices && !face.mIndices) return {};
    for (unsigned k = 0; k < face.mNumIndices; k++) {
      const unsigned i = face.mIndices[k];
      if (i >= n) return {};
      unused -= used[i] ^ 1;
      used[i] = 1;
    }
  }
  if (unused) return {};
  for (uint32_t i = 0; i < n; i++) {
    const aiVector3D &p = m->mVertices[i];
    if (!coordinate_is_clear(p.x) || !coordinate_is_clear(p.y) || !coordinate_is_clear(p.z)) return {};
  }
  size_t slots = 16;
  while (slots < 2 * (size_t)n) slots *= 2;
  // Per cell of places, the first vertex at the first position filed there
  // (low 32 bits) beside 32 bits of the cell's hash (cells alike in those
  // share an entry); after it, the first vertex at each other position there
  // names the next (next_place), and each kept vertex at a position the next
  // kept one there (next_kept).
  constexpr uint64_t kEmpty = ~uint64_t(0);
  std::vector<uint64_t> table(slots, kEmpty);
  std::vector<uint32_t> next_place(n, kNone), next_kept(n, kNone), index(n);
  auto head = [&table](size_t s) { return (uint32_t)table[s]; };
  const aiVector3D *v = m->mVertices;
  // The table entry of a cell: its own, or the empty one where it goes.
  auto slot_of = [&](uint64_t key) {
    size_t s = (size_t)(key >> 7) & (slots - 1);
    while (table[s] != kEmpty && (table[s] >> 32) != (key >> 32)) s = (s + 1) & (slots - 1);
    return s;
  };
  uint32_t made = 0;
  for (uint32_t a = 0; a < n; a++) {
    const aiVector3D &p = v[a];
    const Cell cell = cell_of(p);
    const uint64_t key = hash_cell(cell.at);
    const size_t s = slot_of(key);
    // The position among the cell's, or a different one close to it.
    uint32_t r = head(s);
    for (int looked = 0; r != kNone && !same_position(v[r], p); r = next_place[r]) {
      if (++looked > kMostInACell || close_positions(v[r], p)) return {};
    }
    if (r == kNone) {
      // A new position: none close to it in the neighbouring cells either.
      for (int dx = 0; dx <= (cell.side[0] != 0); dx++)
        for (int dy = 0; dy <= (cell.side[1] != 0); dy++)
          for (int dz = 0; dz <= (cell.side[2] != 0); dz++) {
            if (!dx && !dy && !dz) continue;
            const int64_t at[3] = {cell.at[0] + dx * cell.side[0], cell.at[1] + dy * cell.side[1],
                                   cell.at[2] + dz * cell.side[2]};
            int looked = 0;
            for (uint32_t q = head(slot_of(hash_cell(at))); q != kNone; q = next_place[q])
              if (++looked > kMostInACell || close_positions(v[q], p)) return {};
          }
      next_place[a] = head(s);
      table[s] = (key & ~uint64_t(0xFFFFFFFF)) | a;
      index[a] = made++;
      continue;
    }
    uint32_t last = kNone;
    int sets = 0;
    for (; r != kNone; last = r, r = next_kept[r], sets++) {
      if (identical(m, uvs, colours, a, r)) break;
      if (!clearly_apart(m, uvs, a, r) || sets >= kMostSetsAtAPosition) return {};
    }
    if (r != kNone) {
      index[a] = index[r];
    } else {
      next_kept[last] = a;
      index[a] = made++;
    }
  }
  *kept = made;
  return index;
}

// Moves each kept vertex's entry to its new place (never after its old
// one, so in place).
template <typename T>
void compact(T *array, const std::vector<uint32_t> &index) {
  if (!array) return;
  uint32_t next = 0;
  for (uint32_t a = 0; a < (uint32_t)index.size(); a++)
    if (index[a] == next) array[next++] = array[a];
}

void apply(aiMesh *m, const std::vector<uint32_t> &index, uint32_t kept) {
  if (kept == m->mNumVertices) return;  // nothing joins: the mesh stays as it is
  compact(m->mVertices, index);
  compact(m->mNormals, index);
  compact(m->mTangents, index);
  compact(m->mBitangents, index);
  for (unsigned c = 0; c < AI_MAX_NUMBER_OF_TEXTURECOORDS; c++) compact(m->mTextureCoords[c], index);
  for (unsigned c = 0; c < AI_MAX_NUMBER_OF_COLOR_SETS; c++) compact(m->mColors[c], index);
  for (unsigned f = 0; f < m->mNumFaces; f++) {
    aiFace &face = m->mFaces[f];
    for (unsigned k = 0; k < face.mNumIndices; k++) face.mIndices[k] = index[face.mIndices[k]];
  }
  m->mNumVertices = kept;
}

}  // namespace

bool join_identical_vertices(aiScene *scene) {
  if (!scene) return false;
  const unsigned meshes = scene->mMeshes ? scene->mNumMeshes : 0;
  std::vector<std::vector<uint32_t>> indices(meshes);
  std::vector<uint32_t> kept(meshes, 0);
  for (unsigned i = 0; i < meshes; i++) {
    if (!scene->mMeshes[i]) return false;
    indices[i] = joined_indices(scene->mMeshes[i], &kept[i]);
    if (indices[i].empty()) return false;
  }
  for (unsigned i = 0; i < meshes; i++) apply(scene->mMeshes[i], indices[i], kept[i]);
  return true;
}
