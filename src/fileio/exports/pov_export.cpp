// POV-Ray scenes: the 3D view's camera, a declared texture per palette
// material, the lights, and every object as triangles: a mesh2 with an
// image map for a textured object, unions of (smooth) triangles per
// material otherwise.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "fileio/exports/scene_export.h"
#include "fileio/io/text_output.h"
#include "quib/camera.h"
#include "quib/exchange_files.h"
#include "quib/hierarchy.h"
#include "quib/messages.h"
#include "quib/object.h"
#include "quib/palette.h"
#include "quib/pref_values.h"
#include "quib/subdivision.h"
#include "quib/texture.h"
#include "quib/vertex.h"
#include "quib/view.h"

namespace {

// Joined with a palette index to name a texture, as in quib_col_3. The declarations in write_POV
// and the references in write_object both build the name from it, so they have to agree.
const char *const kColourPrefix = "quib_col_";

// The initial values serve when there is no 3D view: ten units up the z axis, looking back along
// it, unscaled and unrotated. `walk` selects how write_POV turns the rest into a camera.
struct PovCamera {
  Point3 location{0, 0, 10}, offset{0, 0, 0}, direction{0, 0, -1}, origin{0, 0, 0}, rotation{0, 0, 0};
  float scale = 1, fov = 0;
  bool walk = false;
};

PovCamera pov_camera() {
  PovCamera c;
  QBCamera *camera = qb_views_get_default_camera();
  if (!camera) {
    std::printf("no camera found (probably no 3d view available) - camera location is default\n");
    // The field of view is the one value taken from the preferences here; the other fields keep
    // their defaults.
    c.fov = (float)prefs_fov;
    return c;
  }
  c.location = camera->location;
  c.offset = camera->offset;
  c.direction = camera->direction;
  c.scale = camera->scale;
  c.origin = camera->origin;
  c.rotation = camera->rotation;
  c.fov = camera->fov;
  c.walk = camera->is_walk_vehicle() != 0;
  return c;
}

// write_POV calls this outside the scene's union for a walking camera and inside it otherwise, so
// that the lights turn and scale together with the model.
void write_lights(SafeOutput &out) {
  for (listitem *l = qb_get_lights_list(); l; l = l->next) {
    QBObject *light = (QBObject *)l->data;
    out.format("light_source {<%g, %g, %g> color rgb < 1 1 1 >\n", light->loc.x, light->loc.y, light->loc.z);
    // Comes before the closing brace, so the object's own text becomes part of the light_source
    // statement.
    if (prefs_pov_use_object_data && light->data && *light->data) out.format("%s\n", light->data);
    out.text("}\n");
  }
}

// The image type word for a texture file name: from the suffix of its
// base name, "bmp" none, "jpg" "jpeg", "tif" "tiff", others as they are,
// in lower case; none for a name without a suffix.
std::string image_type(const std::string &file_name) {
  // Both kinds of slash end a directory, so paths from either family of systems work.
  size_t base = file_name.find_last_of("/\\");
  base = base == std::string::npos ? 0 : base + 1;
  size_t dot = file_name.find_last_of('.');
  // A dot in a directory name is no suffix: in "maps.v2/wood" the last dot lies before the base
  // name, which gives "". For "maps/wood.JPG" the suffix is "JPG" and the answer "jpeg".
  if (dot == std::string::npos || dot < base) return "";
  std::string suffix = file_name.substr(dot + 1);
  if (suffix == "bmp") return "";
  if (!strcasecmp(suffix.c_str(), "jpg")) return "jpeg";
  if (!strcasecmp(suffix.c_str(), "tif")) return "tiff";
  // The cast is needed because tolower is undefined for negative char values, which bytes above
  // 127 can be.
  for (char &ch : suffix) ch = (char)std::tolower((unsigned char)ch);
  return suffix;
}

// Walks the corner list from its head and gives null when it has k corners or fewer. The writers
// below dereference the result unchecked, which relies on is_triangle having filtered the surfaces
// first.
const SVertex *corner(const Surface *t, int k) {
  listitem *l = t->svlist;
  for (int i = 0; i < k && l; i++) l = l->next;
  return l ? (const SVertex *)l->data : nullptr;
}

// Tests the stored count and the list itself, so that corners 0 to 2 can be dereferenced
// afterwards even if the two should disagree.
bool is_triangle(const Surface *t) { return t->numvert == 3 && corner(t, 2); }

// The normal of a flat triangle: its own when known, else from its corners.
Point3 flat_normal(const Surface *t) {
  // A zero vector stands for a normal that is not known.
  if (t->normal.x != 0 || t->normal.y != 0 || t->normal.z != 0) return t->normal;
  const Vertex *a = corner(t, 0)->vertex, *b = corner(t, 1)->vertex, *c = corner(t, 2)->vertex;
  Point3 u{b->x - a->x, b->y - a->y, b->z - a->z}, v{c->x - a->x, c->y - a->y, c->z - a->z};
  // Cross product of the two edges from the first corner. Corners (0,0,0), (1,0,0), (0,1,0) give u
  // = (1,0,0), v = (0,1,0) and n = (0,0,1).
  Point3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
  float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  // Corners on one line give length 0; the zero vector is then returned as it is instead of being
  // divided by zero.
  if (len > 0) n = Point3{n.x / len, n.y / len, n.z / len};
  return n;
}

// Corners are not shared: triangle i owns entries 3i to 3i+2 in the vertex, normal and uv lists
// alike. All three loops must therefore visit triangles and corners in the same order. Two
// triangles give six entries per list and the faces <0,1,2> and <3,4,5>.
void write_mesh2(SafeOutput &out, QBObject *o, const std::vector<const Surface *> &tris) {
  size_t n = tris.size();
  const char *end_of = ",\n";
  out.format("mesh2 {\nvertex_vectors {\n%d,\n", (int)(3 * n));
  for (size_t i = 0; i < n; i++) {
    for (int k = 0; k < 3; k++) {
      const Vertex *v = corner(tris[i], k)->vertex;
      out.format(k < 2 ? "<%f,%f,%f>, " : "<%f,%f,%f>", v->x, v->y, v->z);
    }
    out.text(i + 1 < n ? end_of : "\n");
  }
  out.format("}\nnormal_vectors {\n%d,\n", (int)(3 * n));
  for (size_t i = 0; i < n; i++) {
    const Surface *t = tris[i];
    bool smooth = t->flags & SURFACE_SMOOTH;
    Point3 flat = flat_normal(t);
    for (int k = 0; k < 3; k++) {
      // A flat triangle repeats one normal for its three corners, which keeps the normal list as
      // long as the vertex list.
      Point3 p = smooth ? corner(t, k)->normal : flat;
      out.format(k < 2 ? "<%f,%f,%f>, " : (smooth ? "<%f,%f,%f>" : "<%f,%f,%f> "), p.x, p.y, p.z);
    }
    out.text(i + 1 < n ? end_of : "\n");
  }
  out.format("}\nuv_vectors {\n%d,\n", (int)(3 * n));
  float rx = o->texture_repeat[0], ry = o->texture_repeat[1], ox = o->texture_offset[0], oy = o->texture_offset[1];
  for (size_t i = 0; i < n; i++) {
    for (int k = 0; k < 3; k++) {
      const SVertex *c = corner(tris[i], k);
      // Repeat is applied before the offset: u = 0.5 with repeat 2 and offset 0.25 becomes 1.25.
      out.format(k < 2 ? "<%f,%f>, " : "<%f,%f>", c->u * rx + ox, c->v * ry + oy);
    }
    out.text(i + 1 < n ? end_of : "\n");
  }
  // One set of indices fits both blocks because the lists run in parallel.
  for (const char *block : {"face_indices", "uv_indices"}) {
    out.format("}\n%s {\n%d,\n", block, (int)n);
    for (size_t i = 0; i < n; i++) {
      out.format("<%d,%d,%d>", (int)(3 * i), (int)(3 * i + 1), (int)(3 * i + 2));
      out.text(i + 1 < n ? end_of : "\n");
    }
  }
  out.text("}\n");
  const char *name = texture_id_to_name(o->texture_index);
  std::string file = name ? name : "";
  out.format("uv_mapping\ntexture { pigment {image_map { %s ", image_type(file).c_str());
  out.quoted(file.c_str());
  out.text(" interpolate 2 }} }\n");
  if (prefs_pov_use_object_data && o->data && *o->data) out.format("%s\n", o->data);
  out.text("}\n\n");
}

// Compares positions, not pointers, so two separate vertices at the same place count as one point.
bool same_point(const Vertex *a, const Vertex *b) { return a->x == b->x && a->y == b->y && a->z == b->z; }

void write_triangle(SafeOutput &out, const Surface *t) {
  const SVertex *c[3] = {corner(t, 0), corner(t, 1), corner(t, 2)};
  const Vertex *a = c[0]->vertex, *b = c[1]->vertex, *d = c[2]->vertex;
  Point3 u{b->x - a->x, b->y - a->y, b->z - a->z}, v{d->x - a->x, d->y - a->y, d->z - a->z};
  Point3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
  // The zero cross product catches three different corners on one line: (0,0,0), (1,0,0), (2,0,0)
  // give u = (1,0,0), v = (2,0,0) and n = 0. The tests are exact, so a very thin triangle is still
  // written.
  if (same_point(a, b) || same_point(b, d) || same_point(a, d) || (n.x == 0 && n.y == 0 && n.z == 0)) {
    std::printf("Degenerate triangle ignored\n");
    return;
  }
  bool smooth = t->flags & SURFACE_SMOOTH;
  out.text(smooth ? "\tsmooth_triangle { " : "\ttriangle { ");
  // The last corner is written apart from the loop because no comma may follow it.
  for (int k = 0; k < 2; k++) {
    out.format("<%g, %g, %g>, ", c[k]->vertex->x, c[k]->vertex->y, c[k]->vertex->z);
    if (smooth) out.format("<%g, %g, %g>, ", c[k]->normal.x, c[k]->normal.y, c[k]->normal.z);
  }
  out.format("<%g, %g, %g> ", d->x, d->y, d->z);
  if (smooth) out.format(", <%g, %g, %g> ", c[2]->normal.x, c[2]->normal.y, c[2]->normal.z);
  out.text("}\n");
}

// The copy an object is shown as when it is subdivided, else the object.
QBObject *shown_copy(QBObject *o) {
  // Falls back to the object itself when no subdivision is returned.
  QBObject *copy = o->is_subdivided() ? qb_object_get_subdivision(o) : nullptr;
  return copy ? copy : o;
}

// The triangles come from the copy that is shown, while the type and the name come from the
// original object.
void write_object(SafeOutput &out, QBObject *original) {
  QBObject *o = shown_copy(original);
  // The list belongs to this function. `tris` points at surfaces in it, so it is freed as the last
  // step.
  listitem *list = qb_object_get_triangle_surfaces(o);
  if (!list) return;
  std::vector<const Surface *> tris;
  for (listitem *l = list; l; l = l->next)
    if (is_triangle((Surface *)l->data)) tris.push_back((Surface *)l->data);
  if (original->type != OBJECT_TYPE_GROUP) out.format("\n// object %s\n", original->name ? original->name : "");
  if (qb_object_has_texture(o)) {
    write_mesh2(out, o, tris);
  } else {
    // Material indices in order of first use, one union for each: triangles with materials 4, 1, 4
    // give a union for 4 holding two triangles, then one for 1.
    std::vector<int> order;
    for (const Surface *t : tris)
      if (std::find(order.begin(), order.end(), (int)t->col) == order.end()) order.push_back(t->col);
    for (int m : order) {
      out.text("union {\n");
      for (const Surface *t : tris)
        if (t->col == m) write_triangle(out, t);
      // Placed after the triangles, the texture covers the whole union. It names a declaration, so
      // write_POV has to write the palette before the tree.
      out.format("texture { %s%d }\n", kColourPrefix, m);
      if (prefs_pov_use_object_data && original->data && *original->data) out.format("%s\n", original->data);
      out.text("}\n");
    }
  }
  qb_surfacelist_free(&list);
}

// No transform is written per object: the vertices hold global positions, so the recursion needs
// to carry no frame. Children are taken from the original object, not from its subdivided copy.
void write_tree(SafeOutput &out, QBObject *o) {
  write_object(out, o);
  for (listitem *k = o->children; k; k = k->next) write_tree(out, (QBObject *)k->data);
}

}  // namespace

