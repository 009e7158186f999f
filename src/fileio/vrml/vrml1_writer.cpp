// The "VRML1" and "INVENTOR" exporters: the object tree as VRML 1.0 or
// Inventor 2.1 ascii (the two differ only in the heading). Each object
// becomes a Separator with its own coordinates and indexed face and line
// sets; all materials in use go into one Material node bound per face. The
// file is written beside its target and renamed over it only when every
// write succeeded.
#include <cstdio>
#include <string>
#include <vector>

#include "fileio/exports/export_text.h"
#include "fileio/io/text_output.h"
#include "fileio/vrml/vrml_write_common.h"
#include "quib/hierarchy.h"
#include "quib/list.h"
#include "quib/material.h"
#include "quib/object.h"
#include "quib/palette.h"
#include "quib/pref_values.h"
#include "quib/vertex.h"
#include "quib/vrml.h"

namespace {

// Writes object nodes through a stream it only borrows. VRML 1.0 properties stay in force for the
// shapes that follow them, so coordinates, normals and texture points go out before the set that
// indexes them. The material indices are those palette_text gave out, so it must have run before
// any object that writes them.
struct Vrml1Writer {
  SafeOutput &out;
  const char *file_name;
  bool flexsim;

  // Whether at least half of the object's surfaces have material 0 (the
  // ordering mode writes those objects first, without material indices).
  static bool mostly_material_zero(QBObject *o) {
    // An object without surfaces counts as not mostly zero, which also avoids a division by zero.
    // Two of four surfaces with col 0 give 0.5 and true; one of three gives 0.33 and false.
    if (!o->geom.numsurface) return false;
    int zero = 0;
    for (listitem *l = o->geom.surfacelist; l; l = l->next) zero += ((Surface *)l->data)->col == 0;
    return (float)zero / (float)o->geom.numsurface >= 0.5f;
  }

  // Leaves the node's brace open: the caller adds the other index lists and closes it. The vertex
  // numbers come from the last vrml_write_points, so that must have run for the same object.
  void face_set(const std::vector<Surface *> &surfaces, bool polygons) {
    out.text(polygons ? "IndexedFaceSet {\n " : "IndexedLineSet {\n ");
    out.text("\n    coordIndex [ ");
    vrml_write_coord_index(out, surfaces, ",\n");
  }

  void material_indices(QBObject *o, const std::vector<Surface *> &surfaces) {
    // These objects go out before the Material node does, so an index would have nothing to refer
    // to.
    if (flexsim && mostly_material_zero(o)) return;
    out.text("\n    materialIndex [ ");
    bool first = true;
    for (Surface *s : surfaces) {
      if (!first) out.text(", ");
      first = false;
      QBMaterial *m = vrml_material(s->col);
      // A surface whose col lies outside the palette falls back to index 0, so the list keeps one
      // entry per surface.
      out.integer(m ? qb_material_get_index(m) : 0);
    }
    out.text("]\n");
  }

