/*
 * Turns an object tree into brush text. The save helper runs a lambda that walks the tree parent
 * first, appending a block per triangle to a string buffer that is passed to the stream in pieces.
 * A failed write is remembered beside the buffer and becomes the result once the walk and a last
 * flush are done.
 */
#include "t3d_writer.h"

#include <cstdio>

#include "fixed_format.h"
#include "quib.h"

namespace {

void line(std::string &out, const char *keyword, float x, float y, float z) {
  out += keyword;
  out += ' ';
  append_fixed6(out, x, true);
  out += ',';
  append_fixed6(out, y, true);
  out += ',';
  append_fixed6(out, z, true);
  out += '\n';
}

// Text collected and written out a piece at a time.
struct Sink {
  FILE *file;
  std::string text;
  // Goes false at a short write and is not set back, so later flushes, which still run, cannot
  // hide the failure.
  bool ok = true;
  void flush(size_t above = 0) {
    // With 1 << 20, 1048576 bytes stay pending and 1048577 go out whole; the default 0 sends
    // whatever is there.
    if (text.size() <= above) return;
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) ok = false;
    text.clear();
  }
};

void write_object(Sink &sink, QBObject *object) {
  const char *name = object->name ? object->name : "";
  std::printf("outputing %s\n", name);
  if (object->geom.numvert > 0) {
    listitem *triangles = qb_object_get_triangle_surfaces(object);
    if (triangles) {
      sink.text += "Begin Brush Name=";
      sink.text += name;
      sink.text += "\nBegin PolyList\n";
      for (listitem *l = triangles; l; l = l->next) {
        t3d_write_polygon(sink.text, (Surface *)l->data);
        sink.flush(1 << 20);
      }
      sink.text += "End PolyList\nEnd Brush\n";
    }
    qb_surfacelist_free(&triangles);
  }
  for (listitem *l = object->children; l; l = l->next) write_object(sink, (QBObject *)l->data);
}

}  // namespace

// The corner list must not be empty, since its first vertex is read as the origin.
void t3d_write_polygon(std::string &out, Surface *t) {
  out += "Begin Polygon Flags=32768 Link=0\n";
  const Vertex *first = ((SVertex *)t->svlist->data)->vertex;
  line(out, "Origin", first->x, first->y, first->z);
  line(out, "Normal", t->normal.x, t->normal.y, t->normal.z);
  line(out, "TextureU", -1, 0, 0);
  line(out, "TextureV", 0, 0, -1);
  for (listitem *c = t->svlist; c; c = c->next) {
    const Vertex *v = ((SVertex *)c->data)->vertex;
    line(out, "Vertex", v->x, v->y, v->z);
  }
  out += "End Polygon\n";
}

bool t3d_write_object(FILE *out, QBObject *object) {
  Sink sink{out, {}};
  write_object(sink, object);
  // The walk can leave up to a megabyte pending, so ok is final only after this.
  sink.flush();
  return sink.ok;
}

int t3d_write_file(const char *file_name, QBObject *top) {
  return qb_save_file(file_name, "T3D EXporter: can't open file '%s' for writing", "T3D EXporter: can't write file '%s'",
                      [top](FILE *out) { return t3d_write_object(out, top); });
}
