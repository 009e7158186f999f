// Quake 3 levels: the polygon faces of a level, one object per texture.
//
// Stages: the whole file is read into memory and parsed (header, the
// texture, vertex and face lumps, each checked to lie inside the file and
// every polygon face checked against the vertex records); only then are the
// objects built, so a refused file makes nothing. Patches, meshes,
// billboards, lightmaps, entities and the level's tree are not read.
#include "fileio/levels/quake3_bsp.h"

#include <cstdio>
#include <cstring>

#include "fileio/io/byte_reader.h"
#include "fileio/io/file_bytes.h"
#include "quib/entity.h"
#include "quib/hierarchy.h"
#include "quib/list.h"
#include "quib/messages.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/texture.h"
#include "quib/vertex.h"

namespace {

// Both values are widened from the file's signed 32-bit fields, so a negative one stays negative
// and their sum cannot overflow 64 bits.
struct Lump {
  int64_t offset, length;
};

// The directory starts at byte 8 with eight bytes per lump, so lump 10 is read from byte 88. The
// caller must first have checked that the header is there.
Lump lump_entry(const LittleEndianBytes &in, int index) {
  size_t at = 8 + 8 * (size_t)index;
  return Lump{in.i32(at), in.i32(at + 4)};
}

bool lump_inside(const LittleEndianBytes &in, const Lump &l) { return in.holds(l.offset, l.length); }

// The folder part of a file name ("." when it has none).
std::string folder_of(const std::string &name) {
  // Only '/' separates folders: "maps/a.bsp" gives "maps", "a.bsp" gives "." and "/a.bsp" gives
  // "/".
  size_t slash = name.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return name.substr(0, slash);
}

// Cuts the polygon into a fan around its first corner, n - 2 triangles for n corners. The corners
// run against the file's order: four corners give (0, 2, 1) and (0, 3, 2). Each triangle gets
// vertices of its own, so those two make six.
void add_face_triangles(QBObject *object, const Q3Level &level, const Q3Face &f) {
  // No range check here: parse_quake3_level keeps only faces whose vertices all exist.
  const Q3Vertex *c = &level.vertices[(size_t)f.first_vertex];
  for (int k = 1; k + 1 < f.vertex_count; k++) {
    Surface *s = new_surface();
    const Q3Vertex *corners[3] = {&c[0], &c[k + 1], &c[k]};
    for (const Q3Vertex *q : corners) {
      Point3 p{q->x, q->y, q->z};
      Vertex *v = object_add_new_vertex_head(object, &p);
      surface_add_vertex(s, v, q->s, q->t);
    }
    object_add_surface_head(object, s);
  }
}

}  // namespace

