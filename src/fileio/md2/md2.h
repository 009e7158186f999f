// Quake II models (".md2"): the file's layout, the parser of frame 0 over
// bytes (also the fuzz target's entry), the model builder and the table of
// normals the writer indexes.
#ifndef QUIB_FILEIO_MD2_H
#define QUIB_FILEIO_MD2_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "quib/exchange_files.h"

constexpr size_t kMd2HeaderSize = 68;
constexpr int kMd2Version = 8;
constexpr size_t kMd2SkinName = 64, kMd2FrameHeader = 40;
// The format's own limits: larger models are still written, after a warning.
constexpr int kMd2QuakeMaxVertices = 2048, kMd2QuakeMaxTriangles = 4096;
// Indices are signed 16-bit: tables larger than this cannot be indexed.
constexpr int kMd2MaxIndexed = 32768;

constexpr int kMd2NormalCount = 162;
extern const float kMd2Normals[kMd2NormalCount][3];
// The index of the table normal with the largest dot product with (x, y, z),
// a later entry taking over on an equal product; `previous` when no product
// reaches 0.
int md2_normal_index(float x, float y, float z, int previous);

// The 17 header fields in file order.
struct Md2Header {
  int32_t ident, version, skin_width, skin_height, frame_size, num_skins, num_vertices, num_tex_coords,
      num_triangles, num_gl_commands, num_frames, offset_skins, offset_tex_coord, offset_triangles,
      offset_frames, offset_gl_commands, offset_end;
};

struct Md2Triangle {
  int16_t vertex[3], tex_coord[3];
};

// What the reader uses of a model: frame 0's positions (file axes; all
// zero without frames), the texture-coordinate pairs and the triangles.
struct Md2Model {
  Md2Header header{};
  std::vector<float> positions;  // 3 per vertex
  std::vector<int16_t> tex_coords;  // s, t per pair
  std::vector<Md2Triangle> triangles;
};

// Parses the header and the tables. False with `error` when the ident is
// not "IDP2" or a count or offset does not fit inside the bytes.
bool parse_md2(const unsigned char *data, size_t size, Md2Model *model, std::string *error);
// A new object of smooth triangles (y and z exchanged when `swap_yz`);
// triangles naming entries outside the tables are skipped.
QBObject *build_md2(const Md2Model &model, bool swap_yz);

#endif
