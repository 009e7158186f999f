// MASSIVE agent geometry: every object a shape group of coloured polygons
// with its children as nested groups, each carrying its frame relative to
// its parent.
#include <cstdio>

#include "fileio/exports/scene_export.h"
#include "fileio/io/text_output.h"
#include "quib/exchange_files.h"
#include "quib/messages.h"
#include "quib/object.h"
#include "quib/palette.h"
#include "quib/vertex.h"

namespace {

// Writes the frame of `o` relative to its parent: the translation first, then the nine rotation
// values in storage order, three to a row. write_surface_entry puts corners into that same frame
// through local_point, so the two have to stay in step or the shapes land in the wrong place.
void write_transformation(SafeOutput &out, QBObject *o) {
  LocalFrame f = local_frame(o);
  const float *r = f.rotation;
  out.format("{ { %f,%f,%f }, { {%g,%g,%g},{%g,%g,%g},{%g,%g,%g} } }", f.translation.x, f.translation.y,
             f.translation.z, r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]);
}

// The entry ends without a comma or newline; write_group_body adds the separator because it knows
// whether another surface follows. Corners separate themselves the same way, and the last one
// closes the polygon list.
void write_surface_entry(SafeOutput &out, QBObject *o, Surface *s) {
  out.text("                        { { shape :\n");
  out.format("                            { { \"%s\\0\" },\n", index_to_string(s->col));
  out.text("                              polygon:  {{ \n");
  for (listitem *c = s->svlist; c; c = c->next) {
    Point3 p = local_point(o, ((SVertex *)c->data)->vertex);
    out.format("                                  {%f,%f,%f}", p.x, p.y, p.z);
    out.text(c->next ? ",\n" : " }}\n");
  }
  out.text("                            },\n                             {}\n                             },\n");
  // Zero translation and identity rotation: the corners are already in the object's frame, so a
  // surface adds no placement of its own.
  out.text("                          { { 0,0,0 }, { { 1.0,0.0,0.0 }, { 0.0,1.0,0.0 },\n"
           "                    { 0.0,0.0,1.0 } } } }");
}

// Declared ahead because a group body writes its children and each child writes a group body
// again.
void write_child_group(SafeOutput &out, QBObject *k);

// Opens three braces but closes two. The caller has to finish the outermost one: write_child_group
// after the object's frame, write_top_record after a number.
void write_group_body(SafeOutput &out, QBObject *o) {
  out.text("            {\n                {\n                    noshape : null,\n                    { \n");
  for (listitem *l = o->geom.surfacelist; l; l = l->next) {
    write_surface_entry(out, o, (Surface *)l->data);
    out.text(l->next ? ",\n" : "\n");
  }
  for (listitem *k = o->children; k; k = k->next) {
    write_child_group(out, (QBObject *)k->data);
    out.text(k->next ? ",\n" : "\n");
  }
  out.text("                    }\n                },\n");
}

void write_child_group(SafeOutput &out, QBObject *k) {
  write_group_body(out, k);
  out.text("                ");
  write_transformation(out, k);
  out.text("\n            }\n");
}

// Unlike a child, a top object gets its frame at the end of the whole record, after the group has
// been closed.
void write_top_record(SafeOutput &out, QBObject *o) {
  out.text("{\n    {\n    text: \n        {\n");
  for (int i = 0; i < 3; i++) out.text("            {\"\\0\" },\n");
  out.text("            { { 0.0, 0.0, 0.0}, { 0.0, 0.0, 0.0} }\n            },\n\n        {\n        },\n\n        {\n");
  write_group_body(out, o);
  out.text("                0.2\n            }\n        },\n\n");
  out.text("        {\n            {\n                { \"normal\\0\" },\n"
           "                { 0.0, 4.0, 0.0, 0.0, uniform: null },\n"
           "                { 1.0, 4.0, 0.0, 1.0, plateau: {40.0, 0.2, 80.0} },\n"
           "                80.0,\n                20.0\n            }\n        }\n    },\n");
  out.text("                ");
  write_transformation(out, o);
  out.text(",\n    {\n    }\n\n};\n");
}

}  // namespace

int write_massive(const char *file_name, QBObject *top) {
  SafeOutput out;
  if (!out.open(file_name)) {
    std::printf("can't open file for writing\n");
    message_dialog("File error: can't open file '%s' writing: %s\n", file_name, out.error());
    return 0;
  }
  // `top` itself is not written; each of its children becomes a separate record with its own
  // subtree.
  for (listitem *k = top->children; k; k = k->next) write_top_record(out, (QBObject *)k->data);
  // The results of the single writes are not looked at, so commit decides whether the export
  // succeeded.
  if (!out.commit()) {
    message_dialog("File error: can't write file '%s': %s\n", file_name, out.error());
    return 0;
  }
  std::printf("written Massive file %s\n", file_name);
  return 1;
}
