// Writing 3D Studio files with the program's own chunk code: every polygon
// object of a tree as a triangle mesh with material groups, the palette as
// materials, each textured object's texture as a texture map.
//
// Stages: the whole file is built in memory as a tree of chunks (so every
// length is known first); an object too large for the format's 16-bit
// counts stops the build with a message and nothing is written; only a
// complete tree is written, beside the target and renamed over it, so a
// refused or failed export leaves an earlier file of that name as it was.
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "fileio/studio3ds/chunk3ds.h"
#include "fileio/io/text_output.h"
#include "quib/list.h"
#include "quib/material.h"
#include "quib/messages.h"
#include "quib/object.h"
#include "quib/palette.h"
#include "quib/pref_values.h"
#include "quib/texture.h"
#include "quib/vertex.h"

namespace {

constexpr size_t kMaterialNameCut = 15, kObjectNameCut = 10, kTextureNameKept = 12;
constexpr long kMaxCount = 65535;

struct Chunk {
  uint16_t id;
  std::string data;
  std::vector<Chunk> children;

  explicit Chunk(uint16_t chunk_id) : id(chunk_id) {}
  Chunk &add(uint16_t child_id) {
    children.emplace_back(child_id);
    return children.back();
  }
  void u16(unsigned v) {
    data.push_back((char)(v & 0xFF));
    data.push_back((char)(v >> 8 & 0xFF));
  }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; i++) data.push_back((char)(v >> (8 * i) & 0xFF));
  }
  void f32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    u32(v);
  }
  void text(const std::string &s) { data.append(s.c_str(), s.size() + 1); }
  uint64_t length() const {
    uint64_t n = 6 + data.size();
    for (const Chunk &c : children) n += c.length();
    return n;
  }
  // Id, length, data, then the children, depth first.
  void write(std::string *out) const {
    uint64_t n = length();
    out->push_back((char)(id & 0xFF));
    out->push_back((char)(id >> 8));
    for (int i = 0; i < 4; i++) out->push_back((char)(n >> (8 * i) & 0xFF));
    out->append(data);
    for (const Chunk &c : children) c.write(out);
  }
};

struct Export {
  bool shortened = false;  // a texture name was shortened
  bool corners = false;    // a surface of more than three corners was met
  std::unordered_set<std::string> names;  // object names written
};

Export current;

// The objects of the tree, each before its children (no recursion).
std::vector<QBObject *> depth_first(QBObject *top) {
  std::vector<QBObject *> order, stack{top};
  while (!stack.empty()) {
    QBObject *o = stack.back();
    stack.pop_back();
    order.push_back(o);
    std::vector<QBObject *> kids;
    for (listitem *k = o->children; k; k = k->next) kids.push_back((QBObject *)k->data);
    for (auto k = kids.rbegin(); k != kids.rend(); ++k) stack.push_back(*k);
  }
  return order;
}

std::string material_name(int index, QBObject *o) {
  const char *own = index >= 0 && index < qb_get_num_palette() ? qb_material_get_name_index(index) : nullptr;
  std::string name = own && *own ? own : "quibdefmat" + std::to_string(index);
  if (qb_object_has_texture(o)) name += "T" + std::to_string(qb_object_get_texture_index(o));
  if (name.size() > kMaterialNameCut) name.resize(kMaterialNameCut);
  return name;
}

void colour_chunk(Chunk &parent, uint16_t id, const float *rgb) {
  Chunk &c = parent.add(id).add(kChunkFloatColour);
  for (int k = 0; k < 3; k++) c.f32(rgb[k]);
}

// A percentage cut to a whole number, kept inside 16 bits.
void percent_chunk(Chunk &parent, uint16_t id, float value) {
  int whole = !(value == value) ? 0 : value >= 32767 ? 32767 : value <= -32768 ? -32768 : (int)value;
  parent.add(id).add(kChunkPercent).u16((unsigned)(uint16_t)(int16_t)whole);
}

void float_chunk(Chunk &parent, uint16_t id, float value) { parent.add(id).f32(value); }

