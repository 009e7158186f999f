// The old layout of the model format (versions 0 to 10): its reader and the
// version-10 writer. Every object is a fixed sequence of counted sections and
// every surface carries its own colour or material.
//
// Like the current reader, this one reads the whole file into a tree nobody
// sees before it changes the palette or the texture table. The layout is a
// stream of words, so a word that is not what its place asks for leaves the
// rest unreadable: the file is refused with one message. A child object that
// names a vertex it does not have (or that the file ends in) is left out:
// its record is still read to its end, so the objects after it are read
// right, and the user gets one message box at the end. A top object that
// fails refuses the file.
#include <cstring>
#include <string>
#include <vector>

#include "fileio/io/mapped_file.h"
#include "fileio/qb/model_file_state.h"
#include "fileio/qb/model_read.h"
#include "fileio/qb/qb_read_common.h"
#include "fileio/io/text_input.h"
#include "fileio/io/text_output.h"
#include "model/geometry_store.h"
#include "quib/colour.h"
#include "quib/hierarchy.h"
#include "quib/messages.h"
#include "quib/model_file.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/palette.h"
#include "quib/primitives.h"
#include "quib/texture.h"
#include "quib/vector.h"

namespace {

enum { OLD_VERSION_MAX = 10 };

// Shortest text of each counted item (see the current reader).
enum {
  MIN_ITEM_BYTES = 2,     // "x\n"
  MIN_POINT_BYTES = 6,    // "0 0 0\n"
  MIN_SURFACE_BYTES = 5,  // "0\n-1\n"
  MIN_CHILD_BYTES = 24,   // "O\"\"\nt 1\nd 0\np 0\ns 0\nc 0\n"
};

// The file ends inside an object's record: that object fails.
struct ObjectEnds {
  std::string what;
  int line;
};

struct OldReader {
  TextInput in;
  ReadReport &report;
  int version = 0;
  ModelRead result;
  // The first corner that names a vertex its object does not have.
  std::string first_bad;
  int first_bad_line = 0;

  OldReader(const char *data, size_t size, ReadReport &r) : in(data, size), report(r) {}

  QBObject *read_object(QBObject *parent, int depth);
  void read_children(QBObject *object, long children, int depth);
  void read_data_items(QBObject *object, long count);
  std::string read_quoted();
  Surface *read_surface(const std::vector<Vertex *> &vertices, const std::vector<float> &uv, bool *bad_index);

