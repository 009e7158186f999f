// DIVE object files and DIV-VIZ2 material and geometry pairs: the object
// tree with each object's materials, polygons and lines, in the object's
// own frame (DIVE) or as stored (DVS).
#include <cstdio>
#include <string>

#include "fileio/exports/scene_export.h"
#include "fileio/exports/written_files.h"
#include "fileio/io/text_output.h"
#include "quib/app.h"
#include "quib/exchange_files.h"
#include "quib/hierarchy.h"
#include "quib/messages.h"
#include "quib/object.h"
#include "quib/palette.h"
#include "quib/texture.h"
#include "quib/vertex.h"

namespace {

// Writes the object tree in two formats. write_dive fills one file: the lights first, then each
// object's block nested in its parent's, where the materials come first and the polygons and lines
// refer to them by position. write_dvs fills a material file with the whole palette and a geometry
// file whose groups name those materials by palette index; it flattens the tree and keeps the
// stored coordinates. All output goes through SafeOutput, and success is reported only after the
// closing commit or renames have succeeded.
bool is_line(const Surface *s) { return s->type == SURFACE_LINE || s->type == SURFACE_CLOSED_LINE; }

void write_dive_material(SafeOutput &out, int index) {
  material_template_t m = exported_material(index);
  // The brace opened here is closed by whichever branch below ends the line. Shininess is divided
  // by 128, so 64 becomes a spec_power of 0.5.
  out.format("    material { ambient %g %g %g  diffuse %g %g %g  emission %g %g %g  specular %g %g %g  spec_power %g ",
             m.ambient[0], m.ambient[1], m.ambient[2], m.rgb[0], m.rgb[1], m.rgb[2], m.emissive[0], m.emissive[1],
             m.emissive[2], m.specular[0], m.specular[1], m.specular[2], m.shininess / 128);
  // A transparency of 1e-7 or less counts as opaque and is left out.
  if (m.transparency > 1e-7)
    out.format("transparency %f }\n", m.transparency);
  else
    out.text("}\n");
}

// What the surface writers need to know about the object as a whole, gathered once by
// write_dive_block: rx and ry scale the texture coordinates, ox and oy shift them.
struct DiveObject {
  QBObject *o;
  bool textured, smooth;
  float rx, ry, ox, oy;
};

void write_dive_polygons(SafeOutput &out, const DiveObject &d, int material, int k, const std::string &format) {
  // The N_M_POLY header states the number of polygons ahead of the first one, so this pass counts
  // them before the second pass writes them.
  int n = 0, corners = 0;
  for (listitem *l = d.o->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    if (s->col != material) continue;
    corners += s->numvert;
    if (s->type == SURFACE_POLYGON) n++;
  }
  int written = 0;
  for (listitem *l = d.o->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    if (s->col != material || s->type != SURFACE_POLYGON) continue;
    // The view block opens with the first polygon, so a material that has only lines gets no empty
    // block here.
    if (written == 0)
      out.format("    view \n        {\n        material_index %d\n\n        N_M_POLY %d %d %s\n", k, n, corners,
                 format.c_str());
    out.format("\n        N_POLY %d\n", s->numvert);
    for (listitem *c = s->svlist; c; c = c->next) {
      SVertex *sv = (SVertex *)c->data;
      Point3 p = local_point(d.o, sv->vertex);
      out.format("        v %g %g %g", p.x, p.y, p.z);
      if (d.smooth) out.format("  n %g %g %g", sv->normal.x, sv->normal.y, sv->normal.z);
      // Repeat first, then offset: u 0.5 with repeat 2 and offset 0.25 is written as 1.25.
      if (d.textured) out.format("  t %g %g", sv->u * d.rx + d.ox, sv->v * d.ry + d.oy);
      out.ch('\n');
    }
    // The block closes after the n-th polygon. This works because both passes pick polygons by the
    // same test; a change to one must be made in the other.
    if (++written == n) out.text("        }\n");
  }
}

void write_dive_lines(SafeOutput &out, const DiveObject &d, int material, int k) {
  for (listitem *l = d.o->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    if (s->col != material || !is_line(s)) continue;
    bool closed = s->type == SURFACE_CLOSED_LINE;
    // Each line gets a view block of its own. A closed line counts its first corner twice: with 3
    // corners it announces 4, and the repeated corner follows after the loop.
    out.format("    view \n        {\n        material_index %d\n\n\n        N_LINE %d\n", k, s->numvert + closed);
    for (listitem *c = s->svlist; c; c = c->next) {
      SVertex *sv = (SVertex *)c->data;
      Point3 p = local_point(d.o, sv->vertex);
      out.format("        v %g %g %g", p.x, p.y, p.z);
      if (d.textured) out.format("  t %g %g\n", sv->u * d.rx, sv->v * d.ry);
      out.ch('\n');
    }
    if (closed && s->svlist) {
      SVertex *sv = (SVertex *)s->svlist->data;
      Point3 p = local_point(d.o, sv->vertex);
      out.format("        v %g %g %g", p.x, p.y, p.z);
      if (d.textured) out.format("  t %g %g", sv->u * d.rx, sv->v * d.ry);
      out.ch('\n');
    }
    out.text("    }\n");
  }
}

// The block of an object, after `prefix` ("subs " inside a parent). A light
// writes nothing of its own: its children stand in its place, each with
// the prefix the light would have had.
void write_dive_block(SafeOutput &out, QBObject *o, const char *prefix) {
  if (object_is_light(o)) {
    for (listitem *k = o->children; k; k = k->next) write_dive_block(out, (QBObject *)k->data, prefix);
    return;
  }
  out.text(prefix);
  LocalFrame f = local_frame(o);
  DiveObject d{o, qb_object_has_texture(o) != 0, object_has_smooth_surface(o), o->texture_repeat[0],
               o->texture_repeat[1], o->texture_offset[0], o->texture_offset[1]};
  const float *r = f.rotation;
  out.format("object\n{\n    name \"%s\"\n    translation v %g %g %g\n", o->name ? o->name : "", f.translation.x,
             f.translation.y, f.translation.z);
  out.format("    rotation v %g %g %g  v %g %g %g  v %g %g %g\n", r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7],
             r[8]);
  if (o->data && *o->data) out.format("\n%s\n", o->data);
  if (o->url && *o->url) out.format("\ngateway \"%s\" v 0 0 0\n", o->url);
  out.text("    nobackface on\n");
  if (d.textured) out.format("    texture \"%s\"\n", texture_id_to_name(o->texture_index));
  out.text(d.smooth ? "    gouraud on\n" : "    gouraud off\n");
  // The format must name just what write_dive_polygons adds to each corner under the same two
  // flags: with both set it is (0+T_PER_VERTEX+N_PER_VERTEX), with neither (0).
  std::string format = "(0";
  if (d.textured) format += "+T_PER_VERTEX";
  if (d.smooth) format += "+N_PER_VERTEX";
  format += ")";
  std::vector<int> materials = materials_in_order(o);
  for (int m : materials) write_dive_material(out, m);
  // The index passed on is the position in this object's own list, not the palette index: an
  // object using palette entries 7 and 12 refers to them as 0 and 1. The materials above must
  // therefore be written in the same order.
  for (size_t k = 0; k < materials.size(); k++) {
    write_dive_polygons(out, d, materials[k], (int)k, format);
    write_dive_lines(out, d, materials[k], (int)k);
  }
  // The children go before the closing brace, which places them inside this object's block.
  for (listitem *k = o->children; k; k = k->next) write_dive_block(out, (QBObject *)k->data, "subs ");
  out.text("}\n");
}

