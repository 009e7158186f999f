// Writer of the current model format (versions 11 and 12).
#include <algorithm>
#include <cstring>
#include <vector>

#include "fileio/qb/model_file_state.h"
#include "fileio/io/text_output.h"
#include "quib/hierarchy.h"
#include "quib/material.h"
#include "quib/messages.h"
#include "quib/model_file.h"
#include "quib/object.h"
#include "quib/palette.h"
#include "quib/pref_values.h"
#include "quib/texture.h"
#include "quib/vector.h"
#include "quib/vertex.h"

namespace {

// Walks the tree depth first and appends one entry per surface, so repeated indices pile up; both
// callers sort the result and drop the duplicates afterwards.
void collect_used_materials(QBObject *object, std::vector<int> &used) {
  for (listitem *l = object->geom.surfacelist; l; l = l->next) used.push_back(((Surface *)l->data)->col);
  for (listitem *k = object->children; k; k = k->next) collect_used_materials((QBObject *)k->data, used);
}

// Surfaces with col 5, 2, 5 and 0 give {0, 2, 5}. The ascending order is relied on: write_palette
// takes the last entry as the largest index.
std::vector<int> used_materials(QBObject *top) {
  std::vector<int> used;
  collect_used_materials(top, used);
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  return used;
}

// The members depend on each other in order: `version12` and `used` are set first, write_palette
// turns `used` into `file_number`, and write_surfaces looks its material numbers up there.
struct Writer {
  SafeOutput out;
  std::vector<int> used;          // palette indices, ascending
  std::vector<int> file_number;   // palette index -> file material number
  bool version12 = false;

