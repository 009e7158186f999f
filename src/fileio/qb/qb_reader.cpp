// Reader of the current model format (versions 11 and 12).
//
// The file is mapped and read in two stages. The first reads the whole file
// into a new object tree that nobody else sees yet, and keeps the file's
// materials and texture names aside. A fault in a line is reported on the
// console with its line number and the reader goes on as the format's rules
// say (the line is skipped, a surface ends early, a child that fails ends
// its parent's children); the user gets one message box at the end naming
// the first faults. Only where going on would misread the rest is the whole
// file refused: a count larger than the rest of the file can hold, a vertex
// line without three numbers, a surface of more corners than a surface can
// have, nesting deeper than QB_MAX_OBJECT_DEPTH, object records before the
// first OBJECT line, no object at all, or the end of the file inside the top
// object's surface block. Then the partial tree is freed and nothing else
// has changed. When the whole file has been read the second stage enters the
// materials into the palette, sets each surface's palette material, loads
// the textures and registers lights.
//
// Long runs of vertex lines and surface blocks are read over the cores
// (qb_sections.h), with exactly the records and messages of the line-by-line
// reading.
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "fileio/io/file_transforms.h"
#include "fileio/io/mapped_file.h"
#include "fileio/qb/model_file_state.h"
#include "fileio/qb/model_read.h"
#include "fileio/qb/qb_read_common.h"
#include "fileio/qb/qb_sections.h"
#include "fileio/io/text_input.h"
#include "model/geometry_store.h"
#include "model/normals_pass.h"
#include "quib/entity.h"
#include "quib/hierarchy.h"
#include "quib/material.h"
#include "quib/messages.h"
#include "quib/model_file.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/palette.h"
#include "quib/pref_values.h"
#include "quib/primitives.h"
#include "quib/scale.h"
#include "quib/tokens.h"
#include "quib/vector.h"
#include "quib/vertex.h"
#include "shapes/disk.h"

namespace {

enum { MAX_TOKENS = 30 };

// Shortest text each counted item can take, so that a count can be checked
// against the rest of the file before anything is made for it.
enum {
  MIN_VERTEX_BYTES = 6,   // "0 0 0\n"
  MIN_CORNER_BYTES = 6,   // "0 0 0\n"
  MIN_SURFACE_BYTES = 7,  // "refs 0\n"
  MIN_CHILD_BYTES = 16,   // "OBJECT a\nkids 0\n"
};

// How a surface block ended.
enum class BlockEnd { done, interrupted, end_of_file };

struct Reader {
  TextInput in;
  ReadReport &report;
  ModelRead result;
  char *tok[MAX_TOKENS];
  int ntok = 0;
  double last_fraction = 0;
  // Why the last object read failed (for the message when it is the top).
  std::string failure;
  int failure_line = 0;

  MappedFile *file = nullptr;

  // Each object's vertices and surfaces in list order, kept while only the
  // reading of its numvert and numsurf lines made them: the later passes
  // (transforms, materials, normals) and the corners' vertex lookup then
  // need not walk the lists.
  struct AtHand {
    std::vector<Vertex *> vertices;
    std::vector<Surface *> surfaces;
    bool valid = true;
  };
  std::unordered_map<QBObject *, AtHand> at_hand;

  // Forgets the object and those below it (they are being freed).
  void forget(QBObject *o) {
    if (!o) return;
    at_hand.erase(o);
    for (listitem *k = o->children; k; k = k->next) forget((QBObject *)k->data);
  }
  // The lists of the object, when they are at hand.
  bool lists_at_hand(QBObject *o, const std::vector<Surface *> **surfaces, const std::vector<Vertex *> **vertices) {
    auto it = at_hand.find(o);
    if (it == at_hand.end()) return false;
    const AtHand &h = it->second;
    if (!h.valid || (long)h.vertices.size() != o->geom.numvert || (long)h.surfaces.size() != o->geom.numsurface)
      return false;
    if (!h.vertices.empty() && o->geom.vertexlist->data != h.vertices.front()) return false;
    if (!h.surfaces.empty() && o->geom.surfacelist->data != h.surfaces.front()) return false;
    *surfaces = &h.surfaces;
    *vertices = &h.vertices;
    return true;
  }
  ListsAtHand lookup() {
    return [this](QBObject *o, const std::vector<Surface *> **s, const std::vector<Vertex *> **v) {
      return lists_at_hand(o, s, v);
    };
  }

