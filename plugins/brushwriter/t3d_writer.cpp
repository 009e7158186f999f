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

}  // namespace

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

void t3d_write_object(std::string &out, QBObject *object) {
  const char *name = object->name ? object->name : "";
  std::printf("outputing %s\n", name);
  if (object->geom.numvert > 0) {
    listitem *triangles = qb_object_get_triangle_surfaces(object);
    if (triangles) {
      out += "Begin Brush Name=";
      out += name;
      out += "\nBegin PolyList\n";
      for (listitem *l = triangles; l; l = l->next) t3d_write_polygon(out, (Surface *)l->data);
      out += "End PolyList\nEnd Brush\n";
    }
    qb_surfacelist_free(&triangles);
  }
  for (listitem *l = object->children; l; l = l->next) t3d_write_object(out, (QBObject *)l->data);
}

int t3d_write_file(const char *file_name, QBObject *top) {
  qb_save_t *save = qb_save_open(file_name);
  if (!save) {
    message_dialog("T3D EXporter: can't open file '%s' for writing\n%s", file_name, qb_save_error());
    return 0;
  }
  std::string text;
  t3d_write_object(text, top);
  if (std::fwrite(text.data(), 1, text.size(), qb_save_stream(save)) != text.size()) {
    qb_save_cancel(save);
    message_dialog("T3D EXporter: can't write file '%s'", file_name);
    return 0;
  }
  if (!qb_save_commit(save)) {
    message_dialog("T3D EXporter: can't write file '%s'\n%s", file_name, qb_save_error());
    return 0;
  }
  return 1;
}