  // With recurse true the children are nested inside this object's Separator and anchor. Flexsim
  // mode passes false because collect has already put the objects it wants into flat lists.
  void object(QBObject *o, bool recurse) {
    if (o->name && *o->name) {
      out.text("\n# Object ");
      out.text(vrml_comment_text(o->name));
      out.ch('\n');
    }
    bool anchor = o->url && *o->url;
    if (anchor) {
      out.text("WWWAnchor { name ");
      out.quoted(o->url);
      out.text(" description \"\"  map NONE\n");
    }
    VrmlSurfaceSplit split = vrml_split_surfaces(o);
    if (!split.polygons.empty()) {
      int twosided = 0;
      for (listitem *l = o->geom.surfacelist; l; l = l->next)
        if (((Surface *)l->data)->type == SURFACE_POLYGON && ((Surface *)l->data)->flags & SURFACE_TWOSIDED)
          twosided++;
      out.text("ShapeHints {\n");
      // Line surfaces count in numsurface but not in twosided. With 5 surfaces, 3 two-sided
      // polygons give 6 >= 5 and the unknown shape type, while 2 give 4 and SOLID.
      out.text(2 * twosided >= o->geom.numsurface ? "shapeType UNKNOWN_SHAPE_TYPE\n" : "shapeType SOLID\n");
      out.text("creaseAngle ");
      out.text(format_fixed(o->crease_angle * 3.1415927 / 180, 2));
      out.text("\n}\n");
    }
    out.text("Separator {\n");
    if (o->geom.numsurface) {
      if (o->geom.numvert) {
        out.text("Coordinate3 { \npoint [\n");
        vrml_write_points(out, o);
        out.text("]\n}\n");
      }
      std::string texture = prefs_output_vrml_textures ? vrml_texture_name(o, file_name) : "";
      bool zero = mostly_material_zero(o);
      if (!texture.empty() && !(flexsim && zero)) {
        out.text("Texture2 { filename ");
        out.quoted(texture.c_str());
        out.text(" }\n\n");
      } else if (texture.empty() && flexsim && !zero) {
        out.text("Texture2 { filename \"\" }\n\n");
      }
      if (!split.polygons.empty()) {
        bool uv = prefs_output_vrml_textures && !texture.empty();
        if (uv) {
          out.text("\nTextureCoordinate2 {");
          out.text("\n    point [ \n");
          // The texture repeat is folded into the coordinates here: u 0.5 with a repeat of 4 is
          // written as 2.
          vrml_write_texture_points(out, split.polygons, o->texture_repeat[0], o->texture_repeat[1]);
          out.text("\n]\n}\n");
        }
        if (prefs_output_vrml_normals) {
          out.text("\nNormalBinding { value PER_VERTEX_INDEXED }\n");
          out.text("\nNormal {");
          out.text("\n    vector [ \n");
          vrml_write_normals(out, split.polygons);
          out.text("\n]\n}\n");
        }
        face_set(split.polygons, true);
        if (prefs_output_vrml_normals) {
          out.text("\n    normalIndex [ ");
          vrml_write_corner_numbers(out, split.polygons);
        }
        if (uv) {
          out.text("\n    textureCoordIndex [ ");
          vrml_write_corner_numbers(out, split.polygons);
        }
        material_indices(o, split.polygons);
        out.text("}\n");
      }
      if (!split.lines.empty()) {
        face_set(split.lines, false);
        material_indices(o, split.lines);
        out.text("}\n");
      }
    }
    if (recurse)
      for (listitem *k = o->children; k; k = k->next) object((QBObject *)k->data, true);
    out.text("}\n");
    if (anchor) out.text("}\n");
  }

