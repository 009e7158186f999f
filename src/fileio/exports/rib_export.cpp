// RenderMan RIB files: optionally the image, projection, lights and camera
// of the 3D view, then point lights and every object's polygons inside
// nested transform blocks. The x axis is mirrored: positions and
// translations have x negated and each block reverses its orientation.
#include <cstdio>

#include "fileio/exports/scene_export.h"
#include "fileio/io/text_output.h"
#include "quib/app.h"
#include "quib/camera.h"
#include "quib/exchange_files.h"
#include "quib/hierarchy.h"
#include "quib/messages.h"
#include "quib/object.h"
#include "quib/palette.h"
#include "quib/pref_values.h"
#include "quib/texture.h"
#include "quib/triangulate.h"
#include "quib/vertex.h"
#include "quib/view.h"

namespace {

// Writes everything up to and including WorldBegin. write_renderman must end the file with
// WorldEnd under the same preference, or the block stays open.
void write_header(SafeOutput &out) {
  // This size is used when there is no 3D view to ask.
  int width = 400, height = 400;
  if (QBViewWin *view = qb_views_get_3d()) {
    qb_view_get_size(view, &width, &height);
  } else {
    std::printf("no 3d window is available to get a size from\n");
  }
  // Keeps the aspect ratio below from dividing by zero.
  if (height <= 0) height = 1;
  // The cast makes the division a floating-point one: 640 by 480 gives 1.333333, where integers
  // would give 1.
  out.format("Format %d %d %f\n", width, height, (double)width / height);
  out.text("Display \"quibribimage.tif\" \"file\" \"rgb\"\n");
  out.format("Projection \"perspective\" \"fov\" %d\n", prefs_fov);
  out.text("LightSource \"ambientlight\" 1  \"intensity\" 0.3\n");
  out.text("\n# make lights cast shadows\nDeclare \"shadows\" \"string\"\nAttribute \"light\" \"shadows\" \"on\"\n\n");
  if (prefs_headlight)
    out.text("LightSource \"distantlight\" 1  \"intensity\" 1.0  \"from\"  [ 100 10 -100  ]  \"to\"  [ 0 0 0  ]  "
             "\"lightcolor\"  [ 1 1 1  ]\n\n");
  out.text("Rotate 180 0 1 0\n\n");
  QBCamera *camera = qb_views_get_default_camera();
  // The same fallback view as in the POV-Ray export: ten units up the z axis, unscaled and
  // unrotated.
  Point3 location{0, 0, 10}, direction{0, 0, -1}, origin{0, 0, 0}, rotation{0, 0, 0}, offset{0, 0, 0};
  float scale = 1;
  bool walk = false;
  if (camera) {
    location = camera->location;
    direction = camera->direction;
    origin = camera->origin;
    rotation = camera->rotation;
    offset = camera->offset;
    scale = camera->scale;
    walk = camera->is_walk_vehicle() != 0;
  } else {
    std::printf("no camera found (probably no 3d view available) - camera location is default\n");
  }
  if (walk) {
    out.format("Scale %g %g %g\n", scale, scale, scale);
    out.format("Rotate %g 1 0 0\nRotate %g 0 1 0\nRotate %g 0 0 1\n", direction.x, -direction.y, -direction.z);
    out.format("Translate %g %g %g\n\n", location.x, -location.y, -location.z);
  } else {
    // RIB applies the transform written last to the points first, so this block reads from bottom
    // to top: move by the origin, turn about y, turn about x, move by the offset, scale, move by
    // the camera. With x mirrored, a camera at (x,y,z) sits at (-x,y,z); moving the world the
    // opposite way gives (x,-y,-z).
    out.format("Translate %g %g %g\n", location.x, -location.y, -location.z);
    out.format("Scale %g %g %g\n", scale, scale, scale);
    out.format("Translate %g %g %g\n", offset.x, -offset.y, -offset.z);
    // Mirroring x keeps the sense of a turn about the x axis but reverses one about y, hence the
    // single minus.
    out.format("Rotate %g 1 0 0\nRotate %g 0 1 0\n", rotation.x, -rotation.y);
    out.format("Translate %g %g %g\n", origin.x, -origin.y, -origin.z);
  }
  out.text("WorldBegin\n");
}

// One Polygon statement of the corners (a surface or a triangle of one);
// `flat` is the normal of the surface they come from.
void write_polygon(SafeOutput &out, QBObject *o, const Surface *s, const Point3 &flat, bool smooth, bool textured) {
  // Each list is filled by its own pass over the same corners, so the k-th position, normal and
  // texture coordinate belong together. Keep the order alike in all passes.
  out.text("Polygon \"P\" [ ");
  for (listitem *c = s->svlist; c; c = c->next) {
    Point3 p = local_point(o, ((SVertex *)c->data)->vertex);
    out.format("%g %g %g  ", -p.x, p.y, p.z);
  }
  out.text("] \"N\" [");
  for (listitem *c = s->svlist; c; c = c->next) {
    const Point3 &n = smooth ? ((SVertex *)c->data)->normal : flat;
    out.format("%g %g %g  ", n.x, n.y, n.z);
  }
  out.text("]");
  if (textured) {
    out.text(" \"st\" [ ");
    for (listitem *c = s->svlist; c; c = c->next) out.format("%g %g  ", ((SVertex *)c->data)->u, ((SVertex *)c->data)->v);
    out.text("]");
  }
  out.text("\n");
}

// Recursive: a child's block is written before its parent's TransformEnd, because local_frame is
// relative to the parent and relies on the enclosing transforms. A light opens no block and writes
// no surfaces, but its children are still visited.
void write_block(SafeOutput &out, QBObject *o) {
  bool light = object_is_light(o);
  if (!light) {
    LocalFrame f = local_frame(o);
    const float *r = f.rotation;
    const char *name = o->name ? o->name : "";
    out.format("\n# Object %s\nTransformBegin\n", name);
    out.format("Translate %g %g %g\n", -f.translation.x, f.translation.y, f.translation.z);
    out.format("ConcatTransform  [ %g %g %g 0   %g %g %g 0   %g %g %g 0   0 0 0 1 ]\n", r[0], r[1], r[2], r[3], r[4],
               r[5], r[6], r[7], r[8]);
    out.text("ReverseOrientation\n");
    bool has_texture = qb_object_has_texture(o) != 0;
    std::printf("rib_textures %d\nhas_textures %d\n", prefs_rib_textures, (int)has_texture);
    // Texture coordinates go out under this same condition, so they appear just where a texture
    // has been named.
    bool textured = prefs_rib_textures && has_texture;
    if (textured)
      out.format("Surface \"paintedplastic\" \"Kd\" 1.0 \"texturename\" \"%s\"\n", texture_id_to_name(o->texture_index));
    if (prefs_rib_use_object_data && o->data && *o->data) out.format("%s\n", o->data);
    // No palette index is -1, so the first polygon of each object states its colour, whatever an
    // earlier object left in force. After that a Color line appears on a change: materials 2, 2, 5
    // give two lines.
    int last_material = -1;
    for (listitem *l = o->geom.surfacelist; l; l = l->next) {
      Surface *s = (Surface *)l->data;
      // This and the next two tests leave polygons of three or more corners; their order decides
      // which message is printed.
      if (s->numvert == 1) {
        std::printf("ignoring surface with one vertex\n");
        continue;
      }
      if (s->type != SURFACE_POLYGON) {
        std::printf("ignoring line\n");
        continue;
      }
      if (s->numvert < 3) {
        std::printf("ignoring polygon with two vertices\n");
        continue;
      }
      if (s->col != last_material) {
        material_template_t m = exported_material(s->col);
        out.format("Color [ %g %g %g ]\n", m.rgb[0], m.rgb[1], m.rgb[2]);
        last_material = s->col;
      }
      bool smooth = s->flags & SURFACE_SMOOTH;
      // RIB's Polygon is meant for convex outlines, so anything above four corners is split into
      // triangles first.
      if (s->numvert <= 4) {
        write_polygon(out, o, s, s->normal, smooth, textured);
        continue;
      }
      listitem *triangles = surface_get_triangulations(s);
      // A polygon that cannot be split is left out and the export goes on with the next surface.
      if (!triangles) {
        std::printf("triangulation of poly with %d vertices failed\n", s->numvert);
        continue;
      }
      // The pieces get the normal of the polygon they come from, so a flat face is shaded as one
      // surface across its triangles.
      for (listitem *t = triangles; t; t = t->next) write_polygon(out, o, (Surface *)t->data, s->normal, smooth, textured);
      // The triangulation is a list made for this call and has to be freed here; the surface `s`
      // itself stays untouched.
      qb_surfacelist_free(&triangles);
      std::printf("poly with %d vertices triangulated\n", s->numvert);
    }
  }
  for (listitem *k = o->children; k; k = k->next) write_block(out, (QBObject *)k->data);
  // Has to match the TransformBegin above, which a light did not write.
  if (!light) out.format("TransformEnd\n# Object End %s\n\n", o->name ? o->name : "");
}

}  // namespace

