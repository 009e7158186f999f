// Reading 3D Studio files with the program's own chunk reader: materials
// and triangle meshes, one object per material group of each mesh.
//
// Stages: the whole file is read; the chunk tree is parsed into plain
// records, every chunk's length checked against the file and every count
// against its chunk before anything is taken from it (a fault throws, and
// the parse gives up whole); only a complete parse is built into objects
// and palette materials, so a refused file adds nothing anywhere.
//
// A fault is told on the console by the reader's own line ("Error reading
// file" for anything that runs past the end of the file, "Error moving
// filepointer" for a chunk length that would not move past its header,
// the allocation texts when memory runs out), then what was wrong and where.
#include <algorithm>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "fileio/io/byte_reader.h"
#include "fileio/studio3ds/chunk3ds.h"
#include "fileio/io/position_merge.h"
#include "quib/hierarchy.h"
#include "quib/material.h"
#include "quib/messages.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/palette.h"
#include "quib/pref_values.h"
#include "quib/texture.h"
#include "quib/vertex.h"

namespace {

const char *const kReadError = "Error reading file";
const char *const kMoveError = "Error moving filepointer";
const char *const kReallocError = "Error reallocating mem";

// `text` is the reader's console line, what() the detail.
struct ParseFailure : std::runtime_error {
  ParseFailure(std::string line, const std::string &detail) : std::runtime_error(detail), text(std::move(line)) {}
  std::string text;
};

struct ChunkHeader {
  uint16_t id;
  size_t start, data, end;  // header, data after it, first byte past it
};

class ChunkParser {
 public:
  ChunkParser(const unsigned char *data, size_t size, Chunk3dsFile *file) : in_(data, size), file_(file) {}

  void parse() {
    if (in_.size() < 6) fail("the file is shorter than a chunk header", 0);
    if (in_.u16(0) != kChunkMain) throw ParseFailure("Not 3ds data", "");
    ChunkHeader main = header();
    children(main.end, [&](const ChunkHeader &c) {
      if (c.id != kChunkEditor) return false;
      editor(c);
      return true;
    });
  }

 private:
  [[noreturn]] void fail(const std::string &what, size_t at, const char *text = kReadError) {
    throw ParseFailure(text, what + " (at byte " + std::to_string(at) + ")");
  }

  // Room for n records of a list read from the file.
  template <typename T>
  void allocate(std::vector<T> &list, size_t n) {
    try {
      list.resize(n);
    } catch (const std::bad_alloc &) {
      char line[64];
      std::snprintf(line, sizeof line, "Error allocating mem size %d", (int)(n * sizeof(T)));
      throw ParseFailure(line, "no memory for " + std::to_string(n) + " records");
    }
  }

  // The header at the current position, checked against the file.
  ChunkHeader header() {
    size_t at = pos_;
    if (!in_.holds((int64_t)at, 6)) fail("a chunk header runs past the end of the file", at);
    uint32_t length = in_.u32(at + 2);
    if (length < 6)
      fail("a chunk of " + std::to_string(length) + " bytes is shorter than its header", at, kMoveError);
    if (!in_.holds((int64_t)at, length))
      fail("a chunk of " + std::to_string(length) + " bytes runs past the end of the file", at);
    pos_ = at + 6;
    return ChunkHeader{in_.u16(at), at, at + 6, at + length};
  }

  // Reads child chunks until the position reaches `end`; `take` reads a
  // chunk it knows (from the position after its header) and says so, any
  // other chunk is passed over by its length.
  template <typename Take>
  void children(size_t end, Take take) {
    while (pos_ < end) {
      ChunkHeader c = header();
      if (!take(c)) pos_ = c.end;
    }
  }

  // A zero-terminated name inside the chunk; the position goes past it.
  std::string name(const ChunkHeader &c) {
    size_t next;
    std::string s = in_.terminated_string(pos_, c.end, &next);
    pos_ = next;
    if (s.size() > k3dsNameKept) s.resize(k3dsNameKept);
    return s;
  }

  // A 16-bit count of records of `record` bytes that must lie inside the
  // chunk; the position goes to the first record.
  size_t count(const ChunkHeader &c, size_t record, const char *what) {
    if (c.end - pos_ < 2) fail(std::string("the chunk of ") + what + " has no count", c.start);
    size_t n = in_.u16(pos_);
    pos_ += 2;
    if ((c.end - pos_) / record < n)
      fail(std::to_string(n) + " " + what + " do not fit in their chunk of " + std::to_string(c.end - c.start) +
               " bytes",
           c.start);
    return n;
  }