  bool write_palette();
  void write_object(QBObject *object);
  void write_surfaces(QBObject *object);
};

// Leaves the line open, so that the version 11 palette can put four colours on one line while
// version 12 ends the line after each.
void write_colour(SafeOutput &out, const char *key, const float *c) {
  out.text(key);
  for (int i = 0; i < 3; i++) {
    out.ch(' ');
    out.g(c[i]);
  }
}

bool Writer::write_palette() {
  // The table reaches up to the largest used index, and a material's number is its position in
  // `used`. For {0, 2, 5} it has six entries, with 0->0, 2->1 and 5->2; the unused slots stay 0.
  file_number.assign(used.empty() ? 0 : (size_t)used.back() + 1, 0);
  for (size_t i = 0; i < used.size(); i++) file_number[(size_t)used[i]] = (int)i;
  for (int index : used) {
    // An index past the end of the palette is treated like one without a material. In the version
    // 11 format it still gets a line with default values, because dropping the line would shift
    // the number of every material after it.
    QBMaterial *m = index < qb_get_num_palette() ? qb_palette_get_material(index) : nullptr;
    material_template_t t;
    if (m) {
      qb_material_get_template(m, &t);
    } else if (version12) {
      return false;
    } else {
      qb_material_template_init(&t);  // an index that outlived its palette entry
    }
    const char *name = m ? qb_material_get_name(m) : "";
    if (version12) {
      out.text("MAT ");
      out.quoted(name);
      out.endl();
      write_colour(out, "rgb", t.rgb);
      out.endl();
      write_colour(out, "amb", t.ambient);
      out.endl();
      write_colour(out, "emis", t.emissive);
      out.endl();
      write_colour(out, "spec", t.specular);
      out.endl();
      out.text("shi ");
      out.g(t.shininess);
      out.endl();
      out.text("trans ");
      out.g(t.transparency);
      out.endl();
      // `m` cannot be null here, since the version 12 path has already returned for a missing
      // material.
      const char *data = qb_material_get_data(m);
      if (data && *data) {
        out.text("data ");
        // The length goes ahead of the text because the text may itself hold line breaks or
        // keywords; the reader takes that many characters without looking for a line end.
        out.integer((long)std::strlen(data));
        out.endl();
        out.text(data);
        out.endl();
      }
      out.text("ENDMAT\n");
    } else {
      // The reader accepts this line only with exactly 22 words: MATERIAL, the name, four colours
      // of a key and three numbers, and two keys with one number each. A value added here needs
      // the same change in read_material_line.
      out.text("MATERIAL ");
      out.quoted(name);
      write_colour(out, " rgb", t.rgb);
      write_colour(out, "  amb", t.ambient);
      write_colour(out, "  emis", t.emissive);
      write_colour(out, "  spec", t.specular);
      out.text("  shi ");
      out.g(t.shininess);
      out.text("  trans ");
      out.g(t.transparency);
      out.endl();
    }
  }
  return out.ok();
}

// The texture's name as the model file should store it (relative to the
// remembered model file's folder where it can be), escaped like every text.
void write_texture_line(SafeOutput &out, QBObject *o) {
  if (!o->has_texture) return;
  const char *file = texture_id_to_name(o->texture_index);
  if (!file) return;
  const char *name = search_texture_save(qb_model_file_name(), file);
  debugf("OUTNAME %s\n", name ? name : "");
  out.text("texture ");
  out.quoted(name ? name : file);
  out.endl();
}

// The counterpart of object_type_of_word in the reader. A joint comes back as a group, and any
// type without a case of its own as a polygon object.
const char *type_word(QBObject *object) {
  switch (object->type) {
    case OBJECT_TYPE_WORLD: return "world";
    case OBJECT_TYPE_GROUP: return "group";
    case OBJECT_TYPE_LIGHT: return "light";
    case OBJECT_TYPE_JOINT: return "group";  // a joint is a group of the tree
    default: return "poly";
  }
}

void Writer::write_surfaces(QBObject *object) {
  std::vector<Vertex *> vertices;
  vertices.reserve((size_t)object->geom.numvert);
  for (listitem *l = object->geom.vertexlist; l; l = l->next) vertices.push_back((Vertex *)l->data);
  // Corners are written as positions in the vertex list, so the vertices are numbered here, just
  // before use; `vertices` holds the same list in the same order to check those numbers against.
  vertexlist_set_index(object->geom.vertexlist);
  auto number_of = [&](Vertex *v) -> int {
    // The stored index alone proves nothing, as a vertex of another object may carry a number that
    // fits. The vertex must name this object as its owner and also be the one found in that slot.
    if (!v || v->owner != object || v->index < 0 || (size_t)v->index >= vertices.size() ||
        vertices[(size_t)v->index] != v)
      return -1;
    return v->index;
  };
  out.text("numsurf ");
  out.integer(object->geom.numsurface);
  out.endl();
  for (listitem *l = object->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    // A corner whose vertex is not in this object's list cannot be written;
    // the count says how many corners follow, so it leaves them out.
    int good = 0;
    // The "refs" count stands before the corner lines, so the corners are gone through twice. Both
    // passes ask number_of, which keeps the count equal to the number of lines that follow.
    for (listitem *c = s->svlist; c; c = c->next) {
      SVertex *corner = (SVertex *)c->data;
      if (number_of(corner->vertex) >= 0)
        good++;
      else
        std::printf("save_qb_object: bad surface vertex index of vertex %p in object %p, Surface %p (numvert %d)\n",
                    (void *)corner->vertex, (void *)object, (void *)s, object->geom.numvert);
    }
    out.text("SURF ");
    out.hex((unsigned)qb_surface_get_flags(s));
    out.text("\nmat ");
    // Converts the palette index into the file's numbering: with used materials {0, 2, 5}, a
    // surface of col 5 is written as "mat 2".
    out.integer(s->col < file_number.size() ? file_number[s->col] : 0);
    out.text("\nrefs ");
    out.integer(good);
    out.endl();
    for (listitem *c = s->svlist; c; c = c->next) {
      SVertex *corner = (SVertex *)c->data;
      int n = number_of(corner->vertex);
      if (n < 0) continue;
      out.integer(n);
      out.ch(' ');
      out.g(corner->u);
      out.ch(' ');
      out.g(corner->v);
      out.endl();
    }
  }
}

// The order of the lines matters to the reader: vertices must precede the surfaces that refer to
// them, and "kids" must come last because it ends the object's own lines.
void Writer::write_object(QBObject *o) {
  out.text("OBJECT ");
  out.text(type_word(o));
  out.endl();
  if (o->name && *o->name) {
    out.text("name ");
    out.quoted(o->name);
    out.endl();
  }
  float rot[9];
  Point3 loc;
  object_global_to_local(o, rot, &loc);
  // A zero location, like an identity rotation below, is left out, and the reader's new object
  // then keeps the values it was created with.
  if (loc.x != 0 || loc.y != 0 || loc.z != 0) {
    out.text("loc ");
    out.g3(loc.x, loc.y, loc.z);
    out.endl();
  }
  if (!matrix_is_identity(rot)) {
    out.text("rot");
    for (int i = 0; i < 9; i++) {
      out.text(i && i % 3 == 0 ? "  " : " ");
      out.g(rot[i]);
    }
    out.endl();
  }
  if (o->url && *o->url) {
    out.text("url ");
    out.quoted(o->url);  // escaped, so quotes and backslashes read back
    out.endl();
  }
  if (o->data && *o->data) {
    out.text("data ");
    out.integer((long)std::strlen(o->data));
    out.endl();
    out.text(o->data);
    out.endl();
  }
  write_texture_line(out, o);
  if (o->texture_repeat[0] != 1 || o->texture_repeat[1] != 1) {
    out.text("texrep ");
    out.g(o->texture_repeat[0]);
    out.ch(' ');
    out.g(o->texture_repeat[1]);
    out.endl();
  }
  if (o->texture_offset[0] != 0 || o->texture_offset[1] != 0) {
    debugf("TEXTURE OFFSET save %f %f\n", o->texture_offset[0], o->texture_offset[1]);
    out.text("texoff ");
    out.g(o->texture_offset[0]);
    out.ch(' ');
    out.g(o->texture_offset[1]);
    out.endl();
  }
  if (o->type == OBJECT_TYPE_POLY) {
    out.text("crease ");
    out.f6(o->crease_angle);
    out.endl();
  }
  if (o->showname) {
    out.text("showname ");
    out.integer(o->showname);
    out.endl();
  }
  if (o->type == OBJECT_TYPE_POLY && o->subdivision_level > 0) {
    out.text("subdiv ");
    out.integer(o->subdivision_level);
    out.endl();
  }
  if (prefs_qb_file_output_hier_status) {
    // The file marks the exception, so "hidden" is written when the visible flag is clear, while
    // the other two words are written when their state is set.
    if (!(o->flags & OBJECT_VISIBLE)) out.text("hidden\n");
    if (o->flags & OBJECT_LOCKED) out.text("locked\n");
    if (o->folded) out.text("folded\n");
  }
  if (o->geom.numvert > 0) {
    out.text("numvert ");
    out.integer(o->geom.numvert);
    out.endl();
    for (listitem *l = o->geom.vertexlist; l; l = l->next) {
      Point3 p;
      // Vertices are converted to the object's own coordinates, to match the "loc" and "rot" lines
      // above; the object's geometry itself is not changed.
      object_point_global_to_local(o, (Vertex *)l->data, &p);
      out.g3(p.x, p.y, p.z);
      out.endl();
    }
  }
  if (o->geom.numsurface > 0) write_surfaces(o);
  // Written for childless objects too, since the reader goes on reading lines into the object
  // until it meets "kids". The count must match the children written below.
  out.text("kids ");
  out.integer(o->numchildren);
  out.endl();
  for (listitem *k = o->children; k; k = k->next) write_object((QBObject *)k->data);
}

}  // namespace