void add_material(Chunk &editor, int index, QBObject *o, bool texture_map) {
  Chunk &m = editor.add(kChunkMaterial);
  m.add(kChunkMaterialName).text(material_name(index, o));
  QBMaterial *material = index >= 0 && index < qb_get_num_palette() ? qb_palette_get_material(index) : nullptr;
  static const float none[3] = {0, 0, 0};
  colour_chunk(m, kChunkAmbient, material ? material->ambient : none);
  colour_chunk(m, kChunkDiffuse, material ? material->diffuse : none);
  colour_chunk(m, kChunkSpecular, material ? material->specular : none);
  percent_chunk(m, kChunkShininess, material ? material->shininess * 100 / 128 : 0);
  percent_chunk(m, kChunkTransparency, material ? material->transparency * 100 : 0);
  if (!texture_map) return;
  Chunk &map = m.add(kChunkTextureMap);
  const char *path = texture_id_to_name(qb_object_get_texture_index(o));
  std::string name = path ? path : "";
  size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  if (name.size() > kTextureNameKept) {
    std::string cut = name.substr(name.size() - kTextureNameKept);
    std::printf("Truncating texture name '%s' to '%s'\n", name.c_str(), cut.c_str());
    name = cut;
    current.shortened = true;
  }
  map.add(kChunkMapName).text(name);
  float_chunk(map, kChunkMapScaleU, o->texture_repeat[0]);
  float_chunk(map, kChunkMapScaleV, o->texture_repeat[1]);
  float_chunk(map, kChunkMapOffsetU, o->texture_offset[0]);
  float_chunk(map, kChunkMapOffsetV, o->texture_offset[1]);
}

// The distinct material indices of the surfaces, in order of first use.
std::vector<int> materials_of(listitem *surfaces) {
  std::vector<int> out;
  std::unordered_set<int> seen;
  for (listitem *l = surfaces; l; l = l->next) {
    int col = ((Surface *)l->data)->col;
    if (seen.insert(col).second) out.push_back(col);
  }
  return out;
}

// The object's name, unique among the names written and at most ten
// characters: the name cut, else the name cut shorter with 0, 1, 2, ...
// after it.
std::string unique_name(const char *own) {
  std::string base = own ? own : "";
  std::string name = base.substr(0, kObjectNameCut);
  for (long n = 0; current.names.count(name); n++) {
    std::string number = std::to_string(n);
    name = base.substr(0, kObjectNameCut - number.size()) + number;
  }
  current.names.insert(name);
  return name;
}

Point3 file_axes(const Vertex *v) {
  if (prefs_swap_3ds_yz) return Point3{v->x, -v->z, v->y};
  return Point3{v->x, v->y, v->z};
}

std::vector<SVertex *> corners_of(Surface *s) {
  std::vector<SVertex *> out;
  for (listitem *c = s->svlist; c; c = c->next) out.push_back((SVertex *)c->data);
  if (out.size() > 3) current.corners = true;
  if (out.size() < 3)
    std::printf(
        "3d export - warning, found a surface which is not a triangle - numvert = %d\nObject->optimise-surfaces to "
        "remove it.",
        (int)out.size());
  return out;
}

