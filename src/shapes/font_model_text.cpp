// Text from a font model: a model file with one object per character, each
// named with that character. The model is read on first use and kept, with
// the file name it came from, until the preference names another file; it
// never joins the world.
#include <cstdio>
#include <string>

#include "model/feedback.h"
#include "quib/hierarchy.h"
#include "quib/model_file.h"
#include "quib/pref_values.h"
#include "quib/selection.h"
#include "quib/text.h"
#include "quib/undo_steps.h"
#include "shapes/font_model_text.h"
#include "shapes/text_characters.h"

namespace {

// Advance of a space, in model units.
constexpr float kSpaceAdvance = 0.5f;

QBObject *font_top = nullptr;
std::string font_file;

const char *font_path(void) { return prefs_fontpath ? prefs_fontpath : ""; }

void drop_font(void) {
  if (font_top) object_delete(font_top);
  font_top = nullptr;
  font_file.clear();
}

// Reads the font model named by the preference; 1, or 0 with the cache
// left empty.
int read_font(void) {
  drop_font();
  const std::string path = font_path();
  font_top = qb_import_qb(path.c_str());
  if (!font_top) {
    std::printf("no font loaded\n");
    return 0;
  }
  font_file = path;
  model_message("font loaded");
  return 1;
}

QBObject *find_character(const char *name) {
  if (font_top->name && std::string(font_top->name) == name) return font_top;
  for (listitem *k = font_top->children; k; k = k->next)
    if (QBObject *found = find_named_object(name, (QBObject *)k->data)) return found;
  return nullptr;
}

// The font model's object for the character: named with its UTF-8, or, for
// the characters below 256, with the one byte older font models used.
QBObject *character_object(const TextCharacter &c) {
  if (QBObject *o = find_character(c.name.c_str())) return o;
  if (c.code < 256 && c.name.size() > 1) return find_character(std::string(1, (char)c.code).c_str());
  return nullptr;
}

// The extents of an object's bound; 0 for an object with nothing in it.
Point3 extents_of(QBObject *o) {
  Point3 size = {0, 0, 0};
  if (find_object_size(o, &size) == 0) size = {0, 0, 0};
  return size;
}

}  // namespace

int load_font_object(void) { return read_font(); }

void font_model_cache_clear(void) { drop_font(); }

QBObject *create_text(const char *text) {
  if (!font_top || font_file != font_path()) {
    std::printf("Loading font file '%s'\n", font_path());
    if (!read_font()) {
      std::printf("create_text: no font loaded\n");
      return nullptr;
    }
  }
  QBObject *object = qb_new_object();
  qb_object_set_name(object, text ? text : "");
  Point3 pen = {0, 0, 0};
  float line_height = 0;  // the tallest character placed so far
  for (const TextCharacter &c : text_characters(text)) {
    if (c.code == '\n') {
      pen.x = 0;
      pen.y -= line_height;
      continue;
    }
    if (c.code == ' ') {
      pen.x += kSpaceAdvance;
      continue;
    }
    QBObject *source = character_object(c);
    if (!source) {
      std::printf("no font char for %s\n", c.name.c_str());
      continue;
    }
    QBObject *copy = object_clone(source);
    if (!copy) continue;
    object_add_child(object, copy);
    Point3 offset = {pen.x - copy->loc.x, pen.y - copy->loc.y, pen.z - copy->loc.z};
    copy->translate(&offset);
    const Point3 size = extents_of(copy);
    pen.x += (float)prefs_font_char_offset + size.x;
    if (size.y > line_height) line_height = size.y;
  }
  if (!object->children) {
    std::printf("no chars created\n");
    object_delete(object);
    return nullptr;
  }
  return object;
}

QBObject *add_text(const char *text) {
  QBObject *object = create_text(text);
  if (!object) return nullptr;
  if (!add_undoable_world_add_object("add text", object)) {
    object_free(object);
    return nullptr;
  }
  model_feedback.redraw_all();
  return object;
}

void command_add_text(const char *text) { add_text(text); }
