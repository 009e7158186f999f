// Writing Quake II models: the triangles of a tree as one frame with at most
// one skin.
//
// Stages: the triangles and the one texture are collected, the vertex and
// texture-pair tables built (hashes keyed on position and on the pair give
// the indices a search from the last entry backwards would), the limits of
// 16-bit indices checked, and only then the file written beside the target
// and renamed over it.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "fileio/md2/md2.h"
#include "fileio/io/position_merge.h"
#include "fileio/io/text_output.h"
#include "quib/image.h"
#include "quib/list.h"
#include "quib/messages.h"
#include "quib/object.h"
#include "quib/pref_values.h"
#include "quib/texture.h"
#include "quib/vertex.h"

namespace {

// A texture of -1 means none found yet. The triangle lists belong to the export and are freed by
// write_md2.
struct Collected {
  int texture = -1;
  std::vector<listitem *> lists;  // one triangle list per object, in tree order
};

void collect(QBObject *o, Collected *c) {
  if (qb_object_has_texture(o)) {
    int id = qb_object_get_texture_index(o);
    // The first texture met in tree order is kept. A later object with a different one prints the
    // warning, and its triangles are exported all the same.
    if (c->texture < 0 || c->texture == id)
      c->texture = id;
    else
      std::printf("Warning: exporter does not currently support multiple textures\n");
  }
  if (o->geom.numvert > 2) {
    listitem *t = qb_object_get_triangle_surfaces(o);
    if (t) c->lists.push_back(t);
  }
  for (listitem *k = o->children; k; k = k->next) collect((QBObject *)k->data, c);
}

// (int) of a float as C converts it, kept defined for values out of range.
int to_int(double v) {
  // NaN is the one value unequal to itself; it becomes 0. The limits below are compared as
  // doubles, which hold both ends of the int range exactly, so 3e9 gives 2147483647.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return (int)-2147483648.0;
  return (int)v;
}

// A texel coordinate: truncated, cut to 16 bits, reduced modulo the size
// with the sign of the dividend.
int16_t texel(double value, int span, int size) {
  // With span 255 and size 256, a value of 2.5 gives 637.5, truncated to 637, and 637 % 256 = 125.
  // A value of 300 gives 76500, which the 16-bit cut turns into 10964 before the remainder, 212.
  int16_t cut = (int16_t)(uint16_t)((unsigned)to_int(value * span) & 0xFFFFu);
  return (int16_t)(cut % size);
}

// vertices and normals run in parallel, one entry each per file vertex, and pairs holds two
// numbers per texture pair. The bounds stay in scene axes until the frame is written.
struct Tables {
  std::vector<Vertex *> vertices;     // unique, in order of first use
  std::vector<Point3> normals;        // of each unique vertex's kept corner
  std::vector<int16_t> pairs;         // s, t
  std::vector<Md2Triangle> triangles;
  Point3 min{0, 0, 0}, max{0, 0, 0};
};

// Shifting puts the low byte first: 0x01020304 is stored as 04 03 02 01.
void put_i32(std::string *b, int32_t v) {
  for (int i = 0; i < 4; i++) b->push_back((char)((uint32_t)v >> (8 * i) & 0xFF));
}
void put_i16(std::string *b, int16_t v) {
  b->push_back((char)((uint16_t)v & 0xFF));
  b->push_back((char)((uint16_t)v >> 8));
}
void put_f32(std::string *b, float f) {
  int32_t v;
  std::memcpy(&v, &f, 4);
  put_i32(b, v);
}
// The offsets are computed before any byte is appended, so this compares that arithmetic with what
// was really written. A mismatch is printed but does not stop the export.
void check_offset(const std::string &b, int32_t calc, const char *what) {
  if ((size_t)calc != b.size()) std::printf("Incorrect %s offset. Calc=%d, actual=%d\n", what, calc, (int)b.size());
}

// Maps min to 0 and max to 255, truncating between: 5 in the range 0 to 10 is 127.5 and gives 127.
// A flat axis returns 0, which avoids dividing by zero.
uint8_t quantise(float p, float min, float max) {
  double extent = (double)max - min;
  if (extent == 0) return 0;
  int q = to_int(((double)p - min) * 255 / extent);
  return (uint8_t)(q < 0 ? 0 : q > 255 ? 255 : q);
}

}  // namespace