  // The next word; the end of the file ends the object being read.
  std::string next_word(const char *what) {
    std::string w = in.word();
    if (w.empty()) throw ObjectEnds{std::string("the file ends where ") + what + " should be", in.line() + 1};
    return w;
  }
  long integer(const char *what) {
    std::string w = next_word(what);
    long n;
    if (!parse_int(w.c_str(), &n)) in.fail(std::string("expected ") + what + ", found '" + w + "'");
    return n;
  }
  float number(const char *what) {
    std::string w = next_word(what);
    float f;
    if (!parse_float(w.c_str(), &f)) in.fail(std::string("expected ") + what + ", found '" + w + "'");
    return f;
  }
  // A hexadecimal colour, with or without its "0x".
  long colour() {
    std::string w = next_word("a colour");
    long c;
    const char *p = w.c_str();
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
    std::string digits = std::string("0x") + p;
    if (!parse_c_int(digits.c_str(), &c)) in.fail("expected a hexadecimal colour, found '" + w + "'");
    return c;
  }
  void keyword(const char *what) { next_word(what); }
};

// A quoted text: from the opening quote to the closing one or the line end.
std::string OldReader::read_quoted() {
  while (in.peek() == ' ' || in.peek() == '\t') in.get();
  int c = in.get();
  if (c < 0) throw ObjectEnds{"the file ends where a quoted text should be", in.line() + 1};
  std::string text;
  if (c != '"') {
    report.fault("expected a quoted string at line %d - read unquoted...\n", in.line() + 1);
    if (c == '\n') return text;
    text.push_back((char)c);
  }
  for (c = in.get(); c >= 0 && c != '"' && c != '\n'; c = in.get()) text.push_back((char)c);
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return text;
}

void OldReader::read_data_items(QBObject *object, long count) {
  for (long i = 0; i < count; i++) {
    std::string w = next_word("a data item");
    if (w == "string") {
      long n = integer("the length of a string item");
      // The text starts on the line after its length.
      while (in.peek() == ' ' || in.peek() == '\t') in.get();
      if (in.peek() == '\r') in.get();
      if (in.peek() == '\n') in.get();
      in.check_count(n, 1, "string");
      std::string text;
      for (long k = 0; k < n; k++) {
        int c = in.get();
        if (c < 0) throw ObjectEnds{"the file ends inside a string item", in.line() + 1};
        text.push_back((char)c);
      }
      report.note("STRING %ld, string \"%s\" \n", n, text.c_str());
      in.skip_space();
      qb_object_set_data(object, text.c_str());
    } else if (w == "url") {
      object_set_url(object, read_quoted().c_str());
    } else if (w == "texture") {
      result.textures.push_back({object, read_quoted(), false});
    }
  }
}

// A surface record; a corner index beyond the vertices sets `bad_index` and
// the rest of the record is read (and kept out).
Surface *OldReader::read_surface(const std::vector<Vertex *> &vertices, const std::vector<float> &uv,
                                 bool *bad_index) {
  SurfaceHolder surface(new_surface());
  Surface *s = surface.get();
  FileMaterial m;
  if (version == 0) {
    m.kind = FileMaterial::COLOUR;
    m.colour = reverse_rgb(colour());
  } else if (version <= 7) {
    keyword("rgb");
    m.kind = FileMaterial::COLOUR;
    m.colour = version <= 3 ? reverse_rgb(colour()) : colour();
  } else {
    keyword("a material");
    m.kind = FileMaterial::TEMPLATE;
    qb_material_template_init(&m.values);
    long_rgb_to_floats(colour(), &m.values.rgb[0], &m.values.rgb[1], &m.values.rgb[2]);
    long_rgb_to_floats(colour(), &m.values.ambient[0], &m.values.ambient[1], &m.values.ambient[2]);
    long_rgb_to_floats(colour(), &m.values.emissive[0], &m.values.emissive[1], &m.values.emissive[2]);
    long_rgb_to_floats(colour(), &m.values.specular[0], &m.values.specular[1], &m.values.specular[2]);
    m.values.shininess = number("the shininess");
    m.values.transparency = number("the transparency");
  }
  s->index = (int)result.materials.size();
  result.materials.push_back(m);
  if (version >= 1) {
    keyword("type");
    std::string t = next_word("a surface type");
    surface_set_type(s, t == "closedline" ? SURFACE_CLOSED_LINE : t == "line" ? SURFACE_LINE : t == "tmesh" ? 3 : SURFACE_POLYGON);
  }
  if (version >= 3) {
    keyword("shaded");
    surface_set_shading(s, (int)integer("0 or 1 after 'shaded'") & 1);
  }
  if (version >= 5) {
    keyword("twosided");
    surface_set_twosided(s, (int)integer("0 or 1 after 'twosided'") & 1);
  }
  listitem *tail = nullptr;
  for (;;) {
    std::string w = in.word();
    if (w.empty()) throw ObjectEnds{"the file ends where a vertex index should be", in.line() + 1};
    long index;
    if (!parse_int(w.c_str(), &index)) {
      report.fault("error: expected vertex-index (int or -1) at line %d\n", in.line() + 1);
      in.fail("expected a vertex index (int or -1), found '" + w + "'");
    }
    if (index == -1) break;
    float u = 0, v = 0;
    if (version == 10) {
      u = number("a texture coordinate");
      v = number("a texture coordinate");
    }
    if (index < 0 || index >= (long)vertices.size()) {
      if (!*bad_index) {
        report.fault("bad surface index at line %d\n", in.line() + 1);
        if (first_bad.empty()) {
          first_bad = "bad surface index " + std::to_string(index) + " (the object has " +
                      std::to_string(vertices.size()) + " vertices)";
          first_bad_line = in.line() + 1;
        }
      }
      *bad_index = true;
      continue;
    }
    if (s->numvert == 0xffff) in.fail("a surface has more corners than a surface can have");
    if (version >= 2 && version <= 9) {
      u = uv[2 * (size_t)index];
      v = uv[2 * (size_t)index + 1];
    }
    debugf("vertex index = %ld,  tx = %f, ty = %f\n", index, u, v);
    tail = list_add_item_fast(&s->svlist, tail, new_svertex(vertices[(size_t)index], u, v));
    s->numvert++;
  }
  s->flags |= SURFACE_NORMAL_DIRTY;
  return surface.release();
}

void OldReader::read_children(QBObject *o, long children, int depth) {
  for (long i = 0; i < children; i++) {
    try {
      read_object(o, depth + 1);
    } catch (const ObjectEnds &e) {
      report.fault("line %d: %s (child %ld of %ld of '%s' left out)\n", e.line, e.what.c_str(), i + 1, children,
                   o->name ? o->name : "");
      return;  // nothing is left to read
    }
  }
}

// Reads one object record and its children's. With a parent the object is
// added to it, unless it fails (then it is read to its end and left out);
// without one it is returned (null when it fails).
QBObject *OldReader::read_object(QBObject *parent, int depth) {
  if (depth > QB_MAX_OBJECT_DEPTH)
    in.fail("objects are nested deeper than " + std::to_string(QB_MAX_OBJECT_DEPTH) + " levels");
  keyword("an OBJECT line");
  std::string name = read_quoted();
  keyword("a type line");
  long type = integer("the object type");
  ObjectHolder holder;
  holder.reset(new_object((int)type));
  QBObject *o = holder.get();
  if (!o) in.fail("can't create object (memory problem?)");
  object_set_name(o, name.c_str());
  if (type == 3 || type == 4) {
    keyword("a shape line");
    float a = number("a size"), b = number("a size"), c = number("a size");
    if (type == 3) {
      report.note("found a cube %f %f %f\n", a, b, c);
      object_add_cube_view(o, a, b, c);
    } else {
      report.note("found a sphere %f %f %f\n", a, b, c);
      object_add_sphere_view(o, a);
    }
  }
  if (version >= 9) {
    keyword("texturerep");
    float u = number("a texture repeat"), v = number("a texture repeat");
    object_set_texture_repeat(o, u, v);
  }
  keyword("dataitems");
  long items = integer("the number of data items");
  in.check_count(items, MIN_ITEM_BYTES, "dataitems");
  if (version <= 5) read_data_items(o, items);
  keyword("points");
  long points = integer("the number of points");
  in.check_count(points, MIN_POINT_BYTES, "points");
  keyword("surfaces");
  long surfaces = integer("the number of surfaces");
  in.check_count(surfaces, MIN_SURFACE_BYTES, "surfaces");
  keyword("children");
  long children = integer("the number of children");
  if (children > 0 && depth + 1 > QB_MAX_OBJECT_DEPTH)
    in.fail("objects are nested deeper than " + std::to_string(QB_MAX_OBJECT_DEPTH) + " levels");
  in.check_count(children, MIN_CHILD_BYTES, "children");
  if (version >= 6) read_data_items(o, items);
  Point3 translation{0, 0, 0};
  float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  if (version >= 7) {
    keyword("translation");
    translation.x = number("a coordinate");
    translation.y = number("a coordinate");
    translation.z = number("a coordinate");
    keyword("rotation");
    for (float &r : rotation) r = number("a rotation entry");
  }
  debugf("object %s  %ld vertices  %ld surfaces  %ld children\n", name.c_str(), points, surfaces, children);

  GeomScope scope(o, 2 * (size_t)points + 10 * (size_t)surfaces);
  std::vector<Vertex *> vertices;
  std::vector<float> uv;
  vertices.reserve((size_t)points);
  bool vertex_uv = version >= 2 && version <= 9;
  if (vertex_uv) uv.reserve(2 * (size_t)points);
  listitem *tail = list_end(o->geom.vertexlist);
  for (long i = 0; i < points; i++) {
    float x = number("a vertex coordinate"), y = number("a vertex coordinate"), z = number("a vertex coordinate");
    if (vertex_uv) {
      uv.push_back(number("a texture coordinate"));
      uv.push_back(number("a texture coordinate"));
    }
    Vertex *v = new_vertex_set(x, y, z);
    tail = qb_object_add_vertex_fast(o, v, tail);
    vertices.push_back(v);
  }
  debugf("%ld vertices read\n", points);
  bool failed = false;
  for (long i = 0; i < surfaces; i++) object_add_surface_head(o, read_surface(vertices, uv, &failed));
  debugf("%ld surfaces read\n", surfaces);

  if (parent && !failed) object_add_child(parent, holder.release());
  if (version >= 7) {
    if (parent) {
      matrix_rotate_point(parent->rotation, &translation);
      matrix_multiply(parent->rotation, rotation, o->rotation);
      if (!matrix_is_identity(o->rotation))
        for (listitem *l = o->geom.vertexlist; l; l = l->next) matrix_rotate_point(o->rotation, (Vertex *)l->data);
    }
    Point3 offset;
    object_translation_local_to_global(o, &translation, &offset);
    o->translate(&offset);
  }
  read_children(o, children, depth);
  if (version <= 6) object_calculate_centre(o);
  if (failed) {
    // Read to its end so the records after it are read right; left out.
    result.forget_textures(o);
    return nullptr;  // the holder frees it and its children
  }
  return parent ? o : holder.release();
}

}  // namespace