  void editor(const ChunkHeader &c) {
    children(c.end, [&](const ChunkHeader &k) {
      if (k.id == kChunkNamedObject) named_object(k);
      else if (k.id == kChunkMaterial) material(k);
      else return false;
      return true;
    });
  }

  void named_object(const ChunkHeader &c) {
    std::string object_name = name(c);
    children(c.end, [&](const ChunkHeader &k) {
      if (k.id != kChunkTriangleMesh) return false;
      file_->meshes.emplace_back();
      file_->meshes.back().name = object_name;
      mesh(k, file_->meshes.size() - 1);
      return true;
    });
  }

  void mesh(const ChunkHeader &c, size_t index) {
    children(c.end, [&](const ChunkHeader &k) {
      Chunk3dsMesh &m = file_->meshes[index];
      switch (k.id) {
        case kChunkPoints: {
          size_t n = count(k, 12, "points");
          allocate(m.points, 3 * n);
          for (size_t i = 0; i < 3 * n; i++) m.points[i] = in_.f32(pos_ + 4 * i);
          pos_ = k.end;
          return true;
        }
        case kChunkFaces: {
          size_t n = count(k, 8, "faces");
          allocate(m.faces, 4 * n);
          for (size_t i = 0; i < 4 * n; i++) m.faces[i] = in_.u16(pos_ + 2 * i);
          // The material groups inside follow as if they were further
          // children of the mesh.
          pos_ += 8 * n;
          return true;
        }
        case kChunkMaterialGroup: {
          Chunk3dsGroup g;
          g.material = name(k);
          size_t n = count(k, 2, "face numbers");
          allocate(g.faces, n);
          for (size_t i = 0; i < n; i++) g.faces[i] = in_.u16(pos_ + 2 * i);
          m.groups.push_back(std::move(g));
          pos_ = k.end;
          return true;
        }
        case kChunkTextureCoords: {
          size_t n = count(k, 8, "texture coordinates");
          allocate(m.uv, 2 * n);
          for (size_t i = 0; i < 2 * n; i++) m.uv[i] = in_.f32(pos_ + 4 * i);
          pos_ = k.end;
          return true;
        }
        default:
          return false;
      }
    });
    Chunk3dsMesh &m = file_->meshes[index];
    if (m.groups.empty()) {
      Chunk3dsGroup all;
      all.material = "WG_DEFAULT";
      all.faces.resize(m.faces.size() / 4);
      for (size_t i = 0; i < all.faces.size(); i++) all.faces[i] = (uint16_t)i;
      m.groups.push_back(std::move(all));
    }
  }

  void colour(const ChunkHeader &c, float *rgb) {
    children(c.end, [&](const ChunkHeader &k) {
      if (k.id == kChunkFloatColour && k.end - pos_ >= 12) {
        for (size_t i = 0; i < 3; i++) rgb[i] = in_.f32(pos_ + 4 * i);
      } else if (k.id == kChunkByteColour && k.end - pos_ >= 3) {
        for (size_t i = 0; i < 3; i++) rgb[i] = in_.u8(pos_ + i) / 256.0f;
      } else {
        return false;
      }
      pos_ = k.end;
      return true;
    });
  }

  float percent(const ChunkHeader &c) {
    float value = 0;
    children(c.end, [&](const ChunkHeader &k) {
      if (k.id != kChunkPercent || k.end - pos_ < 2) return false;
      value = in_.i16(pos_) / 100.0f;
      pos_ = k.end;
      return true;
    });
    return value;
  }

  void material(const ChunkHeader &c) {
    file_->materials.emplace_back();
    size_t index = file_->materials.size() - 1;
    children(c.end, [&](const ChunkHeader &k) {
      Chunk3dsMaterial &m = file_->materials[index];
      switch (k.id) {
        case kChunkMaterialName:
          m.name = name(k);
          pos_ = k.end;
          return true;
        case kChunkAmbient: colour(k, m.ambient); return true;
        case kChunkDiffuse: colour(k, m.diffuse); return true;
        case kChunkSpecular: colour(k, m.specular); return true;
        case kChunkShininess: m.shininess = percent(k); return true;
        case kChunkTransparency: m.transparency = percent(k); return true;
        case kChunkTextureMap:
          children(k.end, [&](const ChunkHeader &t) {
            if (t.id != kChunkMapName) return false;
            m.texture = name(t);
            pos_ = t.end;
            return true;
          });
          return true;
        default:
          return false;
      }
    });
  }

