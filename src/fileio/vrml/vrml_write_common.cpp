// Pieces both VRML writers use.
#include "fileio/vrml/vrml_write_common.h"

#include <algorithm>
#include <cstdio>

#include "quib/list.h"
#include "quib/material.h"
#include "quib/messages.h"
#include "quib/object.h"
#include "quib/palette.h"
#include "quib/pref_values.h"
#include "quib/texture.h"
#include "quib/vertex.h"

// Anything that is not a polygon lands in lines. A node's lists must all be written from the same
// one of these vectors in the same order, or indices would pair with the wrong corners.
VrmlSurfaceSplit vrml_split_surfaces(QBObject *object) {
  VrmlSurfaceSplit split;
  for (listitem *l = object->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    (s->type == SURFACE_POLYGON ? split.polygons : split.lines).push_back(s);
  }
  std::reverse(split.polygons.begin(), split.polygons.end());
  std::reverse(split.lines.begin(), split.lines.end());
  return split;
}

void vrml_announce(void) {
  std::printf("Generating VRML (%s, %s)\n", prefs_output_vrml_normals ? "with normals" : "no normals",
              prefs_output_vrml_textures ? "with texture support" : "no texture support");
}

void vrml_write_points(SafeOutput &out, QBObject *object) {
  // Overwrites the index held in each vertex, which vrml_write_coord_index then reads.
  vertexlist_set_index(object->geom.vertexlist);
  bool first = true;
  for (listitem *l = object->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    if (!first) out.text(",\n");
    first = false;
    out.g3(v->x, v->y, v->z);
  }
}

void vrml_write_coord_index(SafeOutput &out, const std::vector<Surface *> &surfaces, const char *between) {
  bool first = true;
  for (Surface *s : surfaces) {
    if (!first) out.text(between);
    first = false;
    for (listitem *c = s->svlist; c; c = c->next) {
      out.integer(((SVertex *)c->data)->vertex->index);
      out.text(", ");
    }
    // Repeating the first corner closes the loop: vertices 4, 7, 9 give "4, 7, 9, 4, -1". The
    // svlist test leaves a line without corners as a bare "-1".
    if (s->type == SURFACE_CLOSED_LINE && s->svlist) {
      out.integer(((SVertex *)s->svlist->data)->vertex->index);
      out.text(", ");
    }
    out.text("-1");
  }
  out.text("]");
}

void vrml_write_corner_numbers(SafeOutput &out, const std::vector<Surface *> &surfaces) {
  // Runs on across surfaces: a triangle and a quad give 0, 1, 2, -1 and 3, 4, 5, 6, -1. This fits
  // normals and texture points written one per corner from the same vector.
  long n = 0;
  bool first = true;
  for (Surface *s : surfaces) {
    if (!first) out.text(",\n");
    first = false;
    for (listitem *c = s->svlist; c; c = c->next) {
      out.integer(n++);
      out.text(", ");
    }
    out.text("-1");
  }
  out.text("]\n");
}

void vrml_write_normals(SafeOutput &out, const std::vector<Surface *> &surfaces) {
  bool first_surface = true;
  for (Surface *s : surfaces) {
    if (!first_surface) out.text(",\n");
    first_surface = false;
    bool smooth = s->flags & SURFACE_SMOOTH;
    for (listitem *c = s->svlist; c; c = c->next) {
      // A flat surface repeats its one normal at each corner, so the corner numbers fit smooth and
      // flat surfaces alike.
      const Point3 &n = smooth ? ((SVertex *)c->data)->normal : s->normal;
      out.g3(n.x, n.y, n.z);
      if (c->next) out.text(", ");
    }
  }
}

void vrml_write_texture_points(SafeOutput &out, const std::vector<Surface *> &surfaces, float su, float sv) {
  for (size_t i = 0; i < surfaces.size(); i++) {
    for (listitem *c = surfaces[i]->svlist; c; c = c->next) {
      SVertex *corner = (SVertex *)c->data;
      out.g(corner->u * su);
      out.ch(' ');
      out.g(corner->v * sv);
      if (c->next || i + 1 < surfaces.size()) out.ch(',');
      out.ch(c->next ? ' ' : '\n');
    }
  }
}

std::string vrml_texture_name(QBObject *object, const char *file_name) {
  if (!object->has_texture) return "";
  const char *file = texture_id_to_name(object->texture_index);
  if (!file) return "";
  const char *name = search_texture_save(file_name, file);
  // Falls back to the texture's own name when the search gives null.
  return name ? name : file;
}

std::string vrml_comment_text(const char *text) {
  std::string s = text ? text : "";
  // A VRML comment ends with its line, so a break inside the text would let the rest be read as
  // nodes.
  for (char &c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return s;
}

QBMaterial *vrml_material(int index) {
  // Lets callers pass a surface's col unchecked; each picks its own fallback for null, such as
  // index 0 or white.
  if (index < 0 || index >= qb_get_num_palette()) return nullptr;
  return qb_palette_get_material(index);
}

// The fixed 0 lets an exporter return this call directly as its own failure result.
int vrml_write_failed(const char *file_name, const SafeOutput &out, bool opening) {
  if (opening) std::printf("can't open file for writing\n");
  message_dialog(opening ? "VRML export: can't open file '%s' for writing: %s"
                         : "VRML export: can't write file '%s': %s",
                 file_name, out.error());
  return 0;
}
