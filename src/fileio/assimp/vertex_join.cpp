// The library's step joins a vertex to the first vertex before it that
// stands at the same position (within a few units in the last place of the
// coordinates) and whose normal, tangents, texture coordinates and colours
// each differ by at most 1e-5; the joined mesh keeps the first vertex of
// each such set, in the order of the sets' first vertices, and faces name
// the kept vertex. This pass reaches the same outcome whenever it is not in
// doubt: with every coordinate zero or at least 2^-47 in size, positions a
// few units in the last place apart are equal positions, so vertices are
// filed under their exact position (a hash table), and at each position
// vertices with exactly the same attributes form one set while any two sets
// must differ by clearly more than the tolerance; anything else is left to
// the library.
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

size_t hash_position(float x, float y, float z) {
  // -0 and 0 are one position.
  uint64_t h = bits_of(x + 0.0f);
  h = h * 0x9E3779B97F4A7C15ull ^ bits_of(y + 0.0f);
  h = h * 0x9E3779B97F4A7C15ull ^ bits_of(z + 0.0f);
  h *= 0xD6E8FEB86659FD93ull;
  return (size_t)(h ^ (h >> 32));
}

bool same_position(const aiVector3D &a, const aiVector3D &b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

bool vectors_apart(const aiVector3D *array, uint32_t a, uint32_t b) {
  const aiVector3D d = array[a] - array[b];
  return d.x * d.x + d.y * d.y + d.z * d.z > kClearlyApartSquared;
}

bool colours_apart(const aiColor4D *array, uint32_t a, uint32_t b) {
  const aiColor4D &p = array[a], &q = array[b];
  const float r = p.r - q.r, g = p.g - q.g, l = p.b - q.b;
  return r * r > kClearlyApartSquared || g * g > kClearlyApartSquared || l * l > kClearlyApartSquared;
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
// normals, texture coordinates or colours differ by clearly more than its
// tolerance.
bool clearly_apart(const aiMesh *m, int uvs, int colours, uint32_t a, uint32_t b) {
  if (m->mNormals && vectors_apart(m->mNormals, a, b)) return true;
  for (int c = 0; c < uvs; c++)
    if (vectors_apart(m->mTextureCoords[c], a, b)) return true;
  for (int c = 0; c < colours; c++)
    if (colours_apart(m->mColors[c], a, b)) return true;
  return false;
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
  // The first kept vertex at each position; after it, each kept vertex at
  // that position names the next.
  std::vector<uint32_t> table(slots, kNone), next_kept(n, kNone), index(n);
  uint32_t made = 0;
  for (uint32_t a = 0; a < n; a++) {
    const aiVector3D &p = m->mVertices[a];
    size_t s = hash_position(p.x, p.y, p.z) & (slots - 1);
    while (table[s] != kNone && !same_position(m->mVertices[table[s]], p)) s = (s + 1) & (slots - 1);
    if (table[s] == kNone) {
      table[s] = a;
      index[a] = made++;
      continue;
    }
    uint32_t r = table[s], last = kNone;
    int sets = 0;
    for (; r != kNone; last = r, r = next_kept[r], sets++) {
      if (identical(m, uvs, colours, a, r)) break;
      if (!clearly_apart(m, uvs, colours, a, r) || sets >= kMostSetsAtAPosition) return {};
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