int write_POV(const char *file_name, QBObject *top) {
  SafeOutput out;
  if (!out.open(file_name)) {
    message_dialog("File error: can't open file '%s' writing: %s\n", file_name, out.error());
    return 0;
  }
  if (prefs_pov_file_header && *prefs_pov_file_header) out.format("%s\n", prefs_pov_file_header);
  PovCamera c = pov_camera();
  Point3 location, look_at;
  if (c.walk) {
    location = c.location;
    look_at = Point3{c.location.x + c.direction.x, c.location.y + c.direction.y, c.location.z + c.direction.z};
  } else {
    // The offset is scaled and shifts camera and target together: offset (1,0,0), scale 2 and
    // location (0,0,10) give target (2,0,0) and location (2,0,10). The view's rotation goes to the
    // model at the end instead.
    look_at = Point3{c.offset.x * c.scale, c.offset.y * c.scale, c.offset.z * c.scale};
    location = Point3{c.location.x + look_at.x, c.location.y + look_at.y, c.location.z + look_at.z};
  }
  out.format("camera \n{\n\tlocation < %f, %f, %f >\n\tup < %f, %f, %f>\n\tright < %f, %f, %f>\n"
             "\tlook_at < %f, %f, %f >\n\tangle %d\n}\n\n",
             location.x, location.y, location.z, 0.0, (double)(float)prefs_pov_up_aspect, 0.0,
             (double)(float)prefs_pov_right_aspect, 0.0, 0.0, look_at.x, look_at.y, look_at.z, (int)c.fov);
  if (c.walk) write_lights(out);
  out.text("\n");
  for (int i = 0, n = qb_get_num_palette(); i < n; i++) {
    material_template_t m = exported_material(i);
    // High shininess means low roughness: 64 gives 0.5, while 128 would give 0 and is held at
    // 0.005.
    float roughness = std::max(0.005f, 1 - m.shininess / 128);
    // Ambient and specular are each averaged over their three channels into the single number
    // written: 0.2, 0.4, 0.6 becomes 0.4.
    out.format("#declare %s%d = texture { pigment { color rgbf < %g %g %g %g>} finish { ambient %g specular %g "
               "roughness %g} }\n",
               kColourPrefix, i, m.rgb[0], m.rgb[1], m.rgb[2], m.transparency,
               (m.ambient[0] + m.ambient[1] + m.ambient[2]) / 3, (m.specular[0] + m.specular[1] + m.specular[2]) / 3,
               roughness);
  }
  // One union around the whole scene, so that a single set of transforms at its end can move
  // everything in it.
  out.text("\nunion {\n");
  if (!c.walk) write_lights(out);
  write_tree(out, top);
  if (!c.walk) {
    out.format("\trotate < 0, %g, 0>\n\trotate < %g, 0, 0>\n", c.rotation.y, c.rotation.x);
    out.format("\ttranslate < %g, %g, %g >\n", -c.origin.x, -c.origin.y, -c.origin.z);
    out.format("\tscale < %g, %g, %g >\n", c.scale, c.scale, c.scale);
  }
  out.text("}\n");
  // Written after the union is closed, so the model's transforms do not move the headlight.
  if (prefs_headlight) out.format("light_source {<0, 0, %g> color rgb < 1 1 1 >}\n", c.location.z);
  if (!out.commit()) {
    message_dialog("File error: can't write file '%s': %s\n", file_name, out.error());
    return 0;
  }
  std::printf("written file %s\n", file_name);
  return 1;
}
