/*
 * Flattens an object tree into bones and meshes and prints them as MilkShape ASCII text. The
 * collecting step recurses with the index of the nearest polygon ancestor, and the text step then
 * works from those records alone, without touching the scene. Meshes refer to bones by index, and
 * materials pair with meshes by position, so the order of both lists must not change in between.
 * The export and the command share one write function, which opens the file only when the text is
 * complete.
 */
#include "skel_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "fixed_format.h"
#include "quib.h"

namespace {

// Names are written in double quotes: a quote inside would end them early.
std::string quoted_name(const char *name) {
  std::string s = name ? name : "";
  // Names are limited to 1023 bytes; texture names pass through here as well.
  if (s.size() > 1023) s.resize(1023);
  std::replace(s.begin(), s.end(), '"', '_');
  return s;
}

// parent is a copy for each call, so siblings do not affect one another. An object that is not a
// polygon makes no bone and hands its own parent on to its children.
void collect(QBObject *object, int parent, SkelModel &model) {
  if (object->type == OBJECT_TYPE_POLY) {
    int bone = (int)model.bones.size();
    // The bone is added before the children are visited, so a parent's index is always lower than
    // its child's.
    model.bones.push_back(SkelBone{quoted_name(object->name), object->loc, parent});
    parent = bone;
    // An object left out here still has its bone, and its children are still collected.
    if (object->geom.numvert > 0 && !(object->name && std::strncmp(object->name, "NULL_", 5) == 0)) {
      SkelMesh mesh;
      mesh.bone = bone;
      qb_object_refresh(object);
      listitem *triangles = qb_object_get_triangle_surfaces(object);
      int material = 1;
      for (listitem *l = triangles; l; l = l->next) {
        Surface *t = (Surface *)l->data;
        for (listitem *c = t->svlist; c; c = c->next) {
          const SVertex *sv = (SVertex *)c->data;
          const Vertex *v = sv->vertex;
          // Corners are copied by value because the triangle list is freed after the loop. A
          // vertex shared by several triangles is repeated, each time with that corner's own
          // texture coordinates and normal.
          mesh.vertices.push_back(SkelVertex{v->x, v->y, v->z, sv->u, sv->v, sv->normal.x, sv->normal.y, sv->normal.z});
        }
        // A mesh has one material, so the last triangle's decides. Without triangles it stays 1.
        material = t->col;
      }
      qb_surfacelist_free(&triangles);
      if (object->has_texture)
        if (const char *name = texture_id_to_name(object->texture_index)) mesh.texture = quoted_name(name);
      // Without a palette entry the colours, shininess and transparency keep their zero defaults.
      if (QBMaterial *m = qb_palette_get_material(material)) {
        qb_entity_get_rgb_value(m, "ambient", mesh.ambient);
        qb_entity_get_rgb_value(m, "diffuse", mesh.diffuse);
        qb_entity_get_rgb_value(m, "specular", mesh.specular);
        qb_entity_get_rgb_value(m, "emissive", mesh.emissive);
        qb_entity_get_float_value(m, "shininess", &mesh.shininess);
        qb_entity_get_float_value(m, "transparency", &mesh.transparency);
      }
      model.meshes.push_back(std::move(mesh));
    }
  }
  for (listitem *l = object->children; l; l = l->next) collect((QBObject *)l->data, parent, model);
}

// The overload picks the format: an int is written plainly, a float with six decimals. A size_t or
// double would be ambiguous between them, hence the casts to int and the 1.0f constants in
// zalskelwriter_text.
class Text {
 public:
  std::string out;
  Text &operator<<(const char *s) {
    out += s;
    return *this;
  }
  Text &operator<<(const std::string &s) {
    out += s;
    return *this;
  }
  Text &operator<<(int n) {
    out += std::to_string(n);
    return *this;
  }
  // A number with six decimals.
  Text &operator<<(float f) {
    append_fixed6(out, f);
    return *this;
  }
  // Numbers separated by blanks.
  Text &numbers(std::initializer_list<float> values) {
    bool first = true;
    for (float v : values) {
      if (!first) out += ' ';
      first = false;
      *this << v;
    }
    return *this;
  }
  // "name_number" in double quotes and a line end.
  Text &label(const std::string &name, const char *middle, int number) {
    return *this << "\"" << name << middle << number << "\"\n";
  }
};

}  // namespace

void zalskelwriter_collect(QBObject *top, SkelModel &model) { collect(top, -1, model); }