// Adds the object's named object chunk; false (after the message) when
// it is too large for the format.
bool add_object(Chunk &editor, QBObject *o) {
  display_message("triangulating %s", qb_object_get_name(o) ? qb_object_get_name(o) : "");
  listitem *triangles = qb_object_get_triangle_surfaces(o);
  const long count = list_count(triangles);
  const bool textured = qb_object_has_texture(o) != 0;
  const char *name = qb_object_get_name(o) ? qb_object_get_name(o) : "";
  const char *refusal = nullptr;
  long shown = count;
  if (count > kMaxCount) {
    refusal = "3DS file will not be written.\n\nThis object has %ld triangles. This more than 65535 which this is the "
              "limit for 3DS files.\nSplit the object '%s' into smaller parts and re-export.";
  } else if (textured && 3 * count > kMaxCount) {
    refusal = "3DS file will not be written.\n\nThis textured object has %ld triangles, each written with three "
              "points of its own: more than the 65535 points of a 3DS mesh.\nSplit the object '%s' into smaller "
              "parts and re-export.";
  } else if (!textured && count > 0 && o->geom.numvert > kMaxCount) {
    shown = o->geom.numvert;
    refusal = "3DS file will not be written.\n\nThis object has %ld vertices. This is more than 65535 which is the "
              "limit for 3DS files.\nSplit the object '%s' into smaller parts and re-export.";
  }
  if (refusal) {
    qb_surfacelist_free(&triangles);
    message_dialog(refusal, shown, name);
    return false;
  }
  if (count == 0) return true;
  qb_surfacelist_set_indexes(triangles);
  vertexlist_set_index(o->geom.vertexlist);

  Chunk &named = editor.add(kChunkNamedObject);
  named.text(unique_name(name));
  Chunk &mesh = named.add(kChunkTriangleMesh);

  display_message("vertex chunk...");
  Chunk &points = mesh.add(kChunkPoints);
  std::vector<std::vector<SVertex *>> corners;
  corners.reserve((size_t)count);
  for (listitem *l = triangles; l; l = l->next) corners.push_back(corners_of((Surface *)l->data));
  if (textured) {
    points.u16((unsigned)(3 * count));
    for (const auto &t : corners)
      for (size_t k = 0; k < 3; k++) {
        Point3 p = k < t.size() ? file_axes(t[k]->vertex) : Point3{0, 0, 0};
        points.f32(p.x), points.f32(p.y), points.f32(p.z);
      }
    Chunk &uv = mesh.add(kChunkTextureCoords);
    uv.u16((unsigned)(3 * count));
    for (const auto &t : corners)
      for (size_t k = 0; k < 3; k++) {
        uv.f32(k < t.size() ? t[k]->u : 0);
        uv.f32(k < t.size() ? t[k]->v : 0);
      }
  } else {
    points.u16((unsigned)o->geom.numvert);
    for (listitem *l = o->geom.vertexlist; l; l = l->next) {
      Point3 p = file_axes((Vertex *)l->data);
      points.f32(p.x), points.f32(p.y), points.f32(p.z);
    }
  }

  display_message("face chunk...");
  Chunk &faces = mesh.add(kChunkFaces);
  faces.u16((unsigned)count);
  for (size_t i = 0; i < corners.size(); i++) {
    for (size_t k = 0; k < 3; k++) {
      unsigned index = textured ? (unsigned)(3 * i + k)
                                : k < corners[i].size() ? (unsigned)corners[i][k]->vertex->index : 0u;
      faces.u16(index);
    }
    faces.u16(7);
  }
  for (int col : materials_of(triangles)) {
    Chunk &group = faces.add(kChunkMaterialGroup);
    group.text(material_name(col, o));
    std::vector<unsigned> numbers;
    unsigned i = 0;
    for (listitem *l = triangles; l; l = l->next, i++)
      if (((Surface *)l->data)->col == col) numbers.push_back(i);
    group.u16((unsigned)numbers.size());
    for (unsigned n : numbers) group.u16(n);
  }
  qb_surfacelist_free(&triangles);
  return true;
}

int write_file(const char *file_name, QBObject *top) {
  current.corners = false;
  current.names.clear();
  Chunk main(kChunkMain);
  main.add(kChunkVersion).u32(3);
  Chunk &editor = main.add(kChunkEditor);
  const std::vector<QBObject *> objects = depth_first(top);
  for (QBObject *o : objects)
    if (qb_object_has_texture(o))
      for (int col : materials_of(o->geom.surfacelist)) add_material(editor, col, o, true);
  for (int i = 0; i < qb_get_num_palette(); i++) add_material(editor, i, top, false);
  for (QBObject *o : objects)
    if (!add_object(editor, o)) return 0;
  if (main.length() > 0xFFFFFFFFu) {
    message_dialog("3DS file will not be written: the scene needs more than the 4 GB a 3DS file can hold.");
    return 0;
  }
  std::string bytes;
  bytes.reserve((size_t)main.length());
  main.write(&bytes);
  SafeOutput out;
  if (!out.open(file_name)) {
    message_dialog("export 3ds: Failed to open '%s' for writing: %s", file_name, out.error());
    return 0;
  }
  out.append(bytes.data(), bytes.size());
  if (!out.commit()) {
    message_dialog("export 3ds: could not write '%s': %s", file_name, out.error());
    return 0;
  }
  if (current.corners)
    message_dialog(
        "The model just exported contains non-triangle faces (which 3ds does not support).\nYou might want to select "
        "everything and Surface->triangluate before re-exporting the model.");
  return 1;
}

}  // namespace

int write_3ds(const char *file_name, QBObject *top) {
  current.shortened = false;
  display_message("exporting 3ds to %s...", file_name);
  int ok = top ? write_file(file_name, top) : 0;
  if (current.shortened)
    message_dialog(
        "Warning - one or more texture names needed to be shortened (8 characters or fewer) for the 3DS file.\nThis "
        "could cause other software loading this file to fail unless the textures\nare changed or renamed.\n\nNote "
        "that some 3DS loading software requires that the textures\nreside in the same folder as the .3ds file.");
  display_message(ok ? "export 3DS done." : "export 3DS failed.");
  return ok;
}