// Returns 1 once the file is committed and 0 when it is not saved. The target is not opened until
// the whole file stands in memory.
int write_md2(const char *file_name, QBObject *top) {
  Collected c;
  collect(top, &c);
  QBImage *image = nullptr;
  if (c.texture >= 0) {
    image = texture_id_to_image(c.texture);
    if (!image) std::printf("Error: illegal texture data. Exporting without texture.\n");
  }
  int width = 0, height = 0;
  if (image) qb_image_get_dim(image, &width, &height, nullptr);
  // From here on a null image means "no skin" for the dimensions, the header and the name block
  // alike, also when the texture exists but has no usable size.
  if (width <= 0 || height <= 0) image = nullptr;
  if (!image) std::printf("Warning: no textures in model, assuming 256x256 texture dimensions\n");
  // The span is one less than the size so that a coordinate of 1 lands on the last texel: 255 %
  // 256 stays 255, where 256 would wrap to 0.
  int span_s = image ? width - 1 : 255, span_t = image ? height - 1 : 255;
  int size_s = image ? width : 256, size_t_ = image ? height : 256;
  float rx = top->texture_repeat[0], ry = top->texture_repeat[1];
  float ox = top->texture_offset[0], oy = top->texture_offset[1];

  Tables tab;
  ExactPositionIndex by_position;
  std::unordered_map<const Vertex *, int> index_of;
  std::unordered_map<uint32_t, int> pair_index;
  // Each object's triangles go in front of those collected before it.
  for (auto l = c.lists.rbegin(); l != c.lists.rend(); ++l) {
    for (listitem *s = *l; s; s = s->next) {
      Surface *tri = (Surface *)s->data;
      Md2Triangle record{};
      int k = 0;
      // A triangle with fewer than three corners keeps index 0 in the places left over.
      for (listitem *cl = tri->svlist; cl && k < 3; cl = cl->next, k++) {
        SVertex *corner = (SVertex *)cl->data;
        Vertex *v = corner->vertex;
        int vi = -1;
        // The position index yields the vertex first used at that place, and index_of its number;
        // both are filled together below. The lookup by pointer catches a vertex the position
        // search misses, so it is not added twice.
        if (Vertex *same = by_position.find(v->x, v->y, v->z)) vi = index_of[same];
        else if (auto it = index_of.find(v); it != index_of.end()) vi = it->second;
        if (vi < 0) {
          vi = (int)tab.vertices.size();
          // The first vertex seeds the bounds; starting from zero would stretch the box to the
          // origin for a model that lies away from it.
          if (tab.vertices.empty()) tab.min = tab.max = *(Point3 *)v;
          tab.min = Point3{std::fmin(tab.min.x, v->x), std::fmin(tab.min.y, v->y), std::fmin(tab.min.z, v->z)};
          tab.max = Point3{std::fmax(tab.max.x, v->x), std::fmax(tab.max.y, v->y), std::fmax(tab.max.z, v->z)};
          tab.vertices.push_back(v);
          // A file vertex has one normal, so the first corner at a position decides it and later
          // corners there are not consulted.
          tab.normals.push_back(corner->normal);
          index_of[v] = vi;
          by_position.add(v);
        }
        int16_t st[2] = {texel((double)corner->u * rx + ox, span_s, size_s),
                         texel((1.0 - corner->v) * ry + oy, span_t, size_t_)};
        // The casts to 16 bits keep a negative t from spilling its sign into the half of s: s 2
        // and t -1 make 0x0002FFFF.
        uint32_t key = (uint32_t)(uint16_t)st[0] << 16 | (uint16_t)st[1];
        // emplace leaves an existing entry alone and returns it, so it->second is the pair's index
        // whether or not it was added.
        auto [it, added] = pair_index.emplace(key, (int)(tab.pairs.size() / 2));
        if (added) {
          tab.pairs.push_back(st[0]);
          tab.pairs.push_back(st[1]);
        }
        // The 0 for an index out of reach is a filler that keeps the cast in range; such a model
        // is refused below, before anything is written.
        record.vertex[k] = (int16_t)(vi < kMd2MaxIndexed ? vi : 0);
        record.tex_coord[k] = (int16_t)(it->second < kMd2MaxIndexed ? it->second : 0);
      }
      tab.triangles.push_back(record);
    }
  }
  // Freed ahead of the early returns. The tables keep copies of the normals but still point at the
  // vertices, which must outlive these lists.
  for (listitem *l : c.lists) {
    listitem *list = l;
    qb_surfacelist_free(&list);
  }

  const int nv = (int)tab.vertices.size(), nt = (int)tab.triangles.size(), np = (int)(tab.pairs.size() / 2);
  if (nt == 0) {
    std::printf("Error: no surfaces to export, file not saved.\n");
    message_dialog("MD2 export: no surfaces to export, file %s not saved.", file_name);
    return 0;
  }
  if (nv > kMd2QuakeMaxVertices || nt > kMd2QuakeMaxTriangles)
    std::printf("Warning: model complexity exceeds Quake II limits. Exporting anyway.\n");
  // Exactly 32768 entries still pass, as their last index is 32767, the largest signed 16-bit
  // value.
  if (nv > kMd2MaxIndexed || np > kMd2MaxIndexed) {
    message_dialog(
        "MD2 export: the model has %d distinct vertices and %d texture coordinate pairs; the format's 16-bit "
        "indices reach %d of each. File %s not saved.",
        nv, np, kMd2MaxIndexed, file_name);
    return 0;
  }

  const int skins = image ? 1 : 0;
  Md2Header h{};
  std::memcpy(&h.ident, "IDP2", 4);
  h.version = kMd2Version;
  h.skin_width = image ? width : 0;
  h.skin_height = image ? height : 0;
  h.frame_size = (int32_t)kMd2FrameHeader + 4 * nv;
  h.num_skins = skins;
  h.num_vertices = nv;
  h.num_tex_coords = np;
  h.num_triangles = nt;
  h.num_gl_commands = 1;
  h.num_frames = 1;
  // With a skin, 14 pairs, 12 triangles and 8 vertices the offsets are 68, 132, 188, 332 and 404,
  // and the end is 408.
  h.offset_skins = (int32_t)kMd2HeaderSize;
  h.offset_tex_coord = h.offset_skins + (int32_t)kMd2SkinName * skins;
  h.offset_triangles = h.offset_tex_coord + 4 * np;
  h.offset_frames = h.offset_triangles + 12 * nt;
  h.offset_gl_commands = h.offset_frames + h.frame_size;
  h.offset_end = h.offset_gl_commands + 4;

  std::string b;
  b.reserve((size_t)h.offset_end);
  const int32_t *fields = &h.ident;
  for (int i = 0; i < 17; i++) put_i32(&b, fields[i]);
  check_offset(b, h.offset_skins, "skins");
  if (image) {
    std::string name = texture_id_to_name(c.texture) ? texture_id_to_name(c.texture) : "";
    size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    // Cut to 63 characters and then padded to 64, so the field ends in at least one zero byte.
    name.resize(kMd2SkinName - 1 < name.size() ? kMd2SkinName - 1 : name.size());
    name.resize(kMd2SkinName, '\0');
    b += name;
  }
  check_offset(b, h.offset_tex_coord, "texcoord");
  for (int16_t v : tab.pairs) put_i16(&b, v);
  check_offset(b, h.offset_triangles, "triangle");
  for (const Md2Triangle &t : tab.triangles) {
    for (int16_t v : t.vertex) put_i16(&b, v);
    for (int16_t v : t.tex_coord) put_i16(&b, v);
  }
  check_offset(b, h.offset_frames, "frames");

  // The frame, in file axes.
  const bool swap = prefs_md2_swap_yz != 0;
  auto file_axes = [swap](Point3 p) { return swap ? Point3{p.x, p.z, p.y} : p; };
  // Exchanging y and z changes no sign, so the swapped minimum is still the minimum on each axis.
  Point3 min = file_axes(tab.min), max = file_axes(tab.max);
  float lo[3] = {min.x, min.y, min.z}, hi[3] = {max.x, max.y, max.z};
  for (int k = 0; k < 3; k++) {
    float scale = (hi[k] - lo[k]) / 255;
    // A flat axis gets scale 1; its bytes are 0, so reading gives 0 * 1 + minimum, the original
    // coordinate.
    put_f32(&b, scale != 0 ? scale : 1);
  }
  for (float m : lo) put_f32(&b, m);
  char frame_name[16] = "frame0";
  // The explicit length writes all 16 bytes with their zero padding; appending up to the
  // terminator would add 6 and shift everything after it.
  b.append(frame_name, sizeof frame_name);
  int previous = 0;
  for (int j = 0; j < nv; j++) {
    Point3 p = file_axes(*(Point3 *)tab.vertices[(size_t)j]);
    Point3 n = file_axes(tab.normals[(size_t)j]);
    b.push_back((char)quantise(p.x, lo[0], hi[0]));
    b.push_back((char)quantise(p.y, lo[1], hi[1]));
    b.push_back((char)quantise(p.z, lo[2], hi[2]));
    // The last index is passed on, so a normal that matches no table entry repeats the one before
    // it, or 0 at the start.
    previous = md2_normal_index(n.x, n.y, n.z, previous);
    b.push_back((char)previous);
  }
  check_offset(b, h.offset_gl_commands, "GlCommand");
  // One zero word is the whole command list, matching the count of 1 and the 4 bytes before
  // offset_end.
  put_i32(&b, 0);
  check_offset(b, h.offset_end, "end");

  SafeOutput out;
  if (!out.open(file_name)) {
    std::printf("Error: export failed, could not open file for writing\n");
    message_dialog("MD2 export failed: could not open file %s for writing: %s", file_name, out.error());
    return 0;
  }
  out.append(b.data(), b.size());
  if (!out.commit()) {
    message_dialog("MD2 export failed: could not write file %s: %s", file_name, out.error());
    return 0;
  }
  std::printf("MD2 export completed\n");
  return 1;
}