QBObject *read_old_model_bytes(const char *data, size_t size, const char *file_name,
                               const ModelReadOptions &options) {
  ReadReport report(options.quiet);
  OldReader r(data, size, report);
  r.version = read_header(r.in, file_name, report);
  if (r.version < 0) return nullptr;
  if (r.version > OLD_VERSION_MAX) {
    report.dialog("Load Quib file:\n\nThe Quib file '" + std::string(file_name) +
                  "' cannot be loaded because it is from a newer version of Quib.\nSee 'about' for details on how to "
                  "get the latest version.");
    return nullptr;
  }
  report.status("Loading Quib file");
  // The small objects of a big file share one store (given back when the
  // last of them goes); big objects get their own.
  GeomScope file_scope(size >= kFileStoreBytes ? geom_store_new() : nullptr);
  QBObject *top = nullptr;
  std::string why;
  int line = 0;
  try {
    top = r.read_object(nullptr, 0);
    if (!top) {
      why = r.first_bad;
      line = r.first_bad_line;
    }
  } catch (const ModelFileError &e) {
    // Words are read across lines: the fault is on the line after the
    // line ends taken so far.
    why = e.what;
    line = e.line + 1;
  } catch (const ObjectEnds &e) {
    why = e.what;
    line = e.line;
  }
  if (!top) {
    report.refuse(file_name, line, why);
    return nullptr;
  }
  if (options.commit)
    r.result.commit(top, file_name);
  else
    r.result.drop(top);
  report.status("calculating normals...");
  object_calc_normals_force(top);
  report.status("Done.");
  report.progress(0);
  report.summarise(file_name);
  return top;
}

