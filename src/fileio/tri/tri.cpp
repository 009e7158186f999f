// Triangle files: the binary object-separated format (big-endian) and the
// text format of nine coordinates and a colour per triangle.
#include "fileio/tri/tri.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "fileio/io/file_bytes.h"
#include "fileio/io/position_merge.h"
#include "fileio/io/text_output.h"
#include "model/geometry_store.h"
#include "quib/colour.h"
#include "quib/list.h"
#include "quib/messages.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/palette.h"
#include "quib/triangulate.h"
#include "quib/vector.h"
#include "quib/vertex.h"

namespace {

// Reads triangle files in two formats and writes the text one. An import loads the whole file into
// memory, looks at the first four bytes to choose a parser, and falls back to the text format when
// the magic number is absent. The parsers only fill a vector of plain triangles; an object is
// built from it after the whole file has parsed, so a bad file leaves no half-made object. Export
// walks the object tree, splits larger polygons into triangles and writes one line for each, into
// an output that has to be committed at the end.
const char *const kTextFormatHelp =
    "Error whilst loading triangle file.\nformat of triangle file is:\neach line contains 9 floating point "
    "numbers and one hex value e.g.:\n0.0 0.0 0.0  1.0 0.0 0.0  1.0 1.0 0.0  0xffffff\nrepresents 3 "
    "vertices of a triangle.  hex value if 0xRRGGBB col - in this case white\nduplicate vertices are "
    "aggregated when loaded.\n";

// Big-endian reading over a byte buffer that never reads past its end.
class BigEndianReader {
 public:
  BigEndianReader(const unsigned char *data, size_t size) : data_(data), size_(size) {}
  bool at_end() const { return pos_ >= size_; }
  size_t position() const { return pos_; }
  bool u32(unsigned *out) {
    // `pos_` never passes `size_`, so the unsigned subtraction cannot wrap. A failed read leaves
    // the position where it was.
    if (size_ - pos_ < 4) return false;
    const unsigned char *p = data_ + pos_;
    *out = (unsigned)p[0] << 24 | (unsigned)p[1] << 16 | (unsigned)p[2] << 8 | p[3];
    pos_ += 4;
    return true;
  }
  bool f32(float *out) {
    unsigned bits;
    if (!u32(&bits)) return false;
    // Copies the bit pattern; a cast would convert the integer's value instead.
    std::memcpy(out, &bits, 4);
    return true;
  }
  // Bytes up to and including a zero byte; the first kAliasMaxName are kept.
  bool name(std::string *out) {
    out->clear();
    while (pos_ < size_) {
      unsigned char c = data_[pos_++];
      if (!c) return true;
      // Characters beyond the limit are dropped but still consumed, so after a 300-character name
      // the next read starts behind its zero byte, not inside the name.
      if (out->size() < (size_t)kAliasMaxName) out->push_back((char)c);
    }
    return false;
  }

