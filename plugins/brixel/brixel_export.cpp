/*
 * Writes the scene by walking the object tree, giving each object's triangles as type 3 lines and
 * its line surfaces as type 2 lines before going on to its children. ldr_export obtains the stream
 * through qb_save_file and passes it to brixel_write, which puts the header before the tree and a
 * closing "0" after it. Vertex positions are written as stored, with only the change of units and
 * axes.
 */
#include "brixel_export.h"

#include <string>
#include <vector>

#include "brixel_colours.h"
#include "quib.h"
#include "xdx_format.h"

namespace {

std::string base_name(const char *path) {
  std::string p = path;
  size_t slash = p.find_last_of("/\\");
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

class Writer {
 public:
  // Matches each palette material once, so a surface needs only a lookup. The palette must not
  // change while the Writer is in use.
  explicit Writer(FILE *out) : f(out) {
    int count = qb_get_num_palette();
    for (int i = 0; i < count; i++) {
      QBMaterial *m = qb_palette_get_material(i);
      codes.push_back(m ? ldr_code_for_colour(m->diffuse, m->transparency) : 0);
    }
  }

  void object(QBObject *o) {
    if (o->geom.numvert > 0) {
      listitem *triangles = qb_object_get_triangle_surfaces(o);
      for (listitem *l = triangles; l; l = l->next) {
        Surface *s = (Surface *)l->data;
        std::fprintf(f, "3 %d", code(s->col));
        for (listitem *c = s->svlist; c; c = c->next) point(((SVertex *)c->data)->vertex);
        std::fputc('\n', f);
      }
      // The triangle list was obtained for this call and is released here, after its last use.
      qb_surfacelist_free(&triangles);
      for (listitem *l = o->geom.surfacelist; l; l = l->next) {
        Surface *s = (Surface *)l->data;
        if (s->type != SURFACE_LINE && s->type != SURFACE_CLOSED_LINE) continue;
        // An open line of n points gives n - 1 segments: a, b, c becomes a-b and b-c.
        for (listitem *c = s->svlist; c && c->next; c = c->next) segment(s, (SVertex *)c->data, (SVertex *)c->next->data);
        // Closing adds c-a. With two points it would only repeat the single segment backwards.
        if (s->type == SURFACE_CLOSED_LINE && s->numvert > 2)
          segment(s, (SVertex *)list_last_item(s->svlist), (SVertex *)s->svlist->data);
      }
    }
    for (listitem *k = o->children; k; k = k->next) object((QBObject *)k->data);
  }

 private:
  FILE *f;
  std::vector<int> codes;

  // Indices outside the palette are written as code 0.
  int code(int material) const { return material >= 0 && material < (int)codes.size() ? codes[material] : 0; }

  void number(float value) {
    char text[XDX_NUMBER_MAX];
    xdx_format_float_to(text, value, 1, 6);
    std::fprintf(f, " %s", text);
  }
  // Undoes the reader's to_model: (1, 2, 3) is written as 25 -50 -75, and 0.04 and -0.04 bring it
  // back.
  void point(const Point3 *p) {
    number(25 * p->x);
    number(-25 * p->y);
    number(-25 * p->z);
  }
  void segment(Surface *s, SVertex *a, SVertex *b) {
    std::fprintf(f, "2 %d", code(s->col));
    point(a->vertex);
    point(b->vertex);
    std::fputc('\n', f);
  }
};

}  // namespace

int brixel_write(FILE *out, QBObject *top, const char *file_name, const char *version) {
  std::string name = base_name(file_name);
  size_t dot = name.rfind('.');
  // "house.ldr" gives "house" and then "house.ldr"; without a dot, substr takes the whole name
  // both times.
  std::fprintf(out, "0 %s\n0 %s\n0 Author: Quib\n0 Unofficial Model\n\n", name.substr(0, dot).c_str(), name.c_str());
  std::fprintf(out, "0 // Created by %s\n0 // Brixel.p Version 1.11\n\n\n", version ? version : "");
  if (top) Writer(out).object(top);
  std::fputs("0\n", out);
  // Flushing first brings out errors in bytes still buffered, so that they count in the result.
  return std::fflush(out) == 0 && !std::ferror(out);
}

int ldr_export(const char *file_name, QBObject *top) {
  if (!file_name || !*file_name) return 0;
  const int saved = qb_save_file(file_name, "Can't open file '%s' for writing", "Can't write file '%s'", [&](FILE *out) {
    display_message("Exporting Brixel File ...");
    std::string version = tcl_command("quib get_version_string");
    return brixel_write(out, top, file_name, version.c_str()) != 0;
  });
  if (saved) display_message("Done.");
  return saved;
}
