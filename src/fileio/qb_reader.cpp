// Reader of the current model format (versions 11 and 12).
//
// The reader works in two stages. The first reads the whole file into a new
// object tree that nobody else sees yet, and keeps the file's materials and
// texture names aside; any fault that leaves the tree in doubt (a count the
// file cannot hold, a vertex index out of range, the end of the file inside
// a record, nesting too deep) throws, the partial tree is freed and nothing
// else has changed. Only when the whole file has been read does the second
// stage touch shared state: it enters the materials into the palette, sets
// each surface's palette material, loads the textures and registers lights.
#include <cstring>
#include <string>
#include <vector>

#include "fileio/file_transforms.h"
#include "fileio/model_file_state.h"
#include "fileio/qb_read_common.h"
#include "fileio/text_input.h"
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
#include "quib/tokens.h"
#include "quib/vector.h"
#include "quib/vertex.h"

namespace {

// Has to stay above the 22 words of a MATERIAL line, the longest that the reader looks for.
enum { MAX_TOKENS = 30 };

// Shortest text each counted item can take, so that a count can be checked
// against the rest of the file before anything is made for it.
enum {
  // These are lower bounds: "numvert 1000" needs at least 6000 more bytes. Setting one higher than
  // the shortest valid text would refuse good files.
  MIN_VERTEX_BYTES = 6,   // "0 0 0\n"
  MIN_CORNER_BYTES = 6,   // "0 0 0\n"
  // Counts the "refs" line alone, because read_surface_block accepts a surface without SURF or mat
  // lines.
  MIN_SURFACE_BYTES = 7,  // "refs 0\n"
  MIN_CHILD_BYTES = 16,   // "OBJECT a\nkids 0\n"
};

// Holds the state of one file being read. `tok` and `ntok` describe the latest tokenized line
// only, so whatever is needed from them must be copied before a nested read tokenizes its own
// lines.
struct Reader {
  TextInput in;
  const char *file_name;
  ModelRead result;
  char *tok[MAX_TOKENS];
  int ntok = 0;
  double last_fraction = 0;

  // Tokenizes the line; the count, or MAX_TOKENS + 1 for a line with more
  // words than the tokenizer keeps (every keyword that counts words then
  // refuses it).
  int tokenize(char *line) {
    int n;
    if (qb_get_tokens(line, &n, tok, MAX_TOKENS) < 0) n = MAX_TOKENS + 1;
    ntok = n;
    return n;
  }

  // Cheap enough to call for every line: it looks only at every fifth line and moves the bar when
  // more than a tenth of the file has passed since the last move. The size test also keeps the
  // division from dividing by zero.
  void progress() {
    if (in.line() % 5 || in.size() <= 0) return;
    double fraction = (double)in.position() / (double)in.size();
    if (fraction - last_fraction > 0.1) {
      set_progress_bar((int)(fraction * 100));
      last_fraction = fraction;
    }
  }