  // The top object and its descendants with vertices, parents first.
  static void collect(QBObject *o, std::vector<QBObject *> *first, std::vector<QBObject *> *second) {
    // An object without vertices is left out, but its children are still visited.
    if (o->geom.numvert) (mostly_material_zero(o) ? first : second)->push_back(o);
    for (listitem *k = o->children; k; k = k->next) collect((QBObject *)k->data, first, second);
  }
};

// The Material and MaterialBinding nodes of the materials the tree uses.
std::string palette_text(QBObject *top) {
  // Has to come first, as the lists below take only materials whose active flag is set.
  qb_palette_set_active_flags(top);
  int count = qb_get_num_palette();
  std::vector<QBMaterial *> palette;
  for (int i = 0; i < count; i++) palette.push_back(qb_palette_get_material(i));
  std::string text = "Material {\n";
  char buf[128];
  auto list = [&](const char *key, auto value) {
    text += key;
    for (int i = 0; i < count; i++) {
      QBMaterial *m = palette[(size_t)i];
      // Each list skips the same entries, so position n means the same material in all six.
      if (!m || !m->active) continue;
      value(m);
      if (i != count - 1) text += ",";
    }
    text += "]\n";
  };
  auto colour = [&](const float *c) {
    char a[32], b[32], d[32];
    format_g(a, c[0]), format_g(b, c[1]), format_g(d, c[2]);
    std::snprintf(buf, sizeof buf, "%s %s %s", a, b, d);
    text += buf;
  };
  auto number = [&](float v) {
    char a[32];
    format_g(a, v);
    text += a;
  };
  int position = 0;
  list("diffuseColor [", [&](QBMaterial *m) {
    // Numbers the materials while the first list is written. With palette slots 0 and 2 active and
    // 1 not, slot 2 gets index 1: its place in the node, not in the palette. material_indices
    // reads it back later.
    qb_material_set_index(m, position++);
    colour(m->diffuse);
  });
  list("ambientColor [", [&](QBMaterial *m) { colour(m->ambient); });
  list("specularColor [", [&](QBMaterial *m) { colour(m->specular); });
  list("emissiveColor [", [&](QBMaterial *m) { colour(m->emissive); });
  list("shininess [", [&](QBMaterial *m) { number(m->shininess / 128); });
  list("transparency [", [&](QBMaterial *m) { number(m->transparency); });
  text += "}\nMaterialBinding {value PER_FACE_INDEXED }\n";
  return text;
}

// Returns 1 once the file is committed and 0 when opening or committing failed. Results of the
// writes in between are not looked at here; commit() decides.
int write_vrml1_or_inventor(const char *file_name, QBObject *top, int inventor) {
  SafeOutput out;
  if (!out.open(file_name)) return vrml_write_failed(file_name, out, true);
  vrml_announce();
  out.text(inventor ? "#Inventor V2.1 ascii\n\n" : "#VRML V1.0 ascii\n\n");
  out.text("Separator {\n");
  out.text("ShapeHints {\nvertexOrdering  COUNTERCLOCKWISE\n}\n\n");
  out.text("\n");
  for (listitem *l = qb_get_lights_list(); l; l = l->next) {
    QBObject *light = (QBObject *)l->data;
    out.text("PointLight\n{\non TRUE\n");
    out.text("intensity 1\n");
    out.text("color 1 1 1\n");
    out.text("location ");
    out.g3(light->loc.x, light->loc.y, light->loc.z);
    out.text("\n}\n\n");
  }
  Vrml1Writer w{out, file_name, prefs_vrml1_flexsim_mode != 0};
  if (!w.flexsim) {
    // The palette comes before the objects: it puts the Material node in force for all of them and
    // sets the indices they write.
    out.text(palette_text(top));
    for (listitem *k = top->children; k; k = k->next) w.object((QBObject *)k->data, true);
  } else {
    std::printf("Flexsim mode - outputing all obejcts with material %d first\n", 0);
    std::vector<QBObject *> first, second;
    Vrml1Writer::collect(top, &first, &second);
    for (QBObject *o : first) w.object(o, false);
    // Placed between the passes so that the second one has both the Material node and current
    // indices; the first writes no indices.
    out.text(palette_text(top));
    for (QBObject *o : second) w.object(o, false);
  }
  out.text("}\n");
  if (!out.commit()) return vrml_write_failed(file_name, out, false);
  std::printf("written file %s\n", file_name);
  return 1;
}

}  // namespace

int write_vrml1(const char *file_name, QBObject *top) { return write_vrml1_or_inventor(file_name, top, 0); }

int write_inventor(const char *file_name, QBObject *top) { return write_vrml1_or_inventor(file_name, top, 1); }

// Through palette_text this also sets the active flags and renumbers the materials. Returns 0 on a
// short write, when part of the text may already be in the file; the file is left open.
int output_vrml_palette(FILE *file, QBObject *top) {
  std::string text = palette_text(top);
  return std::fwrite(text.data(), 1, text.size(), file) == text.size() ? 1 : 0;
}
