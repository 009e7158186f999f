// Quake 3 levels: the parser over bytes (also the fuzz target's entry) and
// the builder of one object per texture from what it found.
#ifndef QUIB_FILEIO_QUAKE3_BSP_H
#define QUIB_FILEIO_QUAKE3_BSP_H

#include <stddef.h>

#include <string>
#include <vector>

#include "quib/exchange_files.h"

// Record sizes and the lumps read.
constexpr size_t kQ3HeaderSize = 8 + 17 * 8;
constexpr size_t kQ3TextureRecord = 72, kQ3VertexRecord = 44, kQ3FaceRecord = 104;
constexpr int kQ3TextureLump = 1, kQ3VertexLump = 10, kQ3FaceLump = 13;

// A vertex already in the program's axes: (x, z, -y) of the file, t negated.
struct Q3Vertex {
  float x, y, z, s, t;
};
struct Q3Face {
  int texture, type, first_vertex, vertex_count;
};
struct Q3Level {
  std::vector<std::string> textures;
  std::vector<Q3Vertex> vertices;
  std::vector<Q3Face> faces;  // the polygon faces (type 1) whose vertices are all there
  int skipped_faces = 0;      // polygon faces naming vertices past the vertex lump
};

// Parses a level. False with `error` saying what is wrong when the file is
// too short for the header or a lump that is read reaches outside the file.
bool parse_quake3_level(const unsigned char *data, size_t size, Q3Level *level, std::string *error);
// A new world holding an object per texture record with the triangles of
// its polygon faces; textures are looked for from `level_file`'s folder's
// parent. Null when the level has no texture records.
QBObject *build_quake3_level(const Q3Level &level, const char *level_file);

#endif