// Returns 1 on success and 0 after telling the user what failed. Until commit succeeds the save
// does not count as done, and each earlier return leaves without calling it.
int write_qb_object(const char *file_name, QBObject *top) {
  Writer w;
  if (!top || !w.out.open(file_name)) {
    message_dialog("can't open file '%s' for writing: %s", file_name, top ? w.out.error() : "nothing to write");
    return 0;
  }
  w.version12 = prefs_export_quib_version_c != 0;
  // The letter after QUIB is the version as a hexadecimal digit: b is 11 and c is 12.
  w.out.text(w.version12 ? "QUIBc\n" : "QUIBb\n");
  if (!w.out.ok()) {
    message_dialog("An error occurred when first writing the .qb file \"%s\": %s", file_name, w.out.error());
    return 0;
  }
  w.used = used_materials(top);
  if (!w.write_palette()) {
    message_dialog("An error occurred when writing the palette to the .qb file \"%s\": %s", file_name, w.out.error());
    return 0;
  }
  w.write_object(top);
  // write_object reports nothing itself, so a write error anywhere in the object tree comes to
  // light here.
  if (!w.out.commit()) {
    message_dialog("An error occurred when writing the .qb file \"%s\": %s%s", file_name, w.out.error(),
                   w.out.replaces_file() ? "\nThe earlier file of that name is unchanged." : "");
    return 0;
  }
  display_message("written file %s", file_name);
  return 1;
}

int write_qb(const char *file_name) {
  // Must come before the writing, because write_texture_line makes texture names relative to the
  // remembered model file.
  remember_model_file(file_name);
  return write_qb_object(file_name, qb_get_world());
}

// Puts a backslash before each quote and backslash, so a"b becomes "a\"b"; a null text is written
// as an empty pair of quotes.
int output_string(FILE *file, const char *text) {
  std::fputc('"', file);
  for (const char *p = text ? text : ""; *p; p++) {
    if (*p == '\\' || *p == '"') std::fputc('\\', file);
    std::fputc(*p, file);
  }
  std::fputc('"', file);
  return 1;
}

// Merges the object's materials into a list that may already hold some, and replaces it with a
// sorted one free of duplicates. The items carry the palette index itself in their data pointer,
// so there is nothing behind the pointer to read or free.
void qb_collect_materials(QBObject *object, listitem **list) {
  std::vector<int> used;
  for (listitem *l = *list; l; l = l->next) used.push_back((int)(long)l->data);
  collect_used_materials(object, used);
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  list_free(list);
  listitem *tail = nullptr;
  for (int index : used) tail = list_add_item_fast(list, tail, (void *)(long)index);
}