void write_dvs_groups(SafeOutput &out, QBObject *o, const char *file_name) {
  // One group per material, so an object with two materials gives two groups of the same name.
  // Groups of the children follow their parent's and are not nested in them.
  for (int m : materials_in_order(o)) {
    out.text("GEOGROUP\n\t(\n");
    if (o->name && *o->name) out.format("\tNAME=%s\n", o->name);
    // This has to match the NAME that write_dvs gives the palette entry: m = 3 refers to QUIBMAT3.
    out.format("\tF_MATERIAL=\"%s:QUIBMAT%d\";\n", file_name, m);
    out.text("\tVERTEX=NORMALS , 2D_TEXTURE ;\n\t)\n\t{\n");
    for (listitem *l = o->geom.surfacelist; l; l = l->next) {
      Surface *s = (Surface *)l->data;
      if (s->col != m) continue;
      out.text(s->type == SURFACE_POLYGON ? "POLYGON\n\t{\n" : "LINE\n\t{\n");
      auto corner = [&out](const SVertex *sv) {
        const Vertex *v = sv->vertex;
        out.format("\t\t{ %g, %g, %g,  %g, %g, %g,  %g, %g }\n", v->x, v->y, v->z, sv->normal.x, sv->normal.y,
                   sv->normal.z, sv->u, sv->v);
      };
      for (listitem *c = s->svlist; c; c = c->next) corner((SVertex *)c->data);
      // A closed line is written as a LINE too, so its first corner is repeated to close it.
      if (s->type == SURFACE_CLOSED_LINE && s->svlist) corner((SVertex *)s->svlist->data);
      out.text("\t}\n");
    }
    out.text("\t}\n");
  }
  for (listitem *k = o->children; k; k = k->next) write_dvs_groups(out, (QBObject *)k->data, file_name);
}

}  // namespace