  Reader(const char *data, size_t size, ReadReport &r) : in(data, size), report(r) {}

  // The bytes read so far are not needed again: a mapped file's pages may go.
  void done_with_bytes() {
    if (file) file->done_with(0, (size_t)in.position());
  }

  // Tokenizes the line; the count, or MAX_TOKENS + 1 for a line with more
  // words than the tokenizer keeps (every keyword that counts words then
  // refuses it).
  int tokenize(char *line) {
    int n;
    if (qb_get_tokens(line, &n, tok, MAX_TOKENS) < 0) n = MAX_TOKENS + 1;
    ntok = n;
    return n;
  }

  void progress() {
    if (in.line() % 5 || in.size() <= 0) return;
    progress_now();
  }
  void progress_now() {
    double fraction = (double)in.position() / (double)in.size();
    if (fraction - last_fraction > 0.1) {
      report.progress((int)(fraction * 100));
      last_fraction = fraction;
    }
  }

  QBObject *read_object(int depth);
  void read_material_line();
  void read_mat_block();
  BlockEnd read_surface_block(const std::vector<Vertex *> &vertices, Surface **out);
  void read_vertices(QBObject *object, long n);
  bool read_surfaces(QBObject *object, long n);
  bool read_counted_text(long n, std::string *text);
  void read_kids(QBObject *object, int depth);
};

// The integer after a keyword, as the C library reads it ("numvert x" is 0);
// a number too large for a count is a fault.
long count_word(Reader &r, int index, const char *keyword) {
  long n = 0;
  if (index < r.ntok && index < MAX_TOKENS && !parse_leading_int(r.tok[index], &n))
    r.in.fail(std::string("the number after '") + keyword + "' is out of range");
  return n;
}

float float_word(Reader &r, int index) { return lenient_float(r.tok[index]); }

// The n characters of a data text (a CR, or CR LF, is one LF); false at
// the end of the file.
bool Reader::read_counted_text(long n, std::string *text) {
  in.check_count(n, 1, "data");
  text->clear();
  text->reserve((size_t)n);
  while ((long)text->size() < n) {
    int c = in.get();
    if (c < 0) {
      debugf("error reading data string - EOF\n");
      report.fault("line %d: the file ends inside a data text of %ld characters\n", in.line(), n);
      return false;
    }
    if (c == '\r') {
      c = '\n';
      if (in.peek() == '\n') in.get();
    }
    text->push_back((char)c);
  }
  debugf("STRING %ld, string \"%s\" \n", n, text->c_str());
  in.skip_space();
  return true;
}

void Reader::read_material_line() {
  if (ntok != 22) {
    report.fault("expected 21 params after \"MATERIAL\" - line %d\n", in.line());
    return;
  }
  FileMaterial m;
  m.kind = FileMaterial::LINE;
  m.name = tok[1];
  qb_material_template_init(&m.values);
  for (int i = 0; i < 3; i++) {
    m.values.rgb[i] = float_word(*this, 3 + i);
    m.values.ambient[i] = float_word(*this, 7 + i);
    m.values.emissive[i] = float_word(*this, 11 + i);
    m.values.specular[i] = float_word(*this, 15 + i);
  }
  m.values.shininess = float_word(*this, 19);
  m.values.transparency = float_word(*this, 21);
  result.materials.push_back(m);
  debugf("line %d new material (number %d in file)\n", in.line(), (int)result.materials.size() - 1);
}

void Reader::read_mat_block() {
  FileMaterial m;
  m.kind = FileMaterial::BLOCK;
  m.name = tok[1];
  qb_material_template_init(&m.values);
  for (;;) {
    char *line = in.next_line();
    if (!line) {
      // The block ends without a material.
      report.fault("line %d: the file ends inside the MAT block '%s'\n", in.line(), m.name.c_str());
      return;
    }
    progress();
    int n = tokenize(line);
    if (n == 0) continue;
    const char *w = tok[0];
    float *colour = nullptr;
    if (!std::strcmp(w, "rgb")) colour = m.values.rgb;
    else if (!std::strcmp(w, "amb")) colour = m.values.ambient;
    else if (!std::strcmp(w, "emis")) colour = m.values.emissive;
    else if (!std::strcmp(w, "spec")) colour = m.values.specular;
    if (colour) {
      if (n != 4) {
        report.fault("expected 3 params after \"%s\" - line %d\n", w, in.line());
        continue;
      }
      for (int i = 0; i < 3; i++) colour[i] = float_word(*this, 1 + i);
    } else if (!std::strcmp(w, "shi") || !std::strcmp(w, "trans")) {
      if (n != 2) {
        report.fault("expected 1 param after \"%s\" - line %d\n", w, in.line());
        continue;
      }
      (w[0] == 's' ? m.values.shininess : m.values.transparency) = float_word(*this, 1);
    } else if (!std::strcmp(w, "prop")) {
      // Properties of materials are read and not kept.
      if (n == 4) debugf("PROP %s, %s, %s\n", tok[1], tok[2], tok[3]);
    } else if (!std::strcmp(w, "data")) {
      if (n != 2) {
        report.fault("expected 'data <number>' at line %d\n", in.line());
        continue;
      }
      long count = count_word(*this, 1, "data");
      std::string text;
      if (count > 0 && read_counted_text(count, &text)) {
        m.data = text;
        m.has_data = true;
      }
    } else if (!std::strcmp(w, "ENDMAT")) {
      result.materials.push_back(m);
      debugf("line %d new material (number %d in file)\n", in.line(), (int)result.materials.size() - 1);
      return;
    } else {
      report.fault("ignoring %s in MAT block\n", w);
    }
  }
}

void Reader::read_vertices(QBObject *object, long n) {
  in.check_count(n, MIN_VERTEX_BYTES, "numvert");
  GeomScope scope(object, 2 * (size_t)n);
  listitem *tail = list_end(object->geom.vertexlist);
  AtHand &hand = at_hand[object];
  if ((long)hand.vertices.size() != object->geom.numvert) hand.valid = false;
  long i = read_vertex_lines(in, object, n, &tail, &hand.vertices);
  if (i) {
    progress_now();
    done_with_bytes();
  }
  for (; i < n; i++) {
    char *line = in.next_line();
    if (!line) {
      report.fault("line %d: the file ends after %ld of %ld vertices\n", in.line(), i, n);
      return;
    }
    progress();
    float p[3];
    if (parse_numbers(line, p, 3) < 3) in.fail("expected three numbers for vertex " + std::to_string(i));
    Vertex *v = new_vertex_set(p[0], p[1], p[2]);
    tail = qb_object_add_vertex_fast(object, v, tail);
    hand.vertices.push_back(v);
  }
}

BlockEnd Reader::read_surface_block(const std::vector<Vertex *> &vertices, Surface **out) {
  SurfaceHolder surface(new_surface());
  Surface *s = surface.get();
  s->index = -1;  // file material number; -1 keeps palette material 1
  for (;;) {
    size_t line_start = (size_t)in.position();
    int line_no = in.line();
    char *line = in.next_line();
    if (!line) return BlockEnd::end_of_file;
    progress();
    int n = tokenize(line);
    if (n == 0) continue;
    const char *w = tok[0];
    if (!std::strcmp(w, "SURF")) {
      long flags;
      if (n != 2)
        report.fault("SURF should be followed by one flags argument\n");
      else if (!parse_c_int(tok[1], &flags))
        report.fault("SURF flags '%s' are not a number at line %d\n", tok[1], in.line());
      else
        qb_surface_set_flags(s, (int)flags);
    } else if (!std::strcmp(w, "mat")) {
      long m = count_word(*this, 1, "mat");
      if (m >= 0 && m < (long)result.materials.size())
        s->index = (int)m;
      else
        report.fault("line %d Surface material index (%ld) out of range [palette is 0->%d]\n", in.line(), m,
                     (int)result.materials.size() - 1);
    } else if (!std::strcmp(w, "refs")) {
      long count = count_word(*this, 1, "refs");
      in.check_count(count, MIN_CORNER_BYTES, "refs");
      if (count > 0xffff)
        in.fail("refs " + std::to_string(count) + " is more corners than a surface can have");
      listitem *tail = nullptr;
      for (long i = 0; i < count; i++) {
        Line l;
        if (!in.next(&l)) return BlockEnd::end_of_file;
        progress();
        long index;
        float uv[2];
        int got = parse_corner(l.begin, l.end, &index, uv);
        if (got < 3) {
          report.fault("expected <index> <tx> <ty> at line %d, but got %d tokens\n", in.line(), got);
          continue;
        }
        if (index < 0 || index >= (long)vertices.size()) {
          // No further corners: the lines left are read as what follows.
          report.fault("ERROR in file line %d - surface's vertex index out of range (%ld)\n", in.line(), index);
          break;
        }
        tail = list_add_item_fast(&s->svlist, tail, new_svertex(vertices[(size_t)index], uv[0], uv[1]));
        s->numvert++;
      }
      s->flags |= SURFACE_NORMAL_DIRTY;
      *out = surface.release();
      return BlockEnd::done;
    } else if (!std::strcmp(w, "kids") || !std::strcmp(w, "OBJECT")) {
      // Back to the object's own lines, which read this one again.
      report.fault(
          "didn't expect '%s' before a surface had finished!\nIt looks like things may have gone a bit wrong here - "
          "giving up reading a surface\nand going back to toplevel parsing.\n",
          w);
      in.seek(line_start, line_no);
      *out = surface.release();
      return BlockEnd::interrupted;
    } else {
      report.fault("ignoring unknown/unexpected token '%s' at line %d\n", w, in.line());
    }
  }
}

// Reads the object's surface blocks; false when one meets the end of the
// file (the object's read then fails).
bool Reader::read_surfaces(QBObject *object, long n) {
  in.check_count(n, MIN_SURFACE_BYTES, "numsurf");
  const std::vector<Surface *> *surfaces;
  const std::vector<Vertex *> *kept;
  std::vector<Vertex *> walked;
  if (!lists_at_hand(object, &surfaces, &kept)) {
    walked.reserve((size_t)object->geom.numvert);
    for (listitem *l = object->geom.vertexlist; l; l = l->next) walked.push_back((Vertex *)l->data);
    kept = &walked;
  }
  const std::vector<Vertex *> &vertices = *kept;
  GeomScope scope(object, 10 * (size_t)n);
  listitem *tail = list_end(object->geom.surfacelist);
  AtHand &hand = at_hand[object];
  if ((long)hand.surfaces.size() != object->geom.numsurface) hand.valid = false;
  long i = read_surface_blocks(in, object, n, vertices, (int)result.materials.size(), &tail, &hand.surfaces);
  if (i) {
    progress_now();
    done_with_bytes();
  }
  for (; i < n; i++) {
    Surface *s = nullptr;
    BlockEnd end = read_surface_block(vertices, &s);
    if (end == BlockEnd::end_of_file) {
      report.fault("error whilst reading surface at line: %d\n", in.line());
      failure = "the file ends inside a surface block";
      failure_line = in.line();
      return false;
    }
    tail = object_add_surface_fast(object, s, tail);
    hand.surfaces.push_back(s);
    if (end == BlockEnd::interrupted) break;
  }
  return true;
}

// "world", "group" and "light" make objects of those classes; every other
// word ("poly", "cube", "sphere" and unknown ones) a polygon object.
int object_type_of_word(const char *word) {
  if (!word) return OBJECT_TYPE_POLY;
  if (!std::strcmp(word, "world")) return OBJECT_TYPE_WORLD;
  if (!std::strcmp(word, "group")) return OBJECT_TYPE_GROUP;
  if (!std::strcmp(word, "light")) return OBJECT_TYPE_LIGHT;
  return OBJECT_TYPE_POLY;
}

void Reader::read_kids(QBObject *o, int depth) {
  long count = count_word(*this, 1, "kids");
  if (count > 0) {
    if (depth + 1 > QB_MAX_OBJECT_DEPTH)
      in.fail("objects are nested deeper than " + std::to_string(QB_MAX_OBJECT_DEPTH) + " levels");
    in.check_count(count, MIN_CHILD_BYTES, "kids");
  }
  listitem *tail = nullptr;
  for (long i = 0; i < count; i++) {
    QBObject *child = read_object(depth + 1);
    if (!child) {
      report.fault("error reading expected child object %ld of %ld at line: %d\n", i + 1, count, in.line());
      return;
    }
    if (prefs_qb_import_discard_empty_groups && child->numchildren == 0 &&
        !std::strcmp(qb_entity_get_class_name(child), "group")) {
      debugf("discarding empty group '%s'\n", child->name ? child->name : "");
      result.forget_textures(child);
      forget(child);
      object_free(child);
      continue;
    }
    tail = object_add_child_fast(o, child, tail);
  }
}

// Null when the object fails (the end of the file inside one of its surface
// blocks, or before any OBJECT line).
QBObject *Reader::read_object(int depth) {
  ObjectHolder object;
  for (;;) {
    char *line = in.next_line();
    if (!line) {
      if (!object.get()) {
        failure = "the file holds no object";
        failure_line = in.line();
        return nullptr;
      }
      report.fault("line %d: the file ends before the 'kids' line of an object\n", in.line());
      return object.release();
    }
    progress();
    int n = tokenize(line);
    if (n == 0) continue;
    const char *w = tok[0];
    QBObject *o = object.get();

    if (!std::strcmp(w, "MATERIAL")) {
      read_material_line();
      continue;
    }
    if (!std::strcmp(w, "MAT")) {
      if (n != 2)
        report.fault("expected quoted name for MAT at line %d (got %d tokens)\n", in.line(), n);
      else
        read_mat_block();
      continue;
    }
    if (!std::strcmp(w, "LIGHT")) {
      report.note("Light\n");
      continue;
    }
    if (!std::strcmp(w, "OBJECT")) {
      // A second OBJECT line before the kids line replaces the object begun.
      if (o) {
        result.forget_textures(o);
        forget(o);
      }
      object.reset(new_object(object_type_of_word(n > 1 ? tok[1] : nullptr)));
      if (!object.get()) in.fail("can't create object (memory problem?)");
      continue;
    }
    bool structural = !std::strcmp(w, "numvert") || !std::strcmp(w, "numsurf") || !std::strcmp(w, "kids");
    if (!o) {
      if (structural) in.fail(std::string("'") + w + "' before any OBJECT line");
      report.fault("ignoring %s before any OBJECT line (line %d)\n", w, in.line());
      continue;
    }

    if (!std::strcmp(w, "data")) {
      if (n != 2) {
        report.fault("expected 'data <number>' at line %d\n", in.line());
        continue;
      }
      long count = count_word(*this, 1, "data");
      std::string text;
      if (count > 0 && read_counted_text(count, &text)) qb_object_set_data(o, text.c_str());
    } else if (!std::strcmp(w, "name")) {
      if (n != 2)
        report.fault("expected quoted name at line %d (got %d tokens)\n", in.line(), n);
      else
        object_set_name(o, tok[1]);
    } else if (!std::strcmp(w, "crease")) {
      if (n != 2)
        report.fault("crease: expected float at line %d (got %d tokens)\n", in.line(), n);
      else
        qb_object_set_crease_angle(o, float_word(*this, 1));
    } else if (!std::strcmp(w, "showname")) {
      if (n != 2)
        report.fault("showname: expected int at line %d (got %d tokens)\n", in.line(), n);
      else
        qb_entity_set_value_from_string(o, "showname", tok[1]);
    } else if (!std::strcmp(w, "subdiv")) {
      if (n != 2)
        report.fault("subdiv: expected int at line %d (got %d tokens)\n", in.line(), n);
      else
        o->set_subdivision_level((int)count_word(*this, 1, "subdiv"));
    } else if (!std::strcmp(w, "texture")) {
      if (n != 2)
        report.fault("expected quoted texture name at line %d\n", in.line());
      else
        result.textures.push_back({o, tok[1], true});
    } else if (!std::strcmp(w, "texrep") || !std::strcmp(w, "texoff")) {
      bool rep = w[3] == 'r';
      if (n != 3) {
        report.fault("expected '%s <float> <float>' at line %d\n", w, in.line());
        continue;
      }
      if (rep)
        object_set_texture_repeat(o, float_word(*this, 1), float_word(*this, 2));
      else
        object_set_texture_offset(o, float_word(*this, 1), float_word(*this, 2));
    } else if (!std::strcmp(w, "rot")) {
      if (n < 10) {
        report.fault("rot: expected nine numbers at line %d (got %d)\n", in.line(), n - 1);
        continue;
      }
      for (int i = 0; i < 9; i++) o->rotation[i] = float_word(*this, 1 + i);
    } else if (!std::strcmp(w, "loc")) {
      float *c[3] = {&o->loc.x, &o->loc.y, &o->loc.z};
      for (int i = 0; i < 3 && i + 1 < n && i + 1 < MAX_TOKENS; i++) *c[i] = float_word(*this, 1 + i);
    } else if (!std::strcmp(w, "url")) {
      if (n != 2)
        report.fault("expected one arg to url at line %d (got %d)\n", in.line(), n - 1);
      else
        object_set_url(o, tok[1]);
    } else if (!std::strcmp(w, "hidden")) {
      object_set_visible(o, 0);
    } else if (!std::strcmp(w, "locked")) {
      object_set_locked(o, 1);
    } else if (!std::strcmp(w, "folded")) {
      object_set_folded(o, 1);
    } else if (!std::strcmp(w, "numvert")) {
      long count = count_word(*this, 1, "numvert");
      debugf("numvert %ld\n", count);
      if (count > 0) read_vertices(o, count);
    } else if (!std::strcmp(w, "numsurf")) {
      long count = count_word(*this, 1, "numsurf");
      debugf("numsurf %ld\n", count);
      if (count > 0 && !read_surfaces(o, count)) {
        result.forget_textures(o);
        forget(o);
        return nullptr;  // the holder frees the object
      }
    } else if (!std::strcmp(w, "kids")) {
      read_kids(o, depth);
      return object.release();
    } else if (!std::strcmp(w, "cube")) {
      if (n != 4)
        report.fault("expected 'cube <float> <float> <float>' at line %d\n", in.line());
      else
        object_add_cube_view(o, float_word(*this, 1), float_word(*this, 2), float_word(*this, 3));
      at_hand[o].valid = false;  // shapes change the lists
    } else if (!std::strcmp(w, "sphere")) {
      if (n != 2)
        report.fault("expected 'sphere <float>' at line %d\n", in.line());
      else
        object_add_sphere_view(o, float_word(*this, 1));
      at_hand[o].valid = false;  // shapes change the lists
    } else if (!std::strcmp(w, "ellipse")) {
      if (n != 3)
        report.fault("expected 'ellipse <float> <float>' at line %d\n", in.line());
      else
        object_add_disk_view(o, 0, float_word(*this, 1), float_word(*this, 2), prefs_disk_segments);
      at_hand[o].valid = false;  // shapes change the lists
    } else if (!std::strcmp(w, "cylinder")) {
      if (n != 4) {
        report.fault(
            "expected 'cylinder <float radius> <bool top(1 = true, 0 = false)> <bool bottom>' at line %d\n",
            in.line());
      } else {
        long top = 0, bottom = 0;
        parse_leading_int(tok[2], &top);
        parse_leading_int(tok[3], &bottom);
        object_add_cylinder_view(o, 2, float_word(*this, 1), 1.0f, (int)top, (int)bottom);
        at_hand[o].valid = false;  // shapes change the lists
      }
    } else if (!std::strcmp(w, "scale")) {
      if (n != 4)
        report.fault("expected 'scale <float> <float> <float>' at line %d\n", in.line());
      else
        object_scale(o, float_word(*this, 1), float_word(*this, 2), float_word(*this, 3));
    } else if (!std::strcmp(w, "mat")) {
      long m = count_word(*this, 1, "mat");
      if (m >= 0 && m < (long)result.materials.size())
        for (listitem *l = o->geom.surfacelist; l; l = l->next) ((Surface *)l->data)->index = (int)m;
      else
        report.fault("line %d object material index (%ld) out of range [palette is 0->%d]\n", in.line(), m,
                     (int)result.materials.size() - 1);
    } else {
      report.fault("ignoring %s\n", w);
    }
  }
}

}  // namespace