int write_renderman(const char *file_name, QBObject *top) {
  SafeOutput out;
  if (!out.open(file_name)) {
    std::printf("can't open file for writing\n");
    message_dialog("File error: can't open file '%s' writing: %s\n", file_name, out.error());
    return 0;
  }
  out.format("# RenderMan RIB file generated by %s\n", qb_get_version_string());
  if (prefs_output_rib_header) write_header(out);
  out.text("\n");
  // Starts at 2 because the header already uses light number 1.
  int number = 2;
  for (listitem *l = qb_get_lights_list(); l; l = l->next, number++) {
    QBObject *light = (QBObject *)l->data;
    out.format("LightSource \"pointlight\" %d \"from\" [ %g %g %g ] \"intensity\" 1.0  \"lightcolor\" [ 1 1 1 ]\n",
               number, -light->loc.x, -light->loc.y, -light->loc.z);
  }
  for (listitem *k = top->children; k; k = k->next) write_block(out, (QBObject *)k->data);
  // Closes the WorldBegin that write_header wrote, so both hang on the same preference.
  if (prefs_output_rib_header) out.text("WorldEnd\n");
  if (!out.commit()) {
    message_dialog("File error: can't write file '%s': %s\n", file_name, out.error());
    return 0;
  }
  std::printf("written file %s\n", file_name);
  return 1;
}