int write_dive(const char *file_name, QBObject *top) {
  SafeOutput out;
  if (!out.open(file_name)) {
    std::printf("can't open file for writing\n");
    message_dialog("File error: can't open file '%s' writing: %s\n", file_name, out.error());
    return 0;
  }
  out.format("/* Dive file generated by %s*/\n#include \"dive.vh\"\n\n", qb_get_version_string());
  out.text("\n");
  // Lights come from the global list rather than from the tree, where write_dive_block passes over
  // them.
  for (listitem *l = qb_get_lights_list(); l; l = l->next) {
    QBObject *light = (QBObject *)l->data;
    out.format("object\n{\ntranslation v %g %g %g\nlight\n  {\n  PLIGHT\n  color 1 1 1\n  }\n}\n\n", light->loc.x,
               light->loc.y, light->loc.z);
  }
  // The top object itself is not written, only what hangs below it.
  for (listitem *k = top->children; k; k = k->next) write_dive_block(out, (QBObject *)k->data, "");
  if (!out.commit()) {
    message_dialog("File error: can't write file '%s': %s\n", file_name, out.error());
    return 0;
  }
  std::printf("written file %s\n", file_name);
  return 1;
}

int write_dvs(const char *file_name, QBObject *top) {
  std::string material_name = std::string(file_name) + ".vmf", geometry_name = std::string(file_name) + ".vgf";
  SafeOutput materials, geometry;
  if (!materials.open(material_name.c_str())) {
    message_dialog("File error: can't open file '%s' writing palette: %s\n", material_name.c_str(), materials.error());
    return 0;
  }
  if (!geometry.open(geometry_name.c_str())) {
    message_dialog("File error: can't open file '%s' writing: %s\n", geometry_name.c_str(), geometry.error());
    return 0;
  }
  materials.text("DIV-VIZ2\n\nHEADER\n(\n\tFILETYPE=MATERIAL\n)\n\n{\n}\n\n");
  // The whole palette is written, used or not, so the names run from QUIBMAT0 upwards without gaps
  // and agree with the indices in the groups.
  for (int i = 0, n = qb_get_num_palette(); i < n; i++) {
    material_template_t m = exported_material(i);
    float opacity = 1 - m.transparency;
    materials.format("\tMATERIAL (NAME=\"QUIBMAT%d\")\n\t{\n", i);
    materials.format("\t\tAMBIENT { %g, %g, %g }\n", m.ambient[0], m.ambient[1], m.ambient[2]);
    materials.format("\t\tDIFFUSE { %g, %g, %g }\n", m.rgb[0], m.rgb[1], m.rgb[2]);
    materials.format("\t\tSPECULAR { %g, %g, %g, %g}\n", m.specular[0], m.specular[1], m.specular[2], m.shininess);
    materials.format("\t\tEMISSIVE { %g, %g, %g }\n", m.emissive[0], m.emissive[1], m.emissive[2]);
    materials.format("\t\tOPACITY { %g, %g, %g }\n\t}\n", opacity, opacity, opacity);
  }
  materials.text("\n");
  geometry.text("DIV-VIZ2\nHEADER\n(\tFILETYPE=GEOMETRY;\n\tUNIT=m;\n)\n{\n}\nOBJECT\n(\n)\n{\n");
  for (listitem *k = top->children; k; k = k->next) write_dvs_groups(geometry, (QBObject *)k->data, file_name);
  geometry.text("}\n");
  // Neither file replaces an earlier one unless both were written whole.
  bool written = materials.finish();
  // The call stands left of the && so that the geometry file is finished even when the material
  // file has failed.
  written = geometry.finish() && written;
  if (!written || !materials.rename_over() || !geometry.rename_over()) {
    // The material file's error is shown first; the geometry file's only when the other is empty.
    const char *why = *materials.error() ? materials.error() : geometry.error();
    message_dialog("File error: can't write files '%s' and '%s': %s\n", material_name.c_str(), geometry_name.c_str(),
                   why);
    return 0;
  }
  std::printf("written material file %s\n", material_name.c_str());
  std::printf("written geometry file %s\n", geometry_name.c_str());
  note_written_files({material_name, geometry_name});
  return 1;
}