  LittleEndianBytes in_;
  Chunk3dsFile *file_;
  size_t pos_ = 0;
};

// The vertex of a corner with optimize_3ds_import: the object's vertex at
// exactly the point, unless that is one of the face's earlier corners; a
// new vertex goes to the front of the list when none stands there, else to
// the end (a search from the front then still meets the older one first).
Vertex *shared_vertex(QBObject *o, ExactPositionIndex &at, const Point3 &p, Vertex *not_a, Vertex *not_b) {
  Vertex *v = at.find(p.x, p.y, p.z);
  if (!v) {
    v = new_vertex_set(p.x, p.y, p.z);
    object_add_vertex_head(o, v);
    at.add(v);
  } else if (v == not_a || v == not_b) {
    v = new_vertex_set(p.x, p.y, p.z);
    object_add_vertex(o, v);
  }
  return v;
}

}  // namespace

bool parse_3ds_chunks(const unsigned char *data, size_t size, Chunk3dsFile *file, std::string *error) {
  *file = Chunk3dsFile();
  try {
    ChunkParser(data, size, file).parse();
  } catch (const ParseFailure &f) {
    *error = f.text;
    if (*f.what()) *error += std::string("\n") + f.what();
    *file = Chunk3dsFile();
    return false;
  } catch (const std::bad_alloc &) {
    // A list of records that grows (materials, meshes, groups).
    *file = Chunk3dsFile();
    *error = std::string(kReallocError) + "\nno memory for the records read so far";
    return false;
  }
  return true;
}

QBObject *build_3ds_chunks(const Chunk3dsFile &file, const char *file_name, bool swap_yz, bool optimize,
                           ReadNotes &notes) {
  QBObject *result = qb_new_object();
  std::vector<int> palette_index;
  for (const Chunk3dsMaterial &m : file.materials) {
    material_template_t t;
    qb_material_template_init(&t);
    for (int k = 0; k < 3; k++) {
      t.rgb[k] = m.diffuse[k];
      t.ambient[k] = m.ambient[k];
      t.specular[k] = m.specular[k];
      t.emissive[k] = 0;
    }
    t.shininess = m.shininess * 128;
    t.transparency = m.transparency;
    QBMaterial *material = qb_new_material_from_template(&t);
    qb_material_set_name(material, m.name.c_str());
    palette_index.push_back(qb_palette_append_material(material));
  }
  // A group takes the first material of its name.
  std::unordered_map<std::string, size_t> material_named;
  for (size_t m = 0; m < file.materials.size(); m++) material_named.emplace(file.materials[m].name, m);
  for (const Chunk3dsMesh &mesh : file.meshes) {
    const size_t points = mesh.points.size() / 3, faces = mesh.faces.size() / 4, uvs = mesh.uv.size() / 2;
    std::vector<Point3> at(points);
    for (size_t i = 0; i < points; i++) {
      const float *p = &mesh.points[3 * i];
      at[i] = swap_yz ? Point3{p[0], p[2], -p[1]} : Point3{p[0], p[1], p[2]};
    }
    for (const Chunk3dsGroup &group : mesh.groups) {
      QBObject *o = qb_new_object();
      qb_object_set_name(o, mesh.name.c_str());
      ExactPositionIndex positions;
      size_t skipped = 0;
      for (uint16_t f : group.faces) {
        if (f >= faces) {
          skipped++;
          continue;
        }
        const uint16_t *corner = &mesh.faces[4 * (size_t)f];
        if (corner[0] >= points || corner[1] >= points || corner[2] >= points) {
          skipped++;
          continue;
        }
        if (corner[0] == corner[1] || corner[1] == corner[2] || corner[0] == corner[2])
          notes.out("bad 3ds triangle indices (non-unique) %d %d %d \n", corner[0], corner[1], corner[2]);
        Vertex *v[3];
        if (optimize) {
          v[0] = shared_vertex(o, positions, at[corner[0]], nullptr, nullptr);
          v[1] = shared_vertex(o, positions, at[corner[1]], v[0], nullptr);
          v[2] = shared_vertex(o, positions, at[corner[2]], v[0], v[1]);
          if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2])
            notes.out("bad 3ds vertices %p %p %p %d %d %d - report to author\n", (void *)v[0], (void *)v[1],
                      (void *)v[2], corner[0], corner[1], corner[2]);
        } else {
          for (int k = 0; k < 3; k++) v[k] = object_add_new_vertex_head(o, &at[corner[k]]);
        }
        Surface *s = new_surface();
        for (int k = 0; k < 3; k++) {
          float u = 0, w = 0;
          if (corner[k] < uvs) {
            u = mesh.uv[2 * (size_t)corner[k]];
            w = mesh.uv[2 * (size_t)corner[k] + 1];
          }
          surface_add_vertex(s, v[k], u, w);
        }
        surface_set_shading(s, 1);
        object_add_surface_head(o, s);
      }
      if (skipped)
        notes.out("3ds mesh '%s': %d faces naming faces or points it does not have were skipped\n",
                  mesh.name.c_str(), (int)skipped);
      if (!group.material.empty()) {
        auto named = material_named.find(group.material);
        if (named != material_named.end()) {
          const size_t m = named->second;
          object_set_col_index(o, palette_index[m]);
          if (!file.materials[m].texture.empty() && file_name)
            search_and_set_texture(o, file_name, file.materials[m].texture.c_str());
        }
      }
      object_add_child(result, o);
    }
  }
  return result;
}