  QBObject *read_object(int depth);
  void read_material_line();
  void read_mat_block();
  Surface *read_surface_block(const std::vector<Vertex *> &vertices);
  void read_vertices(QBObject *object, long n);
  void read_surfaces(QBObject *object, long n);
  std::string read_counted_text(long n);
};

// The integer after a keyword, as the C library reads it ("numvert x" is 0);
// a number too large for a count is a fault.
long count_word(Reader &r, int index, const char *keyword) {
  // Stays 0 when the word is missing, so a bare "kids" means no children. The index is also held
  // below MAX_TOKENS, because `ntok` is one more than `tok` has room for when a line has too many
  // words.
  long n = 0;
  if (index < r.ntok && index < MAX_TOKENS && !parse_leading_int(r.tok[index], &n))
    r.in.fail(std::string("the number after '") + keyword + "' is out of range");
  return n;
}

// Does no bounds check, so callers must have compared the word count first.
float float_word(Reader &r, int index) { return lenient_float(r.tok[index]); }

std::string Reader::read_counted_text(long n) {
  // Checked before the reserve below, so that a wrong count in the file cannot ask for a huge
  // block of memory.
  in.check_count(n, 1, "data");
  std::string text;
  text.reserve((size_t)n);
  while ((long)text.size() < n) {
    int c = in.get();
    if (c < 0) {
      debugf("error reading data string - EOF\n");
      in.fail("the file ends inside a data text of " + std::to_string(n) + " characters");
    }
    // A CR or a CR LF pair becomes one newline and counts as one character, so a file that went
    // through a change of line ends still matches its count: "a", CR, LF, "b" satisfies a count of
    // 3 with four bytes.
    if (c == '\r') {
      c = '\n';
      if (in.peek() == '\n') in.get();
    }
    text.push_back((char)c);
  }
  debugf("STRING %ld, string \"%s\" \n", n, text.c_str());
  // Moves past the line break written after the text, so that the next line read is the next
  // keyword.
  in.skip_space();
  return text;
}

// Values are taken by position. The labels stand at words 2, 6, 10, 14, 18 and 20 and are passed
// over without being compared, which is why the exact word count is required.
void Reader::read_material_line() {
  if (ntok != 22) {
    std::printf("expected 21 params after \"MATERIAL\" - line %d\n", in.line());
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

// Reads up to ENDMAT, starting from default values, so a line that is left out or has the wrong
// number of words leaves its default in place. The end of the file before ENDMAT stops the whole
// load.
void Reader::read_mat_block() {
  FileMaterial m;
  m.kind = FileMaterial::BLOCK;
  // Copied now, as the loop below reuses `tok` for the lines of the block.
  m.name = tok[1];
  qb_material_template_init(&m.values);
  for (;;) {
    char *line = in.next_line();
    if (!line) in.fail("the file ends inside the MAT block '" + m.name + "'");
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
        std::printf("expected 3 params after \"%s\" - line %d\n", w, in.line());
        continue;
      }
      for (int i = 0; i < 3; i++) colour[i] = float_word(*this, 1 + i);
    } else if (!std::strcmp(w, "shi") || !std::strcmp(w, "trans")) {
      if (n != 2) {
        std::printf("expected 1 param after \"%s\" - line %d\n", w, in.line());
        continue;
      }
      (w[0] == 's' ? m.values.shininess : m.values.transparency) = float_word(*this, 1);
    } else if (!std::strcmp(w, "prop")) {
      // Properties of materials are read and not kept.
      if (n == 4) debugf("PROP %s, %s, %s\n", tok[1], tok[2], tok[3]);
    } else if (!std::strcmp(w, "data")) {
      if (n != 2) {
        std::printf("expected 'data <number>' at line %d\n", in.line());
        continue;
      }
      // With a count of 0 no text is expected, so the reading goes on with the next line and
      // `has_data` stays false, which tells commit to set no data.
      long count = count_word(*this, 1, "data");
      if (count > 0) {
        m.data = read_counted_text(count);
        m.has_data = true;
      }
    } else if (!std::strcmp(w, "ENDMAT")) {
      // The material gets its file number here, from its place in the list, so the order of the
      // finished blocks decides what a "mat" line refers to.
      result.materials.push_back(m);
      debugf("line %d new material (number %d in file)\n", in.line(),
             (int)result.materials.size() - 1);
      return;
    } else {
      std::printf("ignoring %s in MAT block\n", w);
    }
  }
}

void Reader::read_vertices(QBObject *object, long n) {
  in.check_count(n, MIN_VERTEX_BYTES, "numvert");
  // New vertices go after those already there, so a second "numvert" section continues the
  // numbering of the first.
  listitem *tail = list_end(object->geom.vertexlist);
  for (long i = 0; i < n; i++) {
    char *line = in.next_line();
    if (!line)
      in.fail("the file ends after " + std::to_string(i) + " of " + std::to_string(n) +
              " vertices");
    progress();
    float p[3];
    // Three numbers are required and anything after them on the line is ignored. The line is
    // parsed directly, without the tokenizer.
    if (parse_numbers(line, p, 3) < 3)
      in.fail("expected three numbers for vertex " + std::to_string(i));
    tail = qb_object_add_vertex_fast(object, new_vertex_set(p[0], p[1], p[2]), tail);
  }
}

// The "refs" line ends the block, so SURF and mat lines count for this surface only when they come
// before it. The holder frees the unfinished surface if a fault is thrown on the way.
Surface *Reader::read_surface_block(const std::vector<Vertex *> &vertices) {
  SurfaceHolder surface(new_surface());
  surface.get()->index = -1;  // file material number; -1 keeps palette material 1
  for (;;) {
    char *line = in.next_line();
    if (!line) in.fail("the file ends inside a surface block");
    progress();
    int n = tokenize(line);
    if (n == 0) continue;
    const char *w = tok[0];
    if (!std::strcmp(w, "SURF")) {
      long flags;
      if (n != 2) {
        std::printf("SURF should be followed by one flags argument\n");
      } else if (!parse_c_int(tok[1], &flags)) {
        std::printf("SURF flags '%s' are not a number at line %d\n", tok[1], in.line());
      } else {
        qb_surface_set_flags(surface.get(), (int)flags);
      }
    } else if (!std::strcmp(w, "mat")) {
      // Checked against the materials read so far, so a material must stand in the file before the
      // surfaces that use it. A number out of range is reported and leaves the index as it was.
      long m = count_word(*this, 1, "mat");
      if (m >= 0 && m < (long)result.materials.size())
        surface.get()->index = (int)m;
      else
        std::printf("line %d Surface material index (%ld) out of range [palette is 0->%d]\n",
                    in.line(), m, (int)result.materials.size() - 1);
    } else if (!std::strcmp(w, "refs")) {
      long count = count_word(*this, 1, "refs");
      // Two limits apply: the corners must fit in the rest of the file, and there may be at most
      // 65535 of them. A count of 70000 is refused even in a file long enough to hold it.
      in.check_count(count, MIN_CORNER_BYTES, "refs");
      if (count > 0xffff) in.fail("refs " + std::to_string(count) + " is more corners than a surface can have");
      read_corners(in, surface.get(), vertices, count, [this] { progress(); });
      return surface.release();
    } else if (!std::strcmp(w, "kids") || !std::strcmp(w, "OBJECT")) {
      // Either word here means that the corner list is missing. Skipping it would let this block
      // take in lines of the next object, so the load stops instead.
      in.fail(std::string("'") + w + "' before the surface had finished");
    } else {
      std::printf("ignoring unknown/unexpected token '%s' at line %d\n", w, in.line());
    }
  }
}

void Reader::read_surfaces(QBObject *object, long n) {
  in.check_count(n, MIN_SURFACE_BYTES, "numsurf");
  // Corner indices are resolved through this array, built once for the section from the vertices
  // read so far. Vertices that follow later in the file cannot be named by these surfaces.
  std::vector<Vertex *> vertices;
  vertices.reserve((size_t)object->geom.numvert);
  for (listitem *l = object->geom.vertexlist; l; l = l->next) vertices.push_back((Vertex *)l->data);
  listitem *tail = list_end(object->geom.surfacelist);
  for (long i = 0; i < n; i++) tail = object_add_surface_fast(object, read_surface_block(vertices), tail);
}

// "world", "group" and "light" make objects of those classes; every other
// word ("poly", "cube", "sphere" and unknown ones) a polygon object.
int object_type_of_word(const char *word) {
  // An OBJECT line without a class word arrives here as null.
  if (!word) return OBJECT_TYPE_POLY;
  if (!std::strcmp(word, "world")) return OBJECT_TYPE_WORLD;
  if (!std::strcmp(word, "group")) return OBJECT_TYPE_GROUP;
  if (!std::strcmp(word, "light")) return OBJECT_TYPE_LIGHT;
  return OBJECT_TYPE_POLY;
}

// Reads one object with everything below it and returns at its "kids" line. The caller owns the
// result; until then the holder does, and frees it if a fault is thrown. `depth` is 0 for the top
// object.
QBObject *Reader::read_object(int depth) {
  ObjectHolder object;
  for (;;) {
    char *line = in.next_line();
    if (!line) {
      if (object.get()) in.fail("the file ends before the 'kids' line of an object");
      in.fail("the file holds no object");
    }
    progress();
    int n = tokenize(line);
    if (n == 0) continue;
    const char *w = tok[0];
    QBObject *o = object.get();

    // Materials are dealt with before the test for a current object, because the palette stands
    // ahead of the first OBJECT line.
    if (!std::strcmp(w, "MATERIAL")) {
      read_material_line();
      continue;
    }
    if (!std::strcmp(w, "MAT")) {
      if (n != 2)
        std::printf("expected quoted name for MAT at line %d (got %d tokens)\n", in.line(), n);
      else
        read_mat_block();
      continue;
    }
    if (!std::strcmp(w, "LIGHT")) {
      std::printf("Light\n");
      continue;
    }
    if (!std::strcmp(w, "OBJECT")) {
      // A second OBJECT line before the kids line replaces the object begun.
      if (o) result.forget_textures(o);
      // Frees the object begun before, with what it had gathered, so its texture records must
      // already be gone by this point.
      object.reset(new_object(object_type_of_word(n > 1 ? tok[1] : nullptr)));
      if (!object.get()) in.fail("can't create object (memory problem?)");
      continue;
    }
    // These three announce lines that belong to them. Without an object to take those lines,
    // skipping just the keyword would leave them to be read as keywords, so this is a fault and
    // not merely a notice.
    bool structural = !std::strcmp(w, "numvert") || !std::strcmp(w, "numsurf") || !std::strcmp(w, "kids");
    if (!o) {
      if (structural) in.fail(std::string("'") + w + "' before any OBJECT line");
      std::printf("ignoring %s before any OBJECT line (line %d)\n", w, in.line());
      continue;
    }

    if (!std::strcmp(w, "data")) {
      if (n != 2) {
        std::printf("expected 'data <number>' at line %d\n", in.line());
        continue;
      }
      long count = count_word(*this, 1, "data");
      if (count > 0) qb_object_set_data(o, read_counted_text(count).c_str());
    } else if (!std::strcmp(w, "name")) {
      if (n != 2)
        std::printf("expected quoted name at line %d (got %d tokens)\n", in.line(), n);
      else
        object_set_name(o, tok[1]);
    } else if (!std::strcmp(w, "crease")) {
      if (n != 2)
        std::printf("crease: expected float at line %d (got %d tokens)\n", in.line(), n);
      else
        qb_object_set_crease_angle(o, float_word(*this, 1));
    } else if (!std::strcmp(w, "showname")) {
      if (n != 2)
        std::printf("showname: expected int at line %d (got %d tokens)\n", in.line(), n);
      else
        qb_entity_set_value_from_string(o, "showname", tok[1]);
    } else if (!std::strcmp(w, "subdiv")) {
      if (n != 2)
        std::printf("subdiv: expected int at line %d (got %d tokens)\n", in.line(), n);
      else
        o->set_subdivision_level((int)count_word(*this, 1, "subdiv"));
    } else if (!std::strcmp(w, "texture")) {
      if (n != 2)
        std::printf("expected quoted texture name at line %d\n", in.line());
      else
        result.textures.push_back({o, tok[1], true});
    } else if (!std::strcmp(w, "texrep") || !std::strcmp(w, "texoff")) {
      // The fourth letter tells the two apart: 'r' in "texrep", 'o' in "texoff".
      bool rep = w[3] == 'r';
      if (n != 3) {
        std::printf("expected '%s <float> <float>' at line %d\n", w, in.line());
        continue;
      }
      if (rep)
        object_set_texture_repeat(o, float_word(*this, 1), float_word(*this, 2));
      else
        object_set_texture_offset(o, float_word(*this, 1), float_word(*this, 2));
    } else if (!std::strcmp(w, "rot")) {
      // Ten words are the keyword and nine numbers; further words are ignored.
      if (n < 10) {
        std::printf("rot: expected nine numbers at line %d (got %d)\n", in.line(), n - 1);
        continue;
      }
      for (int i = 0; i < 9; i++) o->rotation[i] = float_word(*this, 1 + i);
    } else if (!std::strcmp(w, "loc")) {
      float *c[3] = {&o->loc.x, &o->loc.y, &o->loc.z};
      // Takes as many coordinates as the line has, up to three: "loc 5" sets x and leaves y and z
      // alone. The second bound keeps the index inside `tok` when the line had too many words.
      for (int i = 0; i < 3 && i + 1 < n && i + 1 < MAX_TOKENS; i++) *c[i] = float_word(*this, 1 + i);
    } else if (!std::strcmp(w, "url")) {
      if (n != 2)
        std::printf("expected one arg to url at line %d (got %d)\n", in.line(), n - 1);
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
      if (count > 0) read_surfaces(o, count);
    } else if (!std::strcmp(w, "kids")) {
      long count = count_word(*this, 1, "kids");
      if (count > 0) {
        // Tested before any child is read, since each level of objects is a level of recursion and
        // an unlimited depth could exhaust the stack. A "kids 0" line is accepted at the deepest
        // level.
        if (depth + 1 > QB_MAX_OBJECT_DEPTH)
          in.fail("objects are nested deeper than " + std::to_string(QB_MAX_OBJECT_DEPTH) + " levels");
        in.check_count(count, MIN_CHILD_BYTES, "kids");
      }
      listitem *tail = nullptr;
      for (long i = 0; i < count; i++) {
        QBObject *child = read_object(depth + 1);
        // A child is judged after its own children have been read and sorted out, so empty groups
        // vanish from the bottom up: a group holding only an empty group loses it and is then
        // discarded too. The top object is not tested.
        if (prefs_qb_import_discard_empty_groups && child->numchildren == 0 &&
            !std::strcmp(qb_entity_get_class_name(child), "group")) {
          debugf("discarding empty group '%s'\n", child->name ? child->name : "");
          result.forget_textures(child);
          object_free(child);
          continue;
        }
        // Passing `tail` on keeps the children in file order without searching for the end of the
        // list each time.
        tail = object_add_child_fast(o, child, tail);
      }
      return object.release();
    } else if (!std::strcmp(w, "cube")) {
      if (n != 4)
        std::printf("expected 'cube <float> <float> <float>' at line %d\n", in.line());
      else
        object_add_cube_view(o, float_word(*this, 1), float_word(*this, 2), float_word(*this, 3));
    } else if (!std::strcmp(w, "mat")) {
      // Applies to the surfaces the object has at this moment, overriding their own numbers;
      // surfaces read after this line are not touched.
      long m = count_word(*this, 1, "mat");
      if (m >= 0 && m < (long)result.materials.size())
        for (listitem *l = o->geom.surfacelist; l; l = l->next) ((Surface *)l->data)->index = (int)m;
      else
        std::printf("line %d object material index (%ld) out of range [palette is 0->%d]\n",
                    in.line(), m, (int)result.materials.size() - 1);
    } else {
      std::printf("ignoring %s\n", w);
    }
  }
}

}  // namespace