QBObject *readfile_qb_old2(const char *file_name) {
  MappedFile file;
  if (!file.open(file_name)) {
    std::printf("can't open file for reading\n");
    return nullptr;
  }
  return read_old_model_bytes(file.data(), file.size(), file_name, ModelReadOptions());
}

long reverse_rgb(long colour) {
  return ((colour & 0xff) << 16) | (colour & 0xff00) | ((colour >> 16) & 0xff);
}

namespace {

const char *old_surface_type_word(int type) {
  switch (type) {
    case SURFACE_CLOSED_LINE: return "closedline";
    case SURFACE_LINE: return "line";
    case 3: return "tmesh";
    default: return "polygon";
  }
}

void write_old_object(SafeOutput &out, QBObject *o) {
  char line[512];
  out.text("OBJECT \"");
  out.text(o->name ? o->name : "");
  out.text("\"\ntype ");
  out.integer(o->type);
  out.text("\ntexturerep ");
  out.g(o->texture_repeat[0]);
  out.ch(' ');
  out.g(o->texture_repeat[1]);
  const char *texture = o->has_texture ? texture_id_to_name(o->texture_index) : nullptr;
  bool url = o->url && *o->url, data = o->data && *o->data;
  out.text("\ndataitems ");
  out.integer((long)url + (long)data + (texture ? 1 : 0));
  out.text("\npoints ");
  out.integer(o->geom.numvert);
  out.text("\nsurfaces ");
  out.integer(o->geom.numsurface);
  out.text("\nchildren ");
  out.integer(o->numchildren);
  out.endl();
  // Quoted texts of this layout have no escapes: they end at a quote.
  if (url) {
    out.text("url \"");
    out.text(o->url);
    out.text("\"\n");
  }
  if (data) {
    out.text("string ");
    out.integer((long)std::strlen(o->data));
    out.endl();
    out.text(o->data);
    out.endl();
  }
  if (texture) {
    out.text("texture \"");
    out.text(texture);
    out.text("\"\n");
  }
  float rot[9];
  Point3 loc;
  object_global_to_local(o, rot, &loc);
  out.text("translation ");
  out.g3(loc.x, loc.y, loc.z);
  out.text("\nrotation");
  for (int i = 0; i < 9; i++) {
    out.text(i && i % 3 == 0 ? "  " : " ");
    out.g(rot[i]);
  }
  out.endl();
  for (listitem *l = o->geom.vertexlist; l; l = l->next) {
    Point3 p;
    object_point_global_to_local(o, (Vertex *)l->data, &p);
    out.g3(p.x, p.y, p.z);
    out.endl();
  }
  vertexlist_set_index(o->geom.vertexlist);
  // The reader puts each surface first: write them last to first so the
  // object reads back in its own order.
  std::vector<Surface *> surfaces;
  for (listitem *l = o->geom.surfacelist; l; l = l->next) surfaces.push_back((Surface *)l->data);
  for (auto it = surfaces.rbegin(); it != surfaces.rend(); ++it) {
    Surface *s = *it;
    // The reader of this layout expects each surface's own material.
    QBMaterial *m = s->col < qb_get_num_palette() ? qb_palette_get_material(s->col) : nullptr;
    material_template_t t;
    if (m)
      qb_material_get_template(m, &t);
    else
      qb_material_template_init(&t);
    std::snprintf(line, sizeof line, "material 0x%06lX 0x%06lX 0x%06lX 0x%06lX ", rgb_floatv_to_long(t.rgb),
                  rgb_floatv_to_long(t.ambient), rgb_floatv_to_long(t.emissive), rgb_floatv_to_long(t.specular));
    out.text(line);
    out.g(t.shininess);
    out.ch(' ');
    out.g(t.transparency);
    out.text("\ntype ");
    out.text(old_surface_type_word(s->type));
    out.text("\nshaded ");
    out.integer(surface_get_shading(s) ? 1 : 0);
    out.text("\ntwosided ");
    out.integer(surface_get_twosided(s) ? 1 : 0);
    out.endl();
    for (listitem *c = s->svlist; c; c = c->next) {
      SVertex *corner = (SVertex *)c->data;
      if (!corner->vertex || corner->vertex->owner != o) continue;
      out.integer(corner->vertex->index);
      out.ch(' ');
      out.g(corner->u);
      out.ch(' ');
      out.g(corner->v);
      out.endl();
    }
    out.text("-1\n");
  }
  for (listitem *k = o->children; k; k = k->next) write_old_object(out, (QBObject *)k->data);
}

}  // namespace

int write_qb_old(const char *file_name) {
  SafeOutput out;
  if (!out.open(file_name)) {
    std::printf("can't open file for writing (%s)\n", out.error());
    return 0;
  }
  out.text("QUIBa\n");
  write_old_object(out, qb_get_world());
  if (!out.commit()) {
    std::printf("can't write file %s (%s)\n", file_name, out.error());
    return 0;
  }
  std::printf("written file %s\n", file_name);
  return 1;
}

int write_SKELETON(const char *file_name) {
  SafeOutput out;
  if (!out.open(file_name) || !out.commit()) {
    std::printf("can't open file for writing (%s)\n", out.error());
    return 0;
  }
  std::printf("written file %s\n", file_name);
  return 1;
}
