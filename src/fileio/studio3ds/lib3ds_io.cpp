// 3D Studio files through lib3ds 1.3: the importer turns keyframer nodes and
// meshes into groups and polygon objects, the exporter turns the world into
// materials, meshes and keyframer nodes.
#include "fileio/studio3ds/lib3ds_io.h"

#include <lib3ds/file.h>
#include <lib3ds/io.h>
#include <lib3ds/material.h>
#include <lib3ds/matrix.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <lib3ds/quat.h>
#include <lib3ds/tracks.h>
#include <lib3ds/vector.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "fileio/io/position_merge.h"
#include "fileio/isolation/import_failure.h"
#include "fileio/isolation/reader_process.h"
#include "fileio/isolation/reader_protocol.h"
#include "fileio/studio3ds/studio_stream.h"
#include "fileio/textures/missing_textures.h"
#include "fileio/io/safe_save.h"
#include "model/geometry_store.h"
#include "quib/hierarchy.h"
#include "quib/list.h"
#include "quib/material.h"
#include "quib/messages.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/palette.h"
#include "quib/pref_values.h"
#include "quib/texture.h"
#include "quib/vertex.h"

namespace {

// lib3ds keeps names in 64-character arrays.
std::string fixed_text(const char *text, size_t size = 64) { return std::string(text, strnlen(text, size)); }

void set_fixed_text(char *out, const std::string &text, size_t size = 64) {
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

// ---------------------------------------------------------------- reading

Lib3dsFile *import_file = nullptr;
std::string import_name;

// What lib3ds leaves unchecked: every face corner must name a point of its
// mesh. Empty when the file is sound, else what is wrong.
std::string check_meshes(Lib3dsFile *file) {
  for (Lib3dsMesh *mesh = file->meshes; mesh; mesh = mesh->next) {
    if (mesh->faces && !mesh->faceL) return "mesh " + fixed_text(mesh->name) + " has no face list";
    if (mesh->points && !mesh->pointL) return "mesh " + fixed_text(mesh->name) + " has no point list";
    for (Lib3dsDword f = 0; f < mesh->faces; f++)
      for (int k = 0; k < 3; k++)
        if (mesh->faceL[f].points[k] >= mesh->points)
          return "mesh " + fixed_text(mesh->name) + ": face " + std::to_string(f) + " names point " +
                 std::to_string(mesh->faceL[f].points[k]) + " of " + std::to_string(mesh->points);
  }
  return "";
}

void import_materials(Lib3dsFile *file) {
  for (Lib3dsMaterial *m = file->materials; m; m = m->next) {
    material_template_t t;
    qb_material_template_init(&t);
    for (int i = 0; i < 3; i++) {
      t.rgb[i] = m->diffuse[i];
      t.ambient[i] = m->ambient[i];
      t.specular[i] = m->specular[i];
    }
    if (m->shininess != 0) t.shininess = m->shininess * 128.0f;
    t.transparency = m->transparency;
    QBMaterial *material = qb_new_material_from_template(&t);
    qb_material_set_name(material, fixed_text(m->name).c_str());
    m->user.i = qb_palette_append_material(material);
  }
}

Point3 from_file(const Lib3dsVector p) {
  if (prefs_swap_3ds_yz) return Point3{p[0], p[2], -p[1]};
  return Point3{p[0], p[1], p[2]};
}

void set_texture_of_material(QBObject *object, Lib3dsMaterial *material) {
  std::string name = fixed_text(material->texture1_map.name);
  if (name.empty()) return;
  if (search_and_set_texture(object, import_name.c_str(), name.c_str())) return;
  std::string lower = name;
  for (char &c : lower) c = (char)std::tolower((unsigned char)c);
  if (search_and_set_texture(object, import_name.c_str(), lower.c_str())) {
    forget_missing_texture(name.c_str());
    return;
  }
  if (lower != name) forget_missing_texture(lower.c_str());  // the name the file gives is noted
  std::printf("(3ds_import) texture not found: %s\n", name.c_str());
}

void import_3ds_node(Lib3dsNode *node, QBObject *parent) {
  if (node->type != LIB3DS_OBJECT_NODE) return;
  std::string node_name = fixed_text(node->name);
  QBObject *made;
  if (node_name == "$$$DUMMY") {
    made = new_object(OBJECT_TYPE_GROUP);
    std::string instance = fixed_text(node->data.object.instance);
    if (!instance.empty()) qb_object_set_name(made, instance.c_str());
    object_add_child(parent, made);
  } else {
    Lib3dsMesh *mesh = lib3ds_file_mesh_by_name(import_file, node->name);
    if (!mesh || mesh->faces == 0) {
      made = new_object(OBJECT_TYPE_POLY);
      object_add_child(parent, made);
      debugf("made new (empty) object %s\n", node_name.c_str());
    } else {
      // T = N x P x inverse(Mm): the mesh's own frame undone, the pivot and
      // the node's evaluated frame applied.
      Lib3dsMatrix t, inverse;
      lib3ds_matrix_copy(t, node->matrix);
      const float *pivot = node->data.object.pivot;
      lib3ds_matrix_translate_xyz(t, -pivot[0], -pivot[1], -pivot[2]);
      lib3ds_matrix_copy(inverse, mesh->matrix);
      lib3ds_matrix_inv(inverse);
      lib3ds_matrix_mult(t, inverse);
      std::vector<Point3> points(mesh->points);
      for (Lib3dsDword i = 0; i < mesh->points; i++) {
        Lib3dsVector p;
        lib3ds_vector_transform(p, t, mesh->pointL[i].pos);
        points[i] = from_file(p);
      }
      // Texture coordinates belong to points; a texel list shorter than the
      // point list cannot be matched to them.
      bool texels = mesh->texels > 0 && mesh->texelL;
      if (texels && mesh->texels < mesh->points) {
        std::printf("(3ds_import) mesh %s has %u texture coordinates for %u points; ignored\n",
                    fixed_text(mesh->name).c_str(), (unsigned)mesh->texels, (unsigned)mesh->points);
        texels = false;
      }
      std::vector<std::string> materials;
      for (Lib3dsDword f = 0; f < mesh->faces; f++) {
        std::string m = fixed_text(mesh->faceL[f].material);
        bool seen = false;
        for (const std::string &k : materials) seen = seen || k == m;
        if (!seen) materials.push_back(m);
      }
      debugf("number of materials = %d\n", (int)materials.size());
      bool group = node->childs || materials.size() != 1;
      made = new_object(group ? OBJECT_TYPE_GROUP : OBJECT_TYPE_POLY);
      object_add_child(parent, made);
      if (!node_name.empty()) qb_object_set_name(made, node_name.c_str());
      for (const std::string &m : materials) {
        debugf("loading geom for material %s\n", m.c_str());
        QBObject *target = made;
        if (group) {
          target = new_object(OBJECT_TYPE_POLY);
          if (!m.empty()) qb_object_set_name(target, m.c_str());
          object_add_child(made, target);
        }
        Lib3dsMaterial *material = m.empty() ? nullptr : lib3ds_file_material_by_name(import_file, m.c_str());
        ExactPositionIndex reuse;
        listitem *tail = nullptr;
        GeomScope scope(target, 10 * (size_t)mesh->faces);
        for (Lib3dsDword f = 0; f < mesh->faces; f++) {
          const Lib3dsFace &face = mesh->faceL[f];
          if (fixed_text(face.material) != m) continue;
          Surface *s = new_surface();
          for (int k = 0; k < 3; k++) {
            Lib3dsWord index = face.points[k];
            const Point3 &p = points[index];
            Vertex *v = reuse.find(p.x, p.y, p.z);
            if (!v) {
              v = new_vertex_set(p.x, p.y, p.z);
              tail = qb_object_add_vertex_fast(target, v, tail);
              reuse.add(v);
            }
            float u = texels ? mesh->texelL[index][0] : 0.0f, tv = texels ? mesh->texelL[index][1] : 0.0f;
            surface_add_vertex(s, v, u, tv);
          }
          object_add_surface_head(target, s);
          surface_set_shading(s, 1);
          if (material) {
            surface_set_col(s, material->user.i);
            surface_set_twosided(s, material->two_sided ? 1 : 0);
          }
        }
        if (material) set_texture_of_material(target, material);
      }
    }
  }
  for (Lib3dsNode *child = node->childs; child; child = child->next) import_3ds_node(child, made);
}

// ---------------------------------------------------------------- writing

// lib3ds writes through these over the save path's stream.
Lib3dsBool io_error(void *self) { return std::ferror((FILE *)self) != 0; }
long io_seek(void *self, long offset, Lib3dsIoSeek origin) {
  int whence = origin == LIB3DS_SEEK_SET ? SEEK_SET : origin == LIB3DS_SEEK_CUR ? SEEK_CUR : SEEK_END;
  return std::fseek((FILE *)self, offset, whence);
}
long io_tell(void *self) { return std::ftell((FILE *)self); }
size_t io_read(void *self, void *buffer, size_t size) { return std::fread(buffer, 1, size, (FILE *)self); }
size_t io_write(void *self, const void *buffer, size_t size) {
  return std::fwrite(buffer, 1, size, (FILE *)self);
}

struct LocalMaterial {
  int number;
  int palette_index;
  QBMaterial *material;
  std::string texture;  // short texture name of the object, "" for none
  Lib3dsMaterial *lib3ds;
};

Lib3dsFile *export_file = nullptr;
std::vector<LocalMaterial> local_materials;
bool texture_name_shortened = false;
int mesh_name_counter = 0;
// Node ids go on counting over all exports of a run.
int node_id_counter = 0;

std::string short_3ds_texture_name(QBObject *object) {
  if (!object->has_texture) return "";
  const char *full = texture_id_to_name(object->texture_index);
  if (!full) return "";
  std::string name = full;
  size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  if (name.size() > 12) {
    name = name.substr(name.size() - 12);
    texture_name_shortened = true;
  }
  return name;
}

LocalMaterial *find_3ds_local_material(Surface *surface, QBObject *object) {
  std::string texture = short_3ds_texture_name(object);
  for (LocalMaterial &l : local_materials)
    if (l.palette_index == surface->col && l.texture == texture) return &l;
  return nullptr;
}

Lib3dsMaterial *make_3ds_material(QBMaterial *palette_material) {
  if (!palette_material) return nullptr;
  Lib3dsMaterial *m = lib3ds_material_new();
  if (!m) return nullptr;
  std::string base = fixed_text(qb_material_get_name(palette_material), 63);
  std::string name = base;
  size_t at = base.size() < 50 ? base.size() : 50;
  for (long n = 0; lib3ds_file_material_by_name(export_file, name.c_str()) && n <= 9999999; n++)
    name = base.substr(0, at) + std::to_string(n);
  set_fixed_text(m->name, name);
  for (int i = 0; i < 3; i++) {
    m->ambient[i] = palette_material->ambient[i];
    m->diffuse[i] = palette_material->diffuse[i];
    m->specular[i] = palette_material->specular[i];
  }
  m->ambient[3] = m->diffuse[3] = m->specular[3] = 0;
  m->shininess = palette_material->shininess / 128.0f;
  m->transparency = palette_material->transparency;
  lib3ds_file_insert_material(export_file, m);
  return m;
}

int add_local_material(Surface *surface, QBObject *object) {
  if (find_3ds_local_material(surface, object)) return 1;
  LocalMaterial l;
  l.number = (int)local_materials.size();
  l.palette_index = surface->col;
  l.material = qb_palette_get_material(surface->col);
  l.texture = short_3ds_texture_name(object);
  l.lib3ds = make_3ds_material(l.material);
  if (!l.lib3ds) {
    std::printf("Saving lib3ds material failed?!\n");
    std::printf("failed creating local material?!\n");
    return 0;
  }
  set_fixed_text(l.lib3ds->texture1_map.name, l.texture);
  l.lib3ds->shading = LIB3DS_GOURAUD;
  local_materials.push_back(l);
  return 1;
}

int export_3ds_object_materials(QBObject *object) {
  for (listitem *k = object->children; k; k = k->next)
    if (!export_3ds_object_materials((QBObject *)k->data)) {
      std::printf("material saving failed at child object %s\n", qb_object_get_name((QBObject *)k->data));
      return 0;
    }
  for (listitem *l = object->geom.surfacelist; l; l = l->next)
    if (!add_local_material((Surface *)l->data, object)) return 0;
  return 1;
}

int export_3ds_materials(QBObject *world) {
  for (listitem *k = world->children; k; k = k->next)
    if (!export_3ds_object_materials((QBObject *)k->data)) {
      std::printf("material saving failed at object %s\n", qb_object_get_name((QBObject *)k->data));
      return 0;
    }
  debugf("Added %d materials\n", (int)local_materials.size());
  return 1;
}

int unique_3ds_mesh_name(char *text) {
  if (std::strlen(text) > 10) text[10] = 0;
  if (!lib3ds_file_mesh_by_name(export_file, text)) return 1;
  debugf("a mesh with name %s already exists - renaming\n", text);
  size_t n = std::strlen(text);
  while (n < 10) text[n++] = '0';
  text[10] = 0;
  do {
    std::string digits = std::to_string(mesh_name_counter++);
    if (digits.size() > 10) digits = digits.substr(digits.size() - 10);
    std::memcpy(text + 10 - digits.size(), digits.data(), digits.size());
  } while (lib3ds_file_mesh_by_name(export_file, text));
  debugf("using name %s\n", text);
  return 1;
}

Lib3dsNode *make_3ds_node(void) {
  Lib3dsNode *node = new_keyed_node();
  if (!node) std::printf("Error creating new node\n");
  if (node) node->node_id = (Lib3dsWord)node_id_counter++;
  return node;
}

// A corner's point: the same vertex with exactly the same u and v.
struct PointKey {
  Vertex *vertex;
  float u, v;
  bool operator==(const PointKey &o) const { return vertex == o.vertex && u == o.u && v == o.v; }
};
struct PointKeyHash {
  size_t operator()(const PointKey &k) const {
    float u = k.u + 0.0f, v = k.v + 0.0f;  // -0 and 0 hash alike, as they compare equal
    uint32_t bu, bv;
    std::memcpy(&bu, &u, 4);
    std::memcpy(&bv, &v, 4);
    return std::hash<const void *>()(k.vertex) ^ (((size_t)bu << 32 | bv) * 0x9E3779B97F4A7C15ULL);
  }
};

// One lib3ds mesh of some of the object's triangles.
struct MeshPart {
  std::vector<Vertex *> vertices;
  std::vector<float> uv;
  std::vector<std::array<int, 3>> faces;
  std::vector<int> smooth;
  std::unordered_map<PointKey, int, PointKeyHash> points;
};

Lib3dsMesh *part_to_mesh(QBObject *object, const MeshPart &part, const LocalMaterial *local) {
  char name[64];
  const char *object_name = qb_object_get_name(object);
  set_fixed_text(name, object_name && *object_name ? object_name : "unnamed");
  unique_3ds_mesh_name(name);
  Lib3dsMesh *mesh = lib3ds_mesh_new(name);
  if (!mesh) return nullptr;
  lib3ds_matrix_identity(mesh->matrix);
  int n = (int)part.vertices.size();
  lib3ds_mesh_new_point_list(mesh, n);
  for (int i = 0; i < n; i++) {
    const Vertex *v = part.vertices[i];
    float *p = mesh->pointL[i].pos;
    p[0] = v->x;
    if (prefs_swap_3ds_yz) {
      p[1] = -v->z;
      p[2] = v->y;
    } else {
      p[1] = v->y;
      p[2] = v->z;
    }
  }
  if (object->has_texture) {
    lib3ds_mesh_new_texel_list(mesh, n);
    for (int i = 0; i < n; i++) {
      mesh->texelL[i][0] = part.uv[2 * i];
      mesh->texelL[i][1] = part.uv[2 * i + 1];
    }
  }
  lib3ds_mesh_new_face_list(mesh, (Lib3dsDword)part.faces.size());
  for (size_t f = 0; f < part.faces.size(); f++) {
    Lib3dsFace *face = &mesh->faceL[f];
    for (int k = 0; k < 3; k++) face->points[k] = (Lib3dsWord)part.faces[f][k];
    std::memcpy(face->material, local->lib3ds->name, sizeof face->material);
    face->smoothing = part.smooth[f] ? 1 : 0;
  }
  lib3ds_file_insert_mesh(export_file, mesh);
  return mesh;
}

// The meshes of the object's triangles of one local material: one mesh, or
// several when the triangles need more points or faces than a 3DS mesh has
// room for. Empty when there is nothing to write.
std::vector<Lib3dsMesh *> make_3ds_mesh(QBObject *object, const LocalMaterial *local) {
  std::vector<Lib3dsMesh *> meshes;
  const char *object_name = qb_object_get_name(object);
  listitem *triangles = qb_object_get_triangle_surfaces(object);
  if (!triangles) {
    debugf("no surfaces in %s\n", object_name);
    debugf("no usable surfaces in %s for current material\n", object_name);
    return meshes;
  }
  // The triangle list runs in reverse surface order; write it in surface order.
  std::vector<Surface *> kept;
  for (listitem *l = triangles; l; l = l->next) {
    Surface *t = (Surface *)l->data;
    LocalMaterial *m = find_3ds_local_material(t, object);
    if (!m) std::printf("ERROR: NULL material in %s\n", object_name);
    else if (m == local) kept.push_back(t);
  }
  if (kept.empty()) {
    debugf("no usable surfaces in %s for current material\n", object_name);
    qb_surfacelist_free(&triangles);
    return meshes;
  }
  MeshPart part;
  auto flush = [&]() {
    if (part.faces.empty()) return;
    if (part.vertices.empty()) {
      std::printf("no vertices\n");
    } else if (Lib3dsMesh *mesh = part_to_mesh(object, part, local)) {
      meshes.push_back(mesh);
    }
    part = MeshPart();
  };
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
    Surface *t = *it;
    std::array<int, 3> face{0, 0, 0};
    if (t->numvert != 3) {
      std::printf("Oops - must have 3 vertices per surface. have: %d\n", t->numvert);
    } else {
      int fresh = 0;
      for (listitem *c = t->svlist; c; c = c->next) {
        SVertex *sv = (SVertex *)c->data;
        if (!part.points.count(PointKey{sv->vertex, sv->u, sv->v})) fresh++;
      }
      if ((int)part.vertices.size() + fresh > k3dsMaxMeshItems || (int)part.faces.size() + 1 > k3dsMaxMeshItems)
        flush();
      int k = 0;
      for (listitem *c = t->svlist; c; c = c->next, k++) {
        SVertex *sv = (SVertex *)c->data;
        PointKey key{sv->vertex, sv->u, sv->v};
        auto found = part.points.find(key);
        int index;
        if (found != part.points.end() && !std::isnan(sv->u) && !std::isnan(sv->v)) {
          index = found->second;
        } else {
          index = (int)part.vertices.size();
          part.points.emplace(key, index);
          part.vertices.push_back(sv->vertex);
          part.uv.push_back(sv->u);
          part.uv.push_back(sv->v);
        }
        face[k] = index;
      }
    }
    part.faces.push_back(face);
    part.smooth.push_back(t->flags & SURFACE_SMOOTH ? 1 : 0);
  }
  flush();
  qb_surfacelist_free(&triangles);
  if (meshes.size() > 1)
    std::printf("%s: %d triangles written as %d meshes (a 3DS mesh holds at most %d points and faces)\n",
                object_name, (int)kept.size(), (int)meshes.size(), k3dsMaxMeshItems);
  return meshes;
}

int export_3ds_object(QBObject *object, Lib3dsNode *parent) {
  const char *object_name = qb_object_get_name(object);
  debugf("saving 3ds object %s\n", object_name);
  std::vector<LocalMaterial *> done;
  for (listitem *l = object->geom.surfacelist; l; l = l->next) {
    LocalMaterial *local = find_3ds_local_material((Surface *)l->data, object);
    if (!local) {
      std::printf("ERROR: cannot find material for %s\n", object_name);
      continue;
    }
    bool seen = false;
    for (LocalMaterial *d : done) seen = seen || d == local;
    if (seen) continue;
    done.push_back(local);
    for (Lib3dsMesh *mesh : make_3ds_mesh(object, local)) {
      Lib3dsNode *node = make_3ds_node();
      if (!node) return 0;
      std::memcpy(node->name, mesh->name, sizeof node->name);
      if (parent) node->parent_id = parent->node_id;
      lib3ds_file_insert_node(export_file, node);
    }
  }
  if (object->numchildren) {
    Lib3dsNode *node = make_3ds_node();
    if (!node) return 0;
    set_fixed_text(node->name, "$$$DUMMY");
    char instance[64];
    set_fixed_text(instance, object_name ? object_name : "");
    unique_3ds_mesh_name(instance);
    set_fixed_text(node->data.object.instance, instance);
    if (parent) node->parent_id = parent->node_id;
    lib3ds_file_insert_node(export_file, node);
    for (listitem *k = object->children; k; k = k->next)
      if (!export_3ds_object((QBObject *)k->data, node)) {
        std::printf("Error while saving object %s", qb_object_get_name((QBObject *)k->data));
        return 0;
      }
  }
  return 1;
}

}  // namespace

