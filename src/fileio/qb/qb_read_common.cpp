// Shared parts of the model readers.
#include "fileio/qb/qb_read_common.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "fileio/qb/model_file_state.h"
#include "fileio/io/text_format.h"
#include "model/parallel.h"
#include "quib/hierarchy.h"
#include "quib/messages.h"
#include "quib/palette.h"
#include "quib/texture.h"

namespace {

// Caps the fault texts kept for the message boxes; the count itself goes on. With seven faults,
// five are listed and "..." follows.
enum { KEPT_FAULTS = 5 };

}  // namespace

void ReadReport::fault(const char *format, ...) {
  // Counted before the quiet test, so faults() is right for a quiet read too, though no text is
  // kept then.
  faults_++;
  if (quiet_) return;
  va_list args;
  va_start(args, format);
  std::string text = text_vformat(format, args);
  va_end(args);
  std::fputs(text.c_str(), stdout);
  // The trailing newlines go because the message boxes put a line break before each text.
  if (first_.size() < KEPT_FAULTS) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    first_.push_back(text);
  }
}

void ReadReport::note(const char *format, ...) {
  if (quiet_) return;
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
}

void ReadReport::dialog(const std::string &text) const {
  // The text may carry names from the file, so it is passed as an argument: a '%' in it must not
  // be taken as a format.
  if (!quiet_) message_dialog("%s", text.c_str());
}

void ReadReport::status(const std::string &text) const {
  if (!quiet_) display_message("%s", text.c_str());
}

void ReadReport::progress(int percent) const {
  if (!quiet_) set_progress_bar(percent);
}

void ReadReport::summarise(const char *file_name) const {
  if (quiet_ || faults_ == 0) return;
  std::string text = "Load Quib file:\n\n" + std::string(file_name) + " was loaded without the parts that could not be read (" +
                     std::to_string(faults_) + (faults_ == 1 ? " fault" : " faults") + "):\n";
  for (const std::string &f : first_) text += "\n" + f;
  if (faults_ > (int)first_.size()) text += "\n...";
  message_dialog("%s", text.c_str());
}

void ReadReport::refuse(const char *file_name, int line, const std::string &what) const {
  if (quiet_) return;
  std::string text = what;
  if (faults_) {
    text += "\n\nBefore that:";
    for (const std::string &f : first_) text += "\n" + f;
    if (faults_ > (int)first_.size()) text += "\n...";
  }
  report_model_file_error(file_name, line, text);
}

// Takes ownership of `next` and frees the object held so far, so `next` must not be that same
// object.
void ObjectHolder::reset(QBObject *next) {
  if (object) object_free(object);
  object = next;
}

// True for `top` itself as well as for anything under it, found by climbing the parent links.
static bool below(QBObject *object, QBObject *top) {
  for (QBObject *o = object; o; o = o->parent)
    if (o == top) return true;
  return false;
}

// Call this before the object is freed: the test climbs parent links, and a record left behind
// would hand commit() a dangling pointer.
void ModelRead::forget_textures(QBObject *object) {
  std::vector<FileTexture> kept;
  for (auto &t : textures)
    if (!below(t.object, object)) kept.push_back(std::move(t));
  textures.swap(kept);
}

// Turns the file material number into a palette index, then clears it. A number outside the list,
// such as -1, leaves the surface's material as it was. Running this twice would take the cleared 0
// for the file's first material.
static void commit_surface(Surface *s, const std::vector<int> &palette_index) {
  if (s->index >= 0 && s->index < (int)palette_index.size()) surface_set_col(s, palette_index[s->index]);
  s->index = 0;
}

static void commit_tree(QBObject *object, const std::vector<int> &palette_index, bool top,
                        const ListsAtHand &at_hand) {
  const std::vector<Surface *> *surfaces;
  const std::vector<Vertex *> *vertices;
  // When the lookup returns false its two pointers are not set, so the linked list is walked
  // instead.
  if (at_hand && at_hand(object, &surfaces, &vertices)) {
    parallel_for(surfaces->size(), 4096, [&](size_t b, size_t e) {
      for (size_t i = b; i < e; i++) commit_surface((*surfaces)[i], palette_index);
    });
  } else {
    for (listitem *l = object->geom.surfacelist; l; l = l->next) commit_surface((Surface *)l->data, palette_index);
  }
  if (!top && object_is_light(object)) register_light(object);
  for (listitem *k = object->children; k; k = k->next)
    commit_tree((QBObject *)k->data, palette_index, false, at_hand);
}

// Each material adds exactly one entry, in file order, so a file number can index the list
// directly: with entries {4, 9}, a surface whose index is 1 gets palette material 9. The list must
// be complete before the tree is walked.
void ModelRead::commit(QBObject *top, const char *model_file, const ListsAtHand &at_hand) {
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
    palette_index.push_back(index);
  }
  commit_tree(top, palette_index, true, at_hand);
  for (const FileTexture &t : textures) {
    if (t.search)
      search_and_set_texture(t.object, model_file, t.name.c_str());
    else
      object_set_init_texture(t.object, t.name.c_str(), t.name.c_str());
  }
}

// With an empty list no number is in range, so the surfaces only have their index cleared; lights
// below the top are still registered.
void ModelRead::drop(QBObject *top) { commit_tree(top, {}, true, nullptr); }

// The version is hexadecimal and follows "QUIB" directly: "QUIBc" gives 12. Characters after the
// digits are ignored.
int read_header(TextInput &in, const char *file_name, const ReadReport &report) {
  std::string word = in.word();
  if (word.size() > 255) word.resize(255);
  unsigned version = 0;
  bool valid = word.size() > 4 && word.compare(0, 4, "QUIB") == 0;
  if (valid) {
    const char *digits = word.c_str() + 4;
    auto r = std::from_chars(digits, word.c_str() + word.size(), version, 16);
    // Needs at least one digit; the upper limit keeps the result a positive int, distinct from the
    // -1 for failure.
    valid = r.ptr != digits && r.ec == std::errc() && version <= 0xffff;
  }
  if (!valid) {
    report.dialog("Load Quib file:\nThe file '" + std::string(file_name) + "' is not a valid Quib file.");
    return -1;
  }
  return (int)version;
}

// "7 0.5 0.25" gives 3 with index 7, while "7x 0 0" gives 0 because the whole first word must be a
// number. On 0 `uv` is not written and `index` may be, so check the result before using either.
int parse_corner(const char *p, const char *end, long *index, float uv[2]) {
  while (p < end && (*p == ' ' || *p == '\t')) p++;
  const char *w = p;
  while (p < end && *p && *p != ' ' && *p != '\t') p++;
  // std::from_chars accepts a minus sign but no leading plus, so a plus is stepped over here.
  const char *q = w < p && *w == '+' ? w + 1 : w;
  auto r = std::from_chars(q, p, *index);
  if (w == p || r.ec != std::errc() || r.ptr != p) return 0;
  uv[0] = uv[1] = 0;
  return 1 + parse_numbers(p, end, uv, 2);
}
