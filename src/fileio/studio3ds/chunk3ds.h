// 3D Studio files through the program's own chunk code: the chunk ids that
// the reader and the writer share, the reader's parse of bytes into plain
// records (also the fuzz target's entry) and the build of those records
// into objects.
//
// A chunk is a 16-bit id, a 32-bit length counting the whole chunk with its
// 6 header bytes, its data, then its child chunks; little-endian.
#ifndef QUIB_FILEIO_CHUNK3DS_H
#define QUIB_FILEIO_CHUNK3DS_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "fileio/qb/read_notes.h"
#include "quib/plugin_formats.h"

class QBObject;

enum Chunk3dsId : uint16_t {
  kChunkMain = 0x4D4D,
  kChunkVersion = 0x0002,
  kChunkEditor = 0x3D3D,
  kChunkMaterial = 0xAFFF,
  kChunkMaterialName = 0xA000,
  kChunkAmbient = 0xA010,
  kChunkDiffuse = 0xA020,
  kChunkSpecular = 0xA030,
  kChunkShininess = 0xA040,
  kChunkTransparency = 0xA050,
  kChunkTextureMap = 0xA200,
  kChunkMapName = 0xA300,
  kChunkMapScaleV = 0xA354,
  kChunkMapScaleU = 0xA356,
  kChunkMapOffsetU = 0xA358,
  kChunkMapOffsetV = 0xA35A,
  kChunkFloatColour = 0x0010,
  kChunkByteColour = 0x0011,
  kChunkPercent = 0x0030,
  kChunkNamedObject = 0x4000,
  kChunkTriangleMesh = 0x4100,
  kChunkPoints = 0x4110,
  kChunkFaces = 0x4120,
  kChunkMaterialGroup = 0x4130,
  kChunkTextureCoords = 0x4140,
};

// The longest name the reader keeps (the rest up to its zero byte is
// passed over).
constexpr size_t k3dsNameKept = 49;

struct Chunk3dsMaterial {
  std::string name;
  float ambient[3] = {0, 0, 0}, diffuse[3] = {0, 0, 0}, specular[3] = {0, 0, 0};
  float shininess = 0, transparency = 0;  // fractions
  std::string texture;
};

struct Chunk3dsGroup {
  std::string material;
  std::vector<uint16_t> faces;
};

struct Chunk3dsMesh {
  std::string name;
  std::vector<float> points;     // x, y, z per point
  std::vector<uint16_t> faces;   // a, b, c, edge flags per face
  std::vector<float> uv;         // u, v per point
  std::vector<Chunk3dsGroup> groups;
};

struct Chunk3dsFile {
  std::vector<Chunk3dsMaterial> materials;
  std::vector<Chunk3dsMesh> meshes;
};

// Parses the chunk tree; false with `error` (what and where) when the first
// chunk is not the main chunk, a chunk is shorter than its header or
// reaches past the end of the bytes, or a count does not fit its chunk.
bool parse_3ds_chunks(const unsigned char *data, size_t size, Chunk3dsFile *file, std::string *error);
// A new polygon object with one child per material group of every mesh;
// the materials are appended to the palette. Textures are looked for from
// `file_name` (none without one).
QBObject *build_3ds_chunks(const Chunk3dsFile &file, const char *file_name, bool swap_yz, bool optimize,
                           ReadNotes &notes);

#endif