QBObject *do_lib3ds_load(const char *file_name) {
  debugf("do_lib3ds_load\n");
  // lib3ds reads in a process of its own (and evaluates the keyframer
  // there); what comes back is checked by our own decoder.
  std::string reason;
  Lib3dsFile *file = read_for_import(READER_JOB_3DS, file_name, decode_3ds_file, &reason);
  if (!file) {
    std::printf("can't open file '%s' for reading (%s)\n", file_name, reason.c_str());
    return nullptr;
  }
  QBObject *world = lib3ds_file_to_world(file, file_name);
  lib3ds_file_free(file);
  debugf("Done.\n");
  if (world && !world->children) {
    // Nothing to add: refused like every other import that makes nothing,
    // so the user is told instead of seeing a load that did nothing.
    object_free(world);
    note_import_failure("the file holds no objects");
    return nullptr;
  }
  return world;
}

QBObject *lib3ds_file_to_world(Lib3dsFile *file, const char *file_name) {
  std::string fault = check_meshes(file);
  if (!fault.empty()) {
    message_dialog("3DS file '%s' is damaged: %s", file_name, fault.c_str());
    return nullptr;
  }
  display_message("Loading .3ds file...");
  QBObject *world = new_object(OBJECT_TYPE_WORLD);
  import_file = file;
  import_name = file_name;
  import_materials(file);
  for (Lib3dsNode *node = file->nodes; node; node = node->next) import_3ds_node(node, world);
  display_message("Calculating normals...");
  object_calc_normals_force(world);
  display_message("Done.");
  import_file = nullptr;
  return world;
}