// Returns the finished tree, or null after a message when the file cannot be opened, is no model
// file or has a fault that stops the reading. The remembered model file name is changed in each of
// these cases.
QBObject *readfile_qb2(const char *file_name) {
  remember_model_file(file_name);
  Reader r;
  r.file_name = file_name;
  if (!r.in.open(file_name)) {
    message_dialog("Load Quib file:\n\ncan't open file %s for reading\n", file_name);
    return nullptr;
  }
  int version = read_header(r.in, file_name);
  if (version < 0) return nullptr;
  if (version > QB_FILE_VERSION_MAX)
    message_dialog(
        "Load Quib file:\n\nThis Quib file '%s' is from a newer version of Quib.\nIt will be loaded "
        "but some features may be unsupported.\n\nSee 'about' for details on how to get the latest "
        "version of Quib.",
        file_name);
  // The older format has its own reader, which is given the file name and not the input opened
  // here.
  if (version < 11) return readfile_qb_old2(file_name);

  display_message("Loading Quib file...");
  QBObject *top = nullptr;
  // By the time the error arrives here, the holders in read_object and read_surface_block have
  // freed what they held and the palette is untouched, so only the progress bar needs resetting.
  try {
    top = r.read_object(0);
  } catch (const ModelFileError &e) {
    set_progress_bar(0);
    report_model_file_error(file_name, e.line, e.what);
    return nullptr;
  }
  // Comes after the try block, so it runs only for a complete tree. The transforms follow, and the
  // normals are calculated last, from the geometry as the transforms leave it.
  r.result.commit(top, file_name);
  object_apply_file_transforms(top);
  display_message("calculating normals...");
  object_calc_normals_force(top);
  display_message("Done.");
  set_progress_bar(0);
  return top;
}

QBObject *qb_import_qb(const char *file_name) { return readfile_qb2(file_name); }
