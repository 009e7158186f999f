// Shared parts of the model readers.
#include "fileio/qb_read_common.h"

#include <charconv>
#include <cstring>

#include "quib/hierarchy.h"
#include "quib/messages.h"
#include "quib/palette.h"
#include "quib/texture.h"

// Takes ownership of `next` after freeing the object held before, so `next` must not be that same
// object.
void ObjectHolder::reset(QBObject *next) {
  if (object) object_free(object);
  object = next;
}

// Must run before the object is freed, since the records hold bare pointers that commit would
// otherwise follow. It matches this one object and not its children; the remaining records keep
// their order.
void ModelRead::forget_textures(QBObject *object) {
  std::vector<FileTexture> kept;
  for (auto &t : textures)
    if (t.object != object) kept.push_back(std::move(t));
  textures.swap(kept);
}

// Replaces the file material number in each surface's `index` by the palette material and then
// clears `index`. A surface still at -1 fails the range test and keeps the colour it was created
// with.
static void commit_tree(QBObject *object, const std::vector<int> &palette_index, bool top) {
  for (listitem *l = object->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    if (s->index >= 0 && s->index < (int)palette_index.size()) surface_set_col(s, palette_index[s->index]);
    s->index = 0;
  }
  if (!top && object_is_light(object)) register_light(object);
  for (listitem *k = object->children; k; k = k->next) commit_tree((QBObject *)k->data, palette_index, false);
}

// The steps build on each other: the palette entries must exist before commit_tree can hand out
// their indices. Call it once per file that was read whole, as each call enters the materials
// again.
void ModelRead::commit(QBObject *top, const char *model_file) {
  std::vector<int> palette_index;
  palette_index.reserve(materials.size());
  for (const FileMaterial &m : materials) {
    int index = 1;
    switch (m.kind) {
      case FileMaterial::LINE:
        index = qb_palette_get_new_material_index(&m.values);
        qb_palette_set_material_name(index, m.name.c_str());
        break;
      case FileMaterial::BLOCK:
        index = qb_palette_get_new_material_index2(&m.values, m.name.c_str());
        if (m.has_data) qb_material_set_data(qb_palette_get_material(index), m.data.c_str());
        break;
      case FileMaterial::COLOUR:
        index = rgb_to_index(m.colour);
        break;
      case FileMaterial::TEMPLATE:
        index = qb_palette_get_new_material_index(&m.values);
        break;
    }
    debugf("new material (number %d in file, global id is %d)\n", (int)palette_index.size(), index);
    // Pushed in file order, so the position in `palette_index` is the file material number; if the
    // third material gets palette index 9, surfaces with number 2 end up with 9.
    palette_index.push_back(index);
  }
  commit_tree(top, palette_index, true);
  for (const FileTexture &t : textures) {
    if (t.search)
      search_and_set_texture(t.object, model_file, t.name.c_str());
    else
      object_set_init_texture(t.object, t.name.c_str(), t.name.c_str());
  }
}

int read_header(TextInput &in, const char *file_name) {
  std::string word = in.word();
  if (word.size() > 255) word.resize(255);
  unsigned version = 0;
  bool valid = word.size() > 4 && word.compare(0, 4, "QUIB") == 0;
  if (valid) {
    const char *digits = word.c_str() + 4;
    auto r = std::from_chars(digits, word.c_str() + word.size(), version, 16);
    // At least one hexadecimal digit is needed, so a bare "QUIB" is refused, while characters
    // after the digits are let pass. "QUIBb" gives version 11.
    valid = r.ptr != digits && r.ec == std::errc() && version <= 0xffff;
  }
  if (!valid) {
    message_dialog("Load Quib file:\nThe file '%s' is not a valid Quib file.", file_name);
    return -1;
  }
  return (int)version;
}

float lenient_float(const char *word) {
  const char *p = word;
  // from_chars does not accept a leading plus sign, which atof does.
  if (*p == '+') p++;
  float value = 0;
  auto r = std::from_chars(p, p + std::strlen(p), value);
  return r.ec == std::errc() ? value : 0.0f;
}

static const char *skip_blanks(const char *p) {
  while (*p == ' ' || *p == '\t') p++;
  return p;
}

static const char *word_end(const char *p) {
  while (*p && *p != ' ' && *p != '\t') p++;
  return p;
}

// A word counts only if it is a number to its last character: "1 2x 3" returns 1. Entries of `out`
// beyond the returned count may have been overwritten, so callers should go by the count.
int parse_numbers(const char *line, float *out, int max) {
  int n = 0;
  const char *p = skip_blanks(line);
  while (n < max && *p) {
    const char *end = word_end(p);
    const char *q = *p == '+' ? p + 1 : p;
    auto r = std::from_chars(q, end, out[n]);
    if (r.ec != std::errc() || r.ptr != end || q == end) break;
    n++;
    p = skip_blanks(end);
  }
  return n;
}

void read_corners(TextInput &in, Surface *surface, const std::vector<Vertex *> &vertices,
                  long count, const std::function<void()> &progress) {
  // Corners are added after any the surface already has. The surface stays the caller's, who must
  // free it if a fault ends the reading halfway.
  listitem *tail = list_end(surface->svlist);
  for (long i = 0; i < count; i++) {
    char *line = in.next_line();
    if (!line)
      in.fail("the file ends after " + std::to_string(i) + " of " + std::to_string(count) +
              " corners of a surface");
    progress();
    const char *p = skip_blanks(line);
    const char *end = word_end(p);
    long index = 0;
    int got = 0;
    auto r = std::from_chars(*p == '+' ? p + 1 : p, end, index);
    float uv[2] = {0, 0};
    // The index counts as the first number and the rest of the line supplies the others: "3 0.5
    // 0.25" gives 3, whereas "3 0.5" gives 2 and is refused below.
    if (p != end && r.ec == std::errc() && r.ptr == end) got = 1 + parse_numbers(end, uv, 2);
    if (got < 3)
      in.fail("expected <index> <tx> <ty> for corner " + std::to_string(i) + ", but got " +
              std::to_string(got) + " numbers");
    if (index < 0 || index >= (long)vertices.size())
      in.fail("surface's vertex index out of range (" + std::to_string(index) + "; the object has " +
              std::to_string(vertices.size()) + " vertices)");
    SVertex *corner = new_svertex(vertices[(size_t)index], uv[0], uv[1]);
    tail = list_add_item_fast(&surface->svlist, tail, corner);
    surface->numvert++;
  }
  surface->flags |= SURFACE_NORMAL_DIRTY;
}