 private:
  const unsigned char *data_;
  size_t size_;
  size_t pos_ = 0;
};

// Colour components from a file, as 0..255 values the packing accepts.
float colour_component(float c) {
  if (!(c >= 0)) return 0;  // also NaN
  return c > 255 ? 255 : c;
}

// Each triangle gets three vertices of its own, shared with no neighbour: two triangles make six.
// The normals stored in the file are not used; they are calculated once all surfaces exist.
QBObject *build_alias_object(const std::vector<AliasTriangle> &triangles) {
  QBObject *object = qb_new_object();
  GeomScope scope(object, 14 * triangles.size());
  listitem *vertex_tail = nullptr;
  for (const AliasTriangle &t : triangles) {
    float rgb[3];
    // The surface has a single material, taken from the first corner; the colours of the other two
    // are ignored.
    for (int i = 0; i < 3; i++) rgb[i] = colour_component(t.corner[0].colour[i]);
    int material = rgb_to_index(rgb_float255v_to_long(rgb));
    Surface *s = new_surface();
    // Corners go in last to first, so the surface's vertex order is the reverse of the record's.
    // That order decides which way the face points, so it must not be changed alone.
    for (int k = 2; k >= 0; k--) {
      const AliasCorner &c = t.corner[k];
      Vertex *v = new_vertex_set(c.position[0], c.position[1], c.position[2]);
      point_swap_yz(v);
      vertex_tail = qb_object_add_vertex_fast(object, v, vertex_tail);
      surface_add_vertex(s, v, c.u, c.v);
    }
    surface_set_col(s, material);
    object_add_surface_head(object, s);
  }
  display_message("Calculating normals...");
  object_calc_normals_force(object);
  display_message("done");
  return object;
}

// Corners at exactly the same position share one vertex, so two triangles with a common edge make
// four vertices, not six. Positions that differ even slightly stay apart. Unlike the binary
// builder, this one keeps y and z as read and the corners in file order.
QBObject *build_text_object(const std::vector<TextTriangle> &triangles) {
  QBObject *object = qb_new_object();
  GeomScope scope(object, 10 * triangles.size());
  ExactPositionIndex reuse;
  reuse.reserve(triangles.size());
  listitem *vertex_tail = nullptr;
  for (const TextTriangle &t : triangles) {
    Surface *s = new_surface();
    for (int k = 0; k < 3; k++) {
      const float *p = t.corner[k];
      Vertex *v = reuse.find(p[0], p[1], p[2]);
      if (!v) {
        v = new_vertex_set(p[0], p[1], p[2]);
        vertex_tail = qb_object_add_vertex_fast(object, v, vertex_tail);
        reuse.add(v);
      }
      surface_add_vertex(s, v, 0, 0);
    }
    // Without a colour in the file the surface keeps the one new_surface gave it.
    if (t.has_colour) surface_set_rgb_long(s, (long)t.colour);
    object_add_surface_head(object, s);
  }
  display_message("Calculating normals...");
  object_calc_normals_force(object);
  display_message("done.");
  return object;
}

// Splits text into blank-separated words, counting lines.
class WordReader {
 public:
  WordReader(const char *text, size_t size) : p_(text), end_(text + size) {}
  // The word points into the text and has no ending zero, hence the length. Newlines are counted
  // while skipping blanks before a word, so afterwards line() is the line that word stands on.
  bool next(const char **word, size_t *length) {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\r' || *p_ == '\n' || *p_ == '\f' || *p_ == '\v')) {
      if (*p_ == '\n') line_++;
      p_++;
    }
    if (p_ >= end_) return false;
    *word = p_;
    while (p_ < end_ && !(*p_ == ' ' || *p_ == '\t' || *p_ == '\r' || *p_ == '\n' || *p_ == '\f' || *p_ == '\v'))
      p_++;
    *length = (size_t)(p_ - *word);
    return true;
  }
  int line() const { return line_; }

 private:
  const char *p_, *end_;
  int line_ = 1;
};

bool parse_float(const char *word, size_t length, float *out) {
  const char *end = word + length;
  // std::from_chars refuses a leading plus sign, so one is skipped here. The word must then be
  // used up entirely: "1.5x" is an error, not 1.5.
  if (word < end && *word == '+') word++;
  auto r = std::from_chars(word, end, *out);
  return r.ec == std::errc() && r.ptr == end;
}

bool parse_hex(const char *word, size_t length, unsigned long *out) {
  const char *end = word + length;
  // std::from_chars takes no "0x" prefix, even in base 16. The prefix is optional here, but "0x"
  // with no digits fails, because parsing stops at the x.
  if (length > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) word += 2;
  unsigned value = 0;
  auto r = std::from_chars(word, end, value, 16);
  if (r.ec != std::errc() || r.ptr != end) return false;
  *out = value;
  return true;
}

void format_float(std::string *out, float value) {
  char buf[32];
  out->append(buf, (size_t)format_g(buf, value));
}

void write_triangle_line(FILE *file, const Point3 *a, const Point3 *b, const Point3 *c, int material) {
  std::string line;
  const Point3 *corners[3] = {a, b, c};
  for (int k = 0; k < 3; k++) {
    if (k) line += "  ";
    format_float(&line, corners[k]->x);
    line += ' ';
    format_float(&line, corners[k]->y);
    line += ' ';
    format_float(&line, corners[k]->z);
  }
  char colour[24];
  // The hex value is not padded: 0x00FF00 is written as 0xFF00, which parse_hex reads back as the
  // same number.
  std::snprintf(colour, sizeof colour, "  0x%lX\n", (unsigned long)index_to_rgb(material));
  line += colour;
  std::fputs(line.c_str(), file);
}

}  // namespace

