// Reading Quake II models: frame 0 as one object of triangles.
//
// Stages: the whole file is read and its header checked (ident, then every
// count and offset against the file's size, in 64 bits, before anything is
// allocated for them); the tables are copied out; only then is the object
// built, so a refused file makes nothing.
#include <cstdio>

#include "fileio/io/byte_reader.h"
#include "fileio/io/file_bytes.h"
#include "fileio/md2/md2.h"
#include "fileio/io/position_merge.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/pref_values.h"
#include "quib/vertex.h"

// The model is reset first and its tables are filled after the last check, so on false it holds at
// most the header. Indices inside the triangles are copied as they stand; build_md2 tests them.
bool parse_md2(const unsigned char *data, size_t size, Md2Model *model, std::string *error) {
  *model = Md2Model();
  LittleEndianBytes in(data, size);
  if (size < kMd2HeaderSize) {
    *error = "the file is shorter than the header";
    return false;
  }
  Md2Header &h = model->header;
  // The fields are filled by walking on from ident, so Md2Header must keep its 17 members in file
  // order and of one size.
  int32_t *fields = &h.ident;
  for (int i = 0; i < 17; i++) fields[i] = in.i32(4 * (size_t)i);
  if (in.data()[0] != 'I' || in.data()[1] != 'D' || in.data()[2] != 'P' || in.data()[3] != '2') {
    *error = "not an MD2 file (no IDP2 ident)";
    return false;
  }
  // The vertex count goes into the size of a frame record, so its sign is settled first: -10
  // vertices would make a record of 40 - 40 = 0 bytes.
  if (h.num_vertices < 0 || h.num_frames < 0) {
    *error = "a negative vertex or frame count";
    return false;
  }
  // Three vertices give 40 + 4 * 3 = 52 bytes. The sum is made in 64 bits because four times a
  // large 32-bit count overflows an int.
  int64_t frame_bytes = (int64_t)kMd2FrameHeader + 4 * (int64_t)h.num_vertices;
  struct Table {
    const char *name;
    int64_t offset, count, record;
  } tables[3] = {{"texture coordinates", h.offset_tex_coord, h.num_tex_coords, 4},
                 {"triangles", h.offset_triangles, h.num_triangles, 12},
                 {"frames", h.offset_frames, h.num_frames, frame_bytes}};
  for (const Table &t : tables) {
    if (!in.holds(t.offset, t.count, t.record)) {
      *error = std::string("the ") + t.name + " (" + std::to_string(t.count) + " from offset " +
               std::to_string(t.offset) + ") do not fit inside the file of " + std::to_string(size) + " bytes";
      return false;
    }
  }
  size_t at = (size_t)h.offset_tex_coord;
  model->tex_coords.resize(2 * (size_t)h.num_tex_coords);
  for (int16_t &c : model->tex_coords) {
    c = in.i16(at);
    at += 2;
  }
  at = (size_t)h.offset_triangles;
  model->triangles.resize((size_t)h.num_triangles);
  for (Md2Triangle &t : model->triangles) {
    for (int k = 0; k < 3; k++) t.vertex[k] = in.i16(at + 2 * (size_t)k);
    // The texture indices follow the three 2-byte vertex indices, hence the 6 within the 12-byte
    // record.
    for (int k = 0; k < 3; k++) t.tex_coord[k] = in.i16(at + 6 + 2 * (size_t)k);
    at += 12;
  }
  // Positions are kept only for a frame the file holds (its bytes are
  // there), so their number is bounded by the file's size.
  if (h.num_frames > 0) {
    at = (size_t)h.offset_frames;
    // A frame starts with three scales and three translations, 24 bytes; the other 16 bytes of its
    // header are skipped.
    float scale[3], translate[3];
    for (int k = 0; k < 3; k++) scale[k] = in.f32(at + 4 * (size_t)k);
    for (int k = 0; k < 3; k++) translate[k] = in.f32(at + 12 + 4 * (size_t)k);
    model->positions.resize(3 * (size_t)h.num_vertices);
    at += kMd2FrameHeader;
    // A stored byte of 100 with scale 0.5 and translation -20 becomes 30. The fourth byte of each
    // vertex is stepped over.
    for (size_t j = 0; j < (size_t)h.num_vertices; j++, at += 4)
      for (int k = 0; k < 3; k++) model->positions[3 * j + k] = in.u8(at + (size_t)k) * scale[k] + translate[k];
  }
  return true;
}

QBObject *build_md2(const Md2Model &model, bool swap_yz) {
  QBObject *object = qb_new_object();
  ExactPositionIndex reuse;
  // The count comes from the header because positions is empty for a file without frames; its
  // valid triangles are then still built, with their corners at the origin.
  const int vertices = model.header.num_vertices;
  const int pairs = (int)(model.tex_coords.size() / 2);
  for (const Md2Triangle &t : model.triangles) {
    bool inside = true;
    for (int k = 0; k < 3; k++)
      if (t.vertex[k] < 0 || t.vertex[k] >= vertices || t.tex_coord[k] < 0 || t.tex_coord[k] >= pairs)
        inside = false;
    if (!inside) continue;
    Vertex *corner[3];
    float uv[3][2];
    for (int k = 0; k < 3; k++) {
      Point3 p{0, 0, 0};
      if (!model.positions.empty()) {
        const float *q = &model.positions[3 * (size_t)t.vertex[k]];
        p = swap_yz ? Point3{q[0], q[2], q[1]} : Point3{q[0], q[1], q[2]};
      }
      // Corners at one position share a Vertex even when the file numbers them apart. Texture
      // coordinates therefore go in per corner below, not per vertex.
      Vertex *v = reuse.find(p.x, p.y, p.z);
      if (!v) {
        v = new_vertex_set(p.x, p.y, p.z);
        object_add_vertex_head(object, v);
        reuse.add(v);
      }
      corner[k] = v;
      uv[k][0] = model.tex_coords[2 * (size_t)t.tex_coord[k]] / 256.0f;
      // The file's t runs the other way from v: a t of 64 gives a v of 0.75.
      uv[k][1] = 1 - model.tex_coords[2 * (size_t)t.tex_coord[k] + 1] / 256.0f;
    }
    qb_object_add_triangle_uv(object, corner[0], corner[1], corner[2], uv[0][0], uv[0][1], uv[1][0], uv[1][1],
                              uv[2][0], uv[2][1]);
  }
  object_set_surface_shading(object, 1);
  // The normals are computed from the finished triangles, since the file's own normal bytes are
  // not read.
  object_calc_normals_force(object);
  return object;
}

QBObject *qb_import_md2(const char *file_name) {
  std::vector<unsigned char> bytes;
  if (!read_whole_file(file_name, &bytes) || bytes.empty()) {
    std::printf("%s: can't read the file, or it is empty\n", file_name);
    return nullptr;
  }
  Md2Model model;
  std::string error;
  if (!parse_md2(bytes.data(), bytes.size(), &model, &error)) {
    std::printf("%s: %s\n", file_name, error.c_str());
    return nullptr;
  }
  return build_md2(model, prefs_md2_swap_yz != 0);
}