QBObject *read_model_bytes(const char *data, size_t size, const char *file_name, const ModelReadOptions &options) {
  ReadReport report(options.quiet);
  Reader r(data, size, report);
  r.file = options.file;
  int version = read_header(r.in, file_name, report);
  if (version < 0) return nullptr;
  if (version > QB_FILE_VERSION_MAX)
    report.dialog(
        "Load Quib file:\n\nThis Quib file '" + std::string(file_name) +
        "' is from a newer version of Quib.\nIt will be loaded but some features may be unsupported.\n\nSee 'about' "
        "for details on how to get the latest version of Quib.");
  if (version < 11) return read_old_model_bytes(data, size, file_name, options);

  report.status("Loading Quib file...");
  // The small objects of a big file share one store (given back when the
  // last of them goes); big objects get their own.
  GeomScope file_scope(size >= kFileStoreBytes ? geom_store_new() : nullptr);
  QBObject *top = nullptr;
  try {
    top = r.read_object(0);
  } catch (const ModelFileError &e) {
    report.progress(0);
    report.refuse(file_name, e.line, e.what);
    return nullptr;
  }
  if (!top) {
    report.progress(0);
    report.refuse(file_name, r.failure_line, r.failure);
    return nullptr;
  }
  r.done_with_bytes();
  ListsAtHand at_hand = r.lookup();
  if (options.commit)
    r.result.commit(top, file_name, at_hand);
  else
    r.result.drop(top);
  object_apply_file_transforms(top, at_hand);
  report.status("calculating normals...");
  object_calc_normals_force_with(top, at_hand);
  report.status("Done.");
  report.progress(0);
  report.summarise(file_name);
  return top;
}

QBObject *readfile_qb2(const char *file_name) {
  MappedFile file;
  if (!file.open(file_name)) {
    message_dialog("Load Quib file:\n\ncan't open file %s for reading\n", file_name);
    return nullptr;
  }
  ModelReadOptions options;
  options.file = &file;
  QBObject *top = read_model_bytes(file.data(), file.size(), file_name, options);
  // Only a file that was read becomes the current model file: after a
  // failure the texture names of the next save stay relative to the old one.
  if (top) remember_model_file(file_name);
  return top;
}

QBObject *qb_import_qb(const char *file_name) { return readfile_qb2(file_name); }