std::string zalskelwriter_text(const SkelModel &model) {
  Text t;
  t << "// MilkShape 3D ASCII\n"
    << "Frames: 30\n"
    << "Frame: 1\n"
    << "Meshes: " << (int)model.meshes.size() << "\n";
  for (int m = 0; m < (int)model.meshes.size(); m++) {
    const SkelMesh &mesh = model.meshes[m];
    int n = (int)mesh.vertices.size();
    // The mesh index is added to the name, which keeps meshes of equally named objects apart, and
    // is repeated as the material index.
    t << "\"" << model.bones[mesh.bone].name << "_" << m << "\" 0 " << m << "\n" << n << "\n";
    for (const SkelVertex &v : mesh.vertices) {
      t << "0 ";
      // v is turned over, so 0.25 is written as 0.750000. The bone index after it binds the vertex
      // to its mesh's bone.
      t.numbers({v.x, v.y, v.z, v.u, 1.0f - v.v}) << " " << mesh.bone << "\n";
    }
    t << n << "\n";
    for (const SkelVertex &v : mesh.vertices) t.numbers({v.nx, v.ny, v.nz}) << "\n";
    t << n / 3 << "\n";
    for (int k = 0; k < n / 3; k++) {
      t << "0";
      // Vertices and normals are listed in the same order, so one set of indices serves both.
      // Triangle 2 is written as "0 6 7 8 6 7 8 1".
      for (int twice = 0; twice < 2; twice++)
        for (int i = 0; i < 3; i++) t << " " << 3 * k + i;
      t << " 1\n";
    }
  }
  // One material for each mesh, in mesh order, since the mesh headers refer to them by that index.
  t << "Materials: " << (int)model.meshes.size() << "\n";
  for (int m = 0; m < (int)model.meshes.size(); m++) {
    const SkelMesh &mesh = model.meshes[m];
    t.label(model.bones[mesh.bone].name, "_mat_", m);
    for (const float *c : {mesh.ambient, mesh.diffuse, mesh.specular, mesh.emissive})
      t.numbers({c[0], c[1], c[2], mesh.transparency}) << "\n";
    t << mesh.shininess << "\n" << 1.0f - mesh.transparency << "\n";
    t << "\"" << mesh.texture << "\"\n\"\"\n";
  }
  t << "Bones: " << (int)model.bones.size() << "\n";
  for (int b = 0; b < (int)model.bones.size(); b++) {
    const SkelBone &bone = model.bones[b];
    t.label(bone.name, "_", b);
    Point3 at = bone.position;
    // Collected positions are absolute but are written relative to the parent: a child at x = 5
    // under a parent at x = 2 gets 3. The parent's label must be built exactly as in its own
    // entry, because the link is made by name.
    if (bone.parent >= 0) {
      const SkelBone &parent = model.bones[bone.parent];
      t.label(parent.name, "_", bone.parent);
      at = Point3{at.x - parent.position.x, at.y - parent.position.y, at.z - parent.position.z};
    } else {
      t << "\"\"\n";
    }
    t << "0 ";
    t.numbers({at.x, at.y, at.z}) << " 0.0 0.0 0.0\n";
    // One position key and one rotation key, both at time 1 and zero, so the bone rests in its
    // base pose.
    t << "1\n1.000000 0.000000 0.000000 0.000000\n1\n1.000000 0.000000 0.000000 0.000000\n";
  }
  return t.out;
}

int zalskelwriter_write(int silent, const char *file_name, QBObject *object) {
  SkelModel model;
  zalskelwriter_collect(object, model);
  std::string text = zalskelwriter_text(model);
  // Reports in the way silent asks for and returns 0, so that each failing step can return its
  // result directly.
  auto fail = [&](const char *reason) {
    if (silent)
      std::printf("Milkshape ASCII export: can't write file \"%s\": %s\n", file_name, reason);
    else
      message_dialog("Milkshape ASCII export: can't write file \"%s\"\n%s", file_name, reason);
    return 0;
  };
  qb_save_t *save = qb_save_open(file_name);
  if (!save) return fail(qb_save_error());
  if (std::fwrite(text.data(), 1, text.size(), qb_save_stream(save)) != text.size()) {
    // A short write is cancelled, not committed, so the incomplete text never replaces the target.
    qb_save_cancel(save);
    return fail("the file could not be written");
  }
  if (!qb_save_commit(save)) return fail(qb_save_error());
  display_message("Done.");
  return 1;
}

void zalskelwriter_save(int silent, const char *file_name, QBObject *object) {
  // The handle comes from a command's argument, so it is checked before anything reads the object.
  // This message appears even in silent mode.
  if (!object_exists(object)) {
    message_dialog("Milkshape ASCII export: the handle given is not an object of the scene.");
    return;
  }
  zalskelwriter_write(silent, file_name, object);
}

int zalskelwriter_export(const char *file_name, QBObject *top) { return zalskelwriter_write(0, file_name, top); }