int lib3ds_export(const char *file_name, QBObject *top) {
  (void)top;  // the whole world is written
  local_materials.clear();
  texture_name_shortened = false;
  mesh_name_counter = 0;
  export_file = lib3ds_file_new();
  export_file->master_scale = 1;
  export_file->frames = 1;
  QBObject *world = qb_get_world();
  auto fail = [&]() {
    lib3ds_file_free(export_file);
    export_file = nullptr;
    local_materials.clear();
    return 0;
  };
  if (!export_3ds_materials(world)) {
    std::printf("Saving materials failed\n");
    return fail();
  }
  display_message("Creating 3DS data structures");
  for (listitem *k = world->children; k; k = k->next)
    if (!export_3ds_object((QBObject *)k->data, nullptr)) {
      std::printf("saving failed\n");
      return fail();
    }
  display_message("Creating 3DS file");
  SafeSave save;
  if (!save.open(file_name)) {
    message_dialog("can't open file '%s' for writing: %s", file_name, save.error().c_str());
    return fail();
  }
  FILE *stream = save.stream();
  Lib3dsIo *io = lib3ds_io_new(stream, io_error, io_seek, io_tell, io_read, io_write);
  bool written = io && lib3ds_file_write(export_file, io);
  if (io) lib3ds_io_free(io);
  if (!written) save.fail("");
  if (!save.commit()) {
    std::printf("lib3ds_file_save(file, %s) failed\n", file_name);
    message_dialog("can't write file '%s': %s", file_name, save.error().c_str());
    return fail();
  }
  display_message("Saving to %s succeeded.", file_name);
  lib3ds_file_free(export_file);
  export_file = nullptr;
  local_materials.clear();
  if (texture_name_shortened)
    message_dialog(
        "Warning - one or more texture names needed to be shortened for the 3DS file.\nThis could cause "
        "other software loading this file to fail unless the textures\nare changed or renamed.\n\nNote that "
        "some 3DS loading software requires that the textures\nreside in the same folder as the .3ds file.");
  return 1;
}