// The file's bytes: opened, sized by seeking to its end, read whole. A file
// that cannot be opened, seeked or sized is told here (error stays empty);
// a failed allocation or read gives the reader's line in `error`.
static bool read_3ds_bytes(const char *file_name, std::vector<unsigned char> *bytes, std::string *error) {
  FILE *f = std::fopen(file_name, "rb");
  if (!f) {
    std::printf("Failed to open %s\n", file_name);
    return false;
  }
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) != 0) {
    std::printf("Error seeking %s\n", file_name);
  } else if ((size = std::ftell(f)) < 0) {
    std::printf("Error sizing %s\n", file_name);
  }
  if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
    if (size >= 0) *error = kMoveError;
    std::fclose(f);
    return false;
  }
  // Read in pieces up to the size found: a folder opens and seeks, and its
  // "size" can be any number, but its first read fails.
  bool ok = true;
  try {
    unsigned char piece[65536];
    while (bytes->size() < (size_t)size) {
      const size_t want = std::min(sizeof piece, (size_t)size - bytes->size());
      const size_t got = std::fread(piece, 1, want, f);
      bytes->insert(bytes->end(), piece, piece + got);
      if (got < want) {
        ok = false;
        break;
      }
    }
  } catch (const std::bad_alloc &) {
    char line[64];
    std::snprintf(line, sizeof line, "Error allocating mem size %d", (int)size);
    *error = line;
    std::fclose(f);
    return false;
  }
  ok = ok && !std::ferror(f);
  std::fclose(f);
  if (!ok) *error = kReadError;
  return ok;
}

QBObject *qb_import_3ds(const char *file_name) {
  display_message("Loading 3DS file...");
  set_progress_bar(0);
  std::vector<unsigned char> bytes;
  std::string error;
  if (!read_3ds_bytes(file_name, &bytes, &error)) {
    if (!error.empty()) {
      // The read is the first part of the parse.
      std::printf("%s\n", error.c_str());
      std::printf("Failed to parse %s\n", file_name);
      display_message("Failed to parse %s", file_name);
    }
    return nullptr;
  }
  Chunk3dsFile file;
  if (!parse_3ds_chunks(bytes.data(), bytes.size(), &file, &error)) {
    std::printf("%s\n", error.c_str());
    std::printf("Failed to parse %s\n", file_name);
    const size_t detail = error.find('\n');
    display_message("Failed to parse %s: %s", file_name,
                    (detail == std::string::npos ? error : error.substr(detail + 1)).c_str());
    return nullptr;
  }
  bytes = std::vector<unsigned char>();
  display_message("Creating data structures...");
  set_progress_bar(40);
  ReadNotes notes;
  QBObject *result = build_3ds_chunks(file, file_name, prefs_swap_3ds_yz != 0, prefs_optimize_3ds_import != 0, notes);
  set_progress_bar(80);
  display_message("calculating normals...");
  object_calc_normals_force(result);
  set_progress_bar(100);
  set_progress_bar(0);
  display_message("done.");
  return result;
}

int load_3ds_file(const char *file_name) {
  QBObject *result = qb_import_3ds(file_name);
  if (!result) message_dialog("failed to load 3ds file %s", file_name);
  else object_delete(result);
  return 1;
}