bool parse_alias_triangles(const unsigned char *data, size_t size, std::vector<AliasTriangle> *out,
                           std::string *error) {
  out->clear();
  BigEndianReader in(data, size);
  unsigned magic = 0;
  if (!in.u32(&magic) || magic != kAliasTriMagic) {
    *error = kAliasWrongMagic;
    return false;
  }
  auto truncated = [&](const char *item) {
    *error = std::string("the file ends in the middle of ") + item + " (byte " + std::to_string(in.position()) + ")";
    return false;
  };
  int count = 0;  // triangles of the object being read
  std::string name, texture;
  while (!in.at_end()) {
    float marker;
    if (!in.f32(&marker)) return truncated("an object marker");
    // Comparing floats for equality works here because 99999 is a whole number that a float holds
    // exactly.
    if (marker == 99999.0f) {
      if (!in.name(&name)) return truncated("an object name");
      debugf("OBJECT START: %s\n", name.c_str());
      unsigned n;
      if (!in.u32(&n)) return truncated("a triangle count");
      if ((int)n < 0) {
        *error = "object " + name + " has a negative triangle count (" + std::to_string((int)n) + ")";
        return false;
      }
      // Stays in force until the next object start, since any value that is not a marker brings
      // another block of this many triangles. The limit covers all objects together and is tested
      // before the block is read: after 2000 triangles, 47 more pass and 48 are refused.
      count = (int)n;
      debugf("NUMBER OF TRIANGLES: %d\n", count);
      if (count) {
        if (!in.name(&texture)) return truncated("a texture name");
        debugf("  Object texture name: '%s'\n", texture.c_str());
      }
    } else if (marker == -99999.0f) {
      if (!in.name(&name)) return truncated("an object name");
      debugf("OBJECT END: %s\n", name.c_str());
      continue;
    }
    // After an object start, or after any other value: a block of the
    // object's triangles.
    if ((long)out->size() + count >= kAliasMaxTriangles) {
      *error = kAliasTooMany;
      return false;
    }
    for (int t = 0; t < count; t++) {
      AliasTriangle tri;
      for (AliasCorner &c : tri.corner) {
        // The file's order of a corner's values: 11 floats, so 44 bytes a corner and 132 a
        // triangle.
        float *fields[11] = {&c.normal[0],   &c.normal[1],   &c.normal[2],   &c.position[0],
                             &c.position[1], &c.position[2], &c.colour[0],   &c.colour[1],
                             &c.colour[2],   &c.u,           &c.v};
        for (float *f : fields)
          if (!in.f32(f)) return truncated("a triangle record");
      }
      out->push_back(tri);
    }
  }
  return true;
}

bool parse_text_triangles(const char *text, size_t size, std::vector<TextTriangle> *out, std::string *error) {
  out->clear();
  WordReader words(text, size);
  const char *word;
  size_t length;
  for (;;) {
    TextTriangle t{};
    int numbers = 0, first_line = 0;
    for (; numbers < 9; numbers++) {
      if (!words.next(&word, &length)) break;
      // Kept for the error about an incomplete triangle, as by then the reader has moved on to the
      // end of the file.
      if (!numbers) first_line = words.line();
      // The sixth number has index 5 and lands in corner 1, component 2.
      if (!parse_float(word, length, &t.corner[numbers / 3][numbers % 3])) {
        *error = "line " + std::to_string(words.line()) + ": '" + std::string(word, length < 40 ? length : 40) +
                 "' is not a number";
        return false;
      }
    }
    // The text ended between triangles, which is success; an empty file gives no triangles and no
    // error.
    if (numbers == 0) return true;
    if (numbers < 9) {
      *error = "line " + std::to_string(first_line) + ": the file ends after " + std::to_string(numbers) +
               " of a triangle's 9 numbers";
      return false;
    }
    if (!words.next(&word, &length)) {
      out->push_back(t);  // the last triangle may lack its colour
      return true;
    }
    // Line breaks mean nothing to the parser: the tenth word is taken as the colour wherever it
    // stands. If a colour is left out earlier in the file, the next triangle's first number is
    // tried instead: "0.0" fails at the point, but "1" passes as hex.
    if (!parse_hex(word, length, &t.colour)) {
      *error = "line " + std::to_string(words.line()) + ": '" + std::string(word, length < 40 ? length : 40) +
               "' is not a colour 0xRRGGBB";
      return false;
    }
    t.has_colour = true;
    out->push_back(t);
  }
}