bool parse_quake3_level(const unsigned char *data, size_t size, Q3Level *level, std::string *error) {
  *level = Q3Level();
  LittleEndianBytes in(data, size);
  // With the full 144 bytes present, each directory entry read below lies inside the data.
  if (size < kQ3HeaderSize) {
    *error = "the file is shorter than a level's header";
    return false;
  }
  const int used[3] = {kQ3TextureLump, kQ3VertexLump, kQ3FaceLump};
  const char *names[3] = {"texture", "vertex", "face"};
  Lump lumps[3];
  // All three lumps are checked before a record is read, which is what lets the loops below read
  // without checks of their own.
  for (int i = 0; i < 3; i++) {
    lumps[i] = lump_entry(in, used[i]);
    if (!lump_inside(in, lumps[i])) {
      *error = std::string("its ") + names[i] + " lump (offset " + std::to_string(lumps[i].offset) + ", length " +
               std::to_string(lumps[i].length) + ") reaches outside the file of " + std::to_string(size) + " bytes";
      return false;
    }
  }
  size_t at = (size_t)lumps[0].offset;
  // The division rounds down, so a partial record at the end is ignored: 150 bytes hold two
  // textures and six unused bytes.
  for (int64_t i = 0, n = lumps[0].length / (int64_t)kQ3TextureRecord; i < n; i++, at += kQ3TextureRecord)
    level->textures.push_back(in.fixed_string(at, 64));

  at = (size_t)lumps[1].offset;
  int64_t vertex_count = lumps[1].length / (int64_t)kQ3VertexRecord;
  level->vertices.reserve((size_t)vertex_count);
  for (int64_t i = 0; i < vertex_count; i++, at += kQ3VertexRecord) {
    Q3Vertex v;
    v.x = in.f32(at);
    // The file's second and third coordinates swap places and the second is negated: (1, 2, 3)
    // becomes (1, 3, -2).
    v.y = in.f32(at + 8);
    v.z = -in.f32(at + 4);
    v.s = in.f32(at + 12);
    v.t = -in.f32(at + 16);
    level->vertices.push_back(v);
  }

  at = (size_t)lumps[2].offset;
  for (int64_t i = 0, n = lumps[2].length / (int64_t)kQ3FaceRecord; i < n; i++, at += kQ3FaceRecord) {
    // The values must stay in the member order of Q3Face; the four bytes at offset 4 are passed
    // over.
    Q3Face f{in.i32(at), in.i32(at + 8), in.i32(at + 12), in.i32(at + 16)};
    if (f.type != 1) continue;
    // The sum is made in 64 bits because two large ints would overflow. With 10 vertices, first 8
    // and count 2 passes, while count 3 is skipped.
    if (!(f.first_vertex >= 0 && f.vertex_count >= 0 &&
          (int64_t)f.first_vertex + f.vertex_count <= vertex_count)) {
      level->skipped_faces++;
      continue;
    }
    level->faces.push_back(f);
  }
  return true;
}

QBObject *build_quake3_level(const Q3Level &level, const char *level_file) {
  if (level.textures.empty()) return nullptr;
  // Faces by texture, in file order within each.
  std::vector<std::vector<const Q3Face *>> by_texture(level.textures.size());
  // The lists point into level.faces, so the level must stay unchanged while they are used. A face
  // whose texture number names no record is left out without being counted as skipped.
  for (const Q3Face &f : level.faces)
    if (f.texture >= 0 && (size_t)f.texture < by_texture.size()) by_texture[(size_t)f.texture].push_back(&f);

  QBObject *world = (QBObject *)qb_new_world();
  // For "maps/a.bsp" this is "maps/../"; a null file name gives "./../".
  std::string search_path = folder_of(level_file ? level_file : "") + "/../";
  for (size_t t = 0; t < level.textures.size(); t++) {
    // A texture that no face uses still gets its object, so children and texture records match one
    // to one.
    QBObject *object = (QBObject *)qb_new_entity("object");
    object_add_child(world, object);
    for (const Q3Face *f : by_texture[t])
      if (f->vertex_count >= 3) add_face_triangles(object, level, *f);
    std::string texture = level.textures[t] + ".jpg";
    debugf("BSP loading texture texture %s [%s]\n", texture.c_str(), search_path.c_str());
    search_and_set_texture(object, search_path.c_str(), texture.c_str());
    // Normals wait until the object has all its triangles.
    object_calc_normals_force(object);
  }
  return world;
}

QBObject *qb_import_quake3bsp(const char *file_name) {
  display_message("importing Quake BSP file");
  std::vector<unsigned char> bytes;
  if (!read_whole_file(file_name, &bytes)) {
    message_dialog("Can't open BSP file %s", file_name);
    return nullptr;
  }
  Q3Level level;
  std::string error;
  if (!parse_quake3_level(bytes.data(), bytes.size(), &level, &error)) {
    message_dialog("%s is not a Quake 3 level: %s", file_name, error.c_str());
    return nullptr;
  }
  display_message("converting...");
  // Tested before building, so that the builder's null for this case never reaches the lines
  // below.
  if (level.textures.empty()) {
    std::printf("%s: the level has no texture records\n", file_name);
    return nullptr;
  }
  QBObject *world = build_quake3_level(level, file_name);
  if (level.skipped_faces)
    display_message("done. %d faces naming vertices outside the level were skipped", level.skipped_faces);
  else
    display_message("done.");
  return world;
}