QBObject *qb_import_tri(const char *file_name) {
  FILE *probe = std::fopen(file_name, "rb");
  if (!probe) {
    std::printf("can't open file for reading\n");
    return nullptr;
  }
  std::fclose(probe);
  display_message("Loading TRI file...");
  std::vector<unsigned char> bytes = read_file_bytes(file_name);
  std::vector<TextTriangle> triangles;
  std::string error;
  if (!parse_text_triangles((const char *)bytes.data(), bytes.size(), &triangles, &error)) {
    std::fputs(kTextFormatHelp, stderr);
    message_dialog("Error whilst loading triangle file %s:\n%s", file_name, error.c_str());
    return nullptr;
  }
  return build_text_object(triangles);
}

QBObject *qb_import_aliastri(const char *file_name) {
  std::vector<unsigned char> bytes = read_file_bytes(file_name);
  // A file that cannot be opened is also passed on from here, and qb_import_tri reports it.
  if (bytes.size() < 4) {
    std::printf("failed to read maginc from file %s\n", file_name);
    return qb_import_tri(file_name);
  }
  const unsigned char magic[4] = {0x00, 0x01, 0xE1, 0xBA};
  if (std::memcmp(bytes.data(), magic, 4) != 0) return qb_import_tri(file_name);
  std::vector<AliasTriangle> triangles;
  std::string error;
  if (!parse_alias_triangles(bytes.data(), bytes.size(), &triangles, &error)) {
    // The parser's error is recognised by its text, so both sides must use the same constants.
    if (error == kAliasWrongMagic)
      message_dialog("%s is not a Alias object separated triangle file, magic number is wrong.", file_name);
    else if (error == kAliasTooMany)
      message_dialog("Error: too many triangles; increase MAXTRIANGLES\n");
    else
      message_dialog("Error: %s: %s", file_name, error.c_str());
    return nullptr;
  }
  return build_alias_object(triangles);
}

int write_tri_object(FILE *file, QBObject *object) {
  for (listitem *l = object->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    if (s->numvert <= 2) {
      std::printf("ignoring surface with %d vertices\n", s->numvert);
      continue;
    }
    if (s->numvert == 3) {
      write_triangle_line(file, surface_get_vertex(s, 0), surface_get_vertex(s, 1), surface_get_vertex(s, 2), s->col);
      continue;
    }
    listitem *triangles = surface_get_triangulations(s);
    // A polygon that cannot be split is left out of the file and the export goes on; the result is
    // still 1.
    if (!triangles) {
      std::printf("triangulation of poly with %d vertices failed\n", s->numvert);
      continue;
    }
    for (listitem *t = triangles; t; t = t->next) {
      Surface *tri = (Surface *)t->data;
      write_triangle_line(file, surface_get_vertex(tri, 0), surface_get_vertex(tri, 1), surface_get_vertex(tri, 2),
                          tri->col);
    }
    // The triangles were made for this export alone, so the list is freed once its lines are
    // written.
    qb_surfacelist_free(&triangles);
    std::printf("poly with %d vertices triangulated\n", s->numvert);
  }
  // Children follow their parent's own surfaces, to any depth, and the object boundaries are not
  // recorded in the file.
  for (listitem *k = object->children; k; k = k->next) write_tri_object(file, (QBObject *)k->data);
  return 1;
}

int write_tri(const char *file_name, QBObject *top) {
  SafeOutput out;
  if (!out.open(file_name)) {
    message_dialog("File error: can't open file '%s' writing\n%s", file_name, out.error());
    return 0;
  }
  FILE *file = out.stream();
  for (listitem *k = top->children; k; k = k->next) write_tri_object(file, (QBObject *)k->data);
  // Results of the single writes are not looked at, so success is reported only after the commit.
  if (!out.commit()) {
    message_dialog("File error: can't write file '%s'\n%s", file_name, out.error());
    return 0;
  }
  std::printf("written file %s\n", file_name);
  return 1;
}
