// The glue between the general import library and the scene: materials
// become palette entries and textures, nodes become groups and objects,
// meshes become vertices and surfaces.
#include "fileio/assimp/assimp_import.h"

#include <assimp/material.h>
#include <assimp/scene.h>

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fileio/io/file_transforms.h"
#include "fileio/isolation/import_failure.h"
#include "fileio/io/position_merge.h"
#include "fileio/isolation/reader_process.h"
#include "fileio/isolation/reader_protocol.h"
#include "fileio/assimp/scene_stream.h"
#include "fileio/textures/texture_url.h"
#include "model/geometry_store.h"
#include "model/normals_pass.h"
#include "model/parallel.h"
#include "quib/file_registry.h"
#include "quib/hierarchy.h"
#include "quib/list.h"
#include "quib/material.h"
#include "quib/messages.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/palette.h"
#include "quib/texture.h"
#include "quib/vertex.h"

namespace {

// Per material of the import in progress: its palette index and the id of
// its diffuse texture (-1 for none).
std::vector<int> material_palette_index;
std::vector<int> material_texture_id;

int texture_of_material(unsigned material) {
  return material < material_texture_id.size() ? material_texture_id[material] : -1;
}

int palette_of_material(unsigned material) {
  return material < material_palette_index.size() ? material_palette_index[material] : 1;
}

// The surfaces and vertices of each object the import in progress filled,
// in list order, for the normal pass at its end.
struct FilledLists {
  std::vector<Surface *> surfaces;
  std::vector<Vertex *> vertices;
};
std::unordered_map<QBObject *, FilledLists> *filled_lists = nullptr;

// The library's stand-in name for the skin of a model whose file names
// none (Quake II models).
const char kUnnamedSkin[] = "$texture_dummy.bmp";

// The texture name to look for: the name the file gives, or, for a skin it
// leaves unnamed, the model's own name with the stand-in's suffix, so that
// "sydney.bmp" beside "sydney.md2" is found as any named texture would be.
std::string texture_name_to_search(const char *file_name, const char *texture_name) {
  if (std::strcmp(texture_name, kUnnamedSkin) != 0) return texture_name;
  std::string bare = file_name;
  size_t slash = bare.find_last_of("/\\");
  if (slash != std::string::npos) bare.erase(0, slash + 1);
  size_t dot = bare.rfind('.');
  if (dot != std::string::npos && dot > 0) bare.erase(dot);
  return bare + std::strrchr(kUnnamedSkin, '.');
}

// X3D and VRML give a texture as a list of quoted URLs, of which the
// library hands on the text between the outer quotes ("a.png"" "b.gif"):
// the first name the texture search finds, else the first name. Any other
// name is kept. Names are looked for with slashes for backslashes, as the
// texture is then loaded.
std::string first_texture_of_list(const char *file_name, const char *texture_name) {
  std::string text = texture_name;
  if (text.find('"') == std::string::npos) return text;
  std::vector<std::string> names;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('"', at);
    if (end == std::string::npos) end = text.size();
    std::string name = text.substr(at, end - at);
    size_t first = name.find_first_not_of(" \t\r\n,");
    size_t last = name.find_last_not_of(" \t\r\n,");
    if (first != std::string::npos) names.push_back(name.substr(first, last - first + 1));
    at = end + 1;
  }
  if (names.empty()) return text;
  for (const std::string &name : names)
    if (search_texture_unbackslashed(file_name, name.c_str())) return name;
  return names[0];
}

// Whether a texture name may be a file URL: any name of a COLLADA model,
// and names that start with the scheme.
bool names_by_url(const char *file_name, const std::string &texture_name) {
  if (strncasecmp(texture_name.c_str(), "file:", 5) == 0) return true;
  const char *dot = std::strrchr(file_name, '.');
  return dot && (strcasecmp(dot, ".dae") == 0 || strcasecmp(dot, ".zae") == 0);
}

void read_material(const aiMaterial *material, const char *file_name) {
  material_template_t t;
  qb_material_template_init(&t);
  aiString name;
  bool named = aiGetMaterialString(material, AI_MATKEY_NAME, &name) == AI_SUCCESS;
  if (named) std::printf("\nmaterial %s\n", name.C_Str());
  aiColor4D colour;
  if (aiGetMaterialColor(material, AI_MATKEY_COLOR_DIFFUSE, &colour) == AI_SUCCESS) {
    t.rgb[0] = colour.r, t.rgb[1] = colour.g, t.rgb[2] = colour.b;
  }
  if (aiGetMaterialColor(material, AI_MATKEY_COLOR_AMBIENT, &colour) == AI_SUCCESS) {
    t.ambient[0] = colour.r, t.ambient[1] = colour.g, t.ambient[2] = colour.b;
  }
  if (aiGetMaterialColor(material, AI_MATKEY_COLOR_SPECULAR, &colour) == AI_SUCCESS) {
    t.specular[0] = colour.r, t.specular[1] = colour.g, t.specular[2] = colour.b;
  }
  if (aiGetMaterialColor(material, AI_MATKEY_COLOR_EMISSIVE, &colour) == AI_SUCCESS) {
    t.emissive[0] = colour.r, t.emissive[1] = colour.g, t.emissive[2] = colour.b;
  }
  float value = 0;
  unsigned int count = 1;
  if (aiGetMaterialFloatArray(material, AI_MATKEY_SHININESS, &value, &count) == AI_SUCCESS)
    t.shininess = value;
  count = 1;
  if (aiGetMaterialFloatArray(material, AI_MATKEY_OPACITY, &value, &count) == AI_SUCCESS) {
    // The library's opacity is 1 for opaque; the palette's transparency is
    // 0 for opaque.
    if (value < 0 || value > 1)
      std::printf("MATKEY_OPACITY out of range (%f)\n", value);
    else
      t.transparency = 1.0f - value;
  }
  material_palette_index.push_back(qb_palette_get_new_material_index2(&t, named ? name.C_Str() : ""));
  aiString path;
  int id = -1;
  if (aiGetMaterialTexture(material, aiTextureType_DIFFUSE, 0, &path) == AI_SUCCESS) {
    std::string searched = texture_name_to_search(file_name, first_texture_of_list(file_name, path.C_Str()).c_str());
    // COLLADA names its images by URL ("file://..\maps\wood.jpg", escapes
    // such as %20): the path it stands for is found from the model.
    if (names_by_url(file_name, searched))
      if (const char *found = search_texture_url(file_name, searched.c_str())) searched = found;
    id = search_and_load_texture(file_name, searched.c_str());
  }
  material_texture_id.push_back(id);
}

// The node's matrix (applied to column vectors) as the object's location and
// rotation (the transposed upper-left 3x3 part, for row vectors).
void set_node_transform(QBObject *object, const aiNode *node) {
  const aiMatrix4x4 &m = node->mTransformation;
  object->loc.x = m.a4;
  object->loc.y = m.b4;
  object->loc.z = m.c4;
  const float r[9] = {m.a1, m.b1, m.c1, m.a2, m.b2, m.c2, m.a3, m.b3, m.c3};
  for (int i = 0; i < 9; i++) object->rotation[i] = r[i];
}

// A run of one mesh's faces turned into surfaces: a list of them in face
// order and the surfaces themselves.
struct FacePiece {
  const aiMesh *mesh = nullptr;
  unsigned begin = 0, end = 0;
  size_t offset = 0;  // of the mesh's first vertex among all the meshes'
  GeomStore *store = nullptr;
  listitem *head = nullptr, *tail = nullptr;
  std::vector<Surface *> made;
  long bad_indices = 0;
  long degenerate = 0;
  long unusable = 0;  // faces of no corners or too many to count
};

// Faces left out of the import in progress because they have too few
// different corners to be a surface.
long degenerate_faces = 0;

// Whether a face names enough different vertices to be a surface: two for
// a line (a face of two indices), three for a polygon. Corners naming a
// point the mesh does not have are not counted. The vertices are those the
// close-position join leaves (`root`, by the mesh's point number), so a
// face whose corners that join makes one closes up too.
bool face_has_enough_corners(const aiFace &face, const aiMesh *mesh, const uint32_t *root) {
  const unsigned needed = face.mNumIndices == 2 ? 2 : 3;
  uint32_t seen[2] = {0, 0};
  unsigned distinct = 0;
  for (unsigned k = 0; k < face.mNumIndices; k++) {
    unsigned a = face.mIndices[k];
    if (a >= mesh->mNumVertices) continue;
    uint32_t v = root[a];
    bool repeat = false;
    for (unsigned i = 0; i < distinct; i++) repeat |= seen[i] == v;
    if (repeat) continue;
    if (++distinct == needed) return true;
    seen[distinct - 1] = v;
  }
  return false;
}

// Whether a face has corners a surface can hold (a surface counts its
// corners in 16 bits).
bool face_is_usable(const aiFace &face) {
  return face.mNumIndices != 0 && face.mNumIndices <= 0xFFFF && face.mIndices;
}

// Whether a face of the mesh makes a surface: a polygon of fewer than three
// different corners (or a line whose two ends are one vertex) encloses
// nothing.
bool face_makes_surface(const aiFace &face, const aiMesh *mesh, const uint32_t *root) {
  return face_is_usable(face) && face_has_enough_corners(face, mesh, root);
}

// The vertices that only faces left out named: they are taken out of the
// object again and freed, so they neither stay loose nor widen the box of
// what was read. A vertex no face names at all stays, as the file has it.
void drop_vertices_of_dropped_faces(const std::vector<const aiMesh *> &meshes, const std::vector<uint32_t> &root,
                                    const std::vector<Vertex *> &made, QBObject *object, FilledLists *kept) {
  enum : unsigned char { kNamedByDropped = 1, kNamedByKept = 2 };
  std::vector<unsigned char> named(root.size(), 0);
  size_t offset = 0;
  for (const aiMesh *mesh : meshes) {
    const uint32_t *mesh_root = root.data() + offset;
    for (unsigned f = 0; f < mesh->mNumFaces; f++) {
      const aiFace &face = mesh->mFaces[f];
      if (!face.mIndices) continue;
      const unsigned char mark = face_makes_surface(face, mesh, mesh_root) ? kNamedByKept : kNamedByDropped;
      for (unsigned k = 0; k < face.mNumIndices; k++)
        if (face.mIndices[k] < mesh->mNumVertices) named[mesh_root[face.mIndices[k]]] |= mark;
    }
    offset += mesh->mNumVertices;
  }
  listitem *loose = nullptr;
  std::unordered_set<Vertex *> gone;
  for (size_t i = 0; i < root.size(); i++)
    if (root[i] == i && named[i] == kNamedByDropped && made[i]) {
      list_add_item_head(&loose, made[i]);
      gone.insert(made[i]);
    }
  if (!loose) return;
  qb_object_remove_vertexlist(object, loose);
  for (listitem *l = loose; l; l = l->next) vertex_free((Vertex *)l->data);
  list_free(&loose);
  if (kept) {
    std::vector<Vertex *> &v = kept->vertices;
    v.erase(std::remove_if(v.begin(), v.end(), [&gone](Vertex *x) { return gone.count(x) != 0; }), v.end());
  }
}

constexpr unsigned kFacesPerPiece = 16384;
// Vertices: fewer than this are made on the calling thread alone, more in
// runs of kVerticesPerRun.
constexpr size_t kParallelVertices = 32768;
constexpr size_t kVerticesPerRun = 16384;
// Fewer faces than this are built on the calling thread alone.
constexpr size_t kParallelFaces = 65536;

// Vertices and faces of the meshes into the object; vertices closer than the
// tolerance are joined, across all the meshes given.
void fill_object(const std::vector<const aiMesh *> &meshes, QBObject *object) {
  size_t total = 0, faces = 0;
  for (const aiMesh *mesh : meshes) total += mesh->mNumVertices, faces += mesh->mNumFaces;
  GeomScope scope(object, 2 * total + 8 * faces);
  display_message("Optimizing %zu vertices...", total);
  std::vector<float> packed;
  const float *xyz;
  if (meshes.size() == 1 && sizeof(aiVector3D) == 3 * sizeof(float)) {
    xyz = reinterpret_cast<const float *>(meshes[0]->mVertices);
  } else {
    packed.reserve(3 * total);
    for (const aiMesh *mesh : meshes)
      for (unsigned i = 0; i < mesh->mNumVertices; i++) {
        const aiVector3D &p = mesh->mVertices[i];
        packed.insert(packed.end(), {p.x, p.y, p.z});
      }
    xyz = packed.data();
  }
  std::vector<uint32_t> root = merge_close_positions(xyz, total, kAssimpMergeTolerance);
  std::vector<Vertex *> made(total, nullptr);
  // A new object's lists are kept for the normal pass (vertices go in at
  // the head, so the list runs from the last made).
  FilledLists *kept = nullptr;
  if (filled_lists && !object->geom.vertexlist && !object->geom.surfacelist && !filled_lists->count(object))
    kept = &(*filled_lists)[object];
  if (total >= kParallelVertices && qb_worker_count() > 1) {
    // Side by side in runs of points, each thread in a store of its own;
    // each run's list is joined in front of the runs before it, so the list
    // is the one made one by one.
    struct VertexRun {
      size_t begin, end;
      GeomStore *store;
      listitem *head = nullptr, *last = nullptr;
      int count = 0;
    };
    std::vector<VertexRun> runs;
    for (size_t b = 0; b < total; b += kVerticesPerRun)
      runs.push_back(VertexRun{b, std::min(total, b + kVerticesPerRun), geom_store_new()});
    for (VertexRun &run : runs) geom_store_hold(run.store);
    parallel_tasks(runs.size(), [&](size_t k) {
      VertexRun &run = runs[k];
      GeomScope own(run.store);
      // One chunk each for the run's vertices and list nodes.
      geom_store_reserve(run.store, GEOM_VERTEX, run.end - run.begin);
      geom_store_reserve(run.store, GEOM_NODE, run.end - run.begin);
      for (size_t i = run.begin; i < run.end; i++)
        if (root[i] == i) {
          Vertex *v = new_vertex_set(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
          v->owner = object;
          list_add_item_head(&run.head, v);
          if (!run.last) run.last = run.head;
          made[i] = v;
          run.count++;
        }
    });
    GeomStore *into = geom_store_of_object(object, true);
    for (VertexRun &run : runs) {
      geom_store_merge(into, run.store);
      geom_store_let_go(run.store);
      if (!run.head) continue;
      run.last->next = object->geom.vertexlist;
      object->geom.vertexlist = run.head;
      object->geom.numvert += run.count;
      object->flags |= OBJECT_CHANGED;
    }
  } else {
    for (size_t i = 0; i < total; i++)
      if (root[i] == i) {
        made[i] = new_vertex_set(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
        object_add_vertex_head(object, made[i]);
      }
  }
  if (kept) {
    for (size_t i = total; i-- > 0;)
      if (root[i] == i) kept->vertices.push_back(made[i]);
    kept->surfaces.reserve(faces);
  }
  // The faces in pieces, in mesh and face order; big imports build the
  // pieces' surfaces side by side, each thread in a store of its own, and
  // join them in order.
  std::vector<FacePiece> pieces;
  size_t offset = 0;
  for (const aiMesh *mesh : meshes) {
    for (unsigned f = 0; f < mesh->mNumFaces; f += kFacesPerPiece) {
      FacePiece piece;
      piece.mesh = mesh;
      piece.begin = f;
      piece.end = mesh->mNumFaces - f > kFacesPerPiece ? f + kFacesPerPiece : mesh->mNumFaces;
      piece.offset = offset;
      pieces.push_back(std::move(piece));
    }
    offset += mesh->mNumVertices;
  }
  const bool side_by_side = faces >= kParallelFaces && pieces.size() > 1 && qb_worker_count() > 1;
  auto build = [&](FacePiece &piece) {
    const aiMesh *mesh = piece.mesh;
    const aiVector3D *uv = mesh->HasTextureCoords(0) ? mesh->mTextureCoords[0] : nullptr;
    const unsigned short col = (unsigned short)palette_of_material(mesh->mMaterialIndex);
    piece.made.reserve(piece.end - piece.begin);
    for (unsigned f = piece.begin; f < piece.end; f++) {
      const aiFace &face = mesh->mFaces[f];
      if (!face_is_usable(face)) {
        piece.unusable++;
        continue;
      }
      if (!face_has_enough_corners(face, mesh, root.data() + piece.offset)) {
        piece.degenerate++;
        continue;
      }
      Surface *s = new_surface();
      if (face.mNumIndices == 2) surface_set_type(s, SURFACE_LINE);
      // The corners in order, each after the last (new_surface flags the
      // normal out of date).
      listitem *last = nullptr;
      for (unsigned k = 0; k < face.mNumIndices; k++) {
        unsigned a = face.mIndices[k];
        if (a >= mesh->mNumVertices) {
          piece.bad_indices++;
          continue;
        }
        last = list_add_item_fast(&s->svlist, last,
                                  new_svertex(made[root[piece.offset + a]], uv ? uv[a].x : 0.0f, uv ? uv[a].y : 0.0f));
        s->numvert++;
      }
      s->col = col;
      s->owner = object;
      piece.tail = list_add_item_fast(&piece.head, piece.tail, s);
      piece.made.push_back(s);
    }
  };
  if (side_by_side) {
    for (FacePiece &piece : pieces) {
      piece.store = geom_store_new();
      geom_store_hold(piece.store);
    }
    parallel_tasks(pieces.size(), [&](size_t k) {
      GeomScope own(pieces[k].store);
      // One chunk each for the piece's surfaces, corners and list nodes.
      const FacePiece &piece = pieces[k];
      size_t corners = 0;
      for (unsigned f = piece.begin; f < piece.end; f++) {
        const unsigned k = piece.mesh->mFaces[f].mNumIndices;
        if (k <= 0xFFFF) corners += k;
      }
      geom_store_reserve(piece.store, GEOM_SURFACE, piece.end - piece.begin);
      geom_store_reserve(piece.store, GEOM_CORNER, corners);
      geom_store_reserve(piece.store, GEOM_NODE, corners + (piece.end - piece.begin));
      build(pieces[k]);
    });
    GeomStore *into = geom_store_of_object(object, true);
    for (FacePiece &piece : pieces) {
      geom_store_merge(into, piece.store);
      geom_store_let_go(piece.store);
    }
  } else {
    for (FacePiece &piece : pieces) build(piece);
  }
  // The pieces' lists after the object's surfaces, in order.
  listitem *tail = object->geom.surfacelist;
  while (tail && tail->next) tail = tail->next;
  long bad_indices = 0, degenerate = 0, unusable = 0;
  for (FacePiece &piece : pieces) {
    bad_indices += piece.bad_indices;
    degenerate += piece.degenerate;
    unusable += piece.unusable;
    if (!piece.head) continue;
    if (tail) tail->next = piece.head;
    else object->geom.surfacelist = piece.head;
    tail = piece.tail;
    object->geom.numsurface += (int)piece.made.size();
    if (kept) kept->surfaces.insert(kept->surfaces.end(), piece.made.begin(), piece.made.end());
  }
  if (degenerate || unusable) drop_vertices_of_dropped_faces(meshes, root, made, object, kept);
  if (faces) object->flags |= OBJECT_CHANGED;
  qb_object_touch(object);
  if (bad_indices)
    std::printf("%ld face corners name vertices the mesh does not have; left out\n", bad_indices);
  if (degenerate) std::printf("%ld faces have fewer than three different corners; left out\n", degenerate);
  degenerate_faces += degenerate;
}

}  // namespace

QBObject *assimp_mesh_to_object(const aiMesh *mesh, QBObject *object) {
  fill_object({mesh}, object);
  int id = texture_of_material(mesh->mMaterialIndex);
  if (id >= 0) object_texture_set(object, id);
  return object;
}

QBObject *assimp_meshes_to_object(const std::vector<const aiMesh *> &meshes, QBObject *object) {
  fill_object(meshes, object);
  return object;
}

// A filled object goes under the parent; one whose faces all came to
// nothing is dropped with its loose vertices.
static bool add_filled_object(QBObject *parent, QBObject *o) {
  if (!o->geom.surfacelist) {
    if (filled_lists) filled_lists->erase(o);
    object_delete(o);
    return false;
  }
  object_add_child(parent, o);
  return true;
}

int assimp_node_to_objects(const aiNode *node, QBObject *parent, const aiScene *scene) {
  int added = 0;
  if (node->mNumMeshes) {
    std::vector<const aiMesh *> textured, plain;
    for (unsigned k = 0; k < node->mNumMeshes; k++) {
      unsigned index = node->mMeshes[k];
      if (index >= scene->mNumMeshes) continue;
      const aiMesh *mesh = scene->mMeshes[index];
      if (!mesh || mesh->mNumFaces == 0) continue;
      (texture_of_material(mesh->mMaterialIndex) >= 0 ? textured : plain).push_back(mesh);
    }
    for (const aiMesh *mesh : textured) {
      QBObject *o = qb_new_object();
      qb_object_set_name(o, node->mName.C_Str());
      set_node_transform(o, node);
      assimp_mesh_to_object(mesh, o);
      if (add_filled_object(parent, o)) added++;
    }
    if (!plain.empty()) {
      QBObject *o = qb_new_object();
      qb_object_set_name(o, node->mName.C_Str());
      set_node_transform(o, node);
      assimp_meshes_to_object(plain, o);
      if (add_filled_object(parent, o)) added++;
    }
  }
  if (node->mNumChildren) {
    QBObject *group = qb_new_group();
    qb_object_set_name(group, node->mName.C_Str());
    set_node_transform(group, node);
    int below = 0;
    for (unsigned k = 0; k < node->mNumChildren; k++)
      below += assimp_node_to_objects(node->mChildren[k], group, scene);
    if (below) {
      object_add_child(parent, group);
      added++;
    } else {
      object_delete(group);
    }
  }
  return added;
}

static bool tree_has_surfaces(const QBObject *object) {
  if (object->geom.surfacelist) return true;
  for (const listitem *l = object->children; l; l = l->next)
    if (tree_has_surfaces((const QBObject *)l->data)) return true;
  return false;
}

QBObject *assimp_scene_to_world(const aiScene *scene, const char *file_name) {
  display_message("assembling...");
  material_palette_index.clear();
  material_texture_id.clear();
  for (unsigned i = 0; i < scene->mNumMaterials; i++) read_material(scene->mMaterials[i], file_name);

  std::unordered_map<QBObject *, FilledLists> lists;
  filled_lists = &lists;
  degenerate_faces = 0;
  QBObject *world = qb_new_world();
  const aiNode *root = scene->mRootNode;
  if (root && root->mNumChildren) {
    for (unsigned k = 0; k < root->mNumChildren; k++) assimp_node_to_objects(root->mChildren[k], world, scene);
    object_apply_file_transforms(world);
  } else {
    for (unsigned i = 0; i < scene->mNumMeshes; i++) {
      // As under a node, a mesh without faces makes no object (a file cut
      // short in its vertices reads as one): a file of nothing else is
      // refused, not loaded as an empty object.
      if (!scene->mMeshes[i] || scene->mMeshes[i]->mNumFaces == 0) continue;
      QBObject *o = qb_new_object();
      assimp_mesh_to_object(scene->mMeshes[i], o);
      add_filled_object(world, o);
    }
  }
  filled_lists = nullptr;
  material_palette_index.clear();
  material_texture_id.clear();
  // A file whose faces all came to nothing (cut short, every corner naming
  // a vertex that is not there) holds no model: refused, not loaded as
  // empty objects.
  if (!tree_has_surfaces(world)) {
    object_delete(world);
    return nullptr;
  }
  // Every normal of the new objects is out of date: one full pass each,
  // over the lists kept while filling them.
  object_calc_normals_force_with(world, [&lists](QBObject *o, const std::vector<Surface *> **surfaces,
                                                 const std::vector<Vertex *> **vertices) {
    auto found = lists.find(o);
    if (found == lists.end() || found->second.surfaces.size() != (size_t)o->geom.numsurface ||
        found->second.vertices.size() != (size_t)o->geom.numvert)
      return false;
    *surfaces = &found->second.surfaces;
    *vertices = &found->second.vertices;
    return true;
  });
  return world;
}

QBObject *assimp_build_world(const char *file_name) {
  display_message("reading file");
  // The library reads in a process of its own; what comes back is checked
  // by our own decoder before the glue sees it.
  ReaderResult read = run_reader(READER_JOB_SCENE, file_name);
  DecodedScene *scene = nullptr;
  if (read.status == ReaderStatus::Done) {
    std::string fault;
    // An answer in the sealed shared file is read where it lies.
    scene = read.mapped ? decode_import_scene_in_place(read.bytes(), read.size(), read.mapped, &fault)
                        : decode_import_scene(read.bytes(), read.size(), &fault);
    if (!scene) read.reason = "the reader's answer was damaged: " + fault;
  }
  if (!scene) note_reader_failure(read);
  const std::string &reason = read.reason;
  if (!scene) {
    std::printf("error importing file: %s\n", reason.c_str());
    display_message("error importing file: %s", reason.c_str());
    return nullptr;
  }
  QBObject *world = assimp_scene_to_world(scene, file_name);
  delete scene;
  if (!world) {
    if (degenerate_faces)
      note_import_failure("the file holds no objects: its " + std::to_string(degenerate_faces) +
                          (degenerate_faces == 1 ? " face has" : " faces have") +
                          " fewer than three different corners");
    else
      note_import_failure("the file holds no objects");
  }
  return world;
}

QBObject *assimp_import_file(const char *file_name) { return assimp_build_world(file_name); }

int register_assimp_file_handlers(void) {
  static const char *const formats[][3] = {
      {"FBX", ".fbx", "FBX (Autodesk)"},
      {"COLLADA", ".dae", "Collada"},
      {"GLTF", ".gltf", "GL Transmission Format"},
      {"GLTFB", ".glb", "glb"},
      {"BLENDER", ".blend", "Blender"},
      {"3DS", ".ase", "3D Studio ASE"},
      {"XGL", ".xgl", "XGL"},
      {"XGLZ", ".zgl", "ZGL"},
      {"PLY", ".ply", "Stanford Polygon Library "},
      {"DXF", ".dxf", "DXF Autocad"},
      {"LWO", ".lwo", "Lightwave Object"},
      {"LWS", ".lws", "Lightwave Scene"},
      {"LXO", ".lxo", "Modo"},
      {"STL", ".stl", "STL"},
      {"X", ".x", "Meshframe"},
      {"MS3D", ".ms3d", "Milkshape"},
      {"COB", ".cob", "Truespace COB"},
      {"SCN", ".scn", "Truespace SCN"},
      {"OGREXML", ".xml", "OGRE XML"},
      {"ITTLICHTM", ".irrmesh", "Irrlicht Mesh"},
      {"QUAKEMDL", ".mdl", "Quake 1"},
      {"QUAKEMD2", ".md2", "Quake II Mesh"},
      {"QUAKEMD3", ".md3", "Quake III Mesh"},
      {"QUAKEPK3", ".pk3", "Quake III Map/BSP"},
      {"DOOM3", ".md5", "Doom 3"},
      {"VALVESMD", ".smd", "Valve Model SMD"},
      {"VALVEVTA", ".vta", "Valve Model VTA"},
      {"OGEX", ".ogex", "Open Game Engine Exchange"},
      {"UNREAL3D", ".3d", "Unreal 3D"},
      {"X3D", ".x3d", "X3D"},
      {"BLITZ3D", ".b3d", "Blitz 3D"},
      {"QUICK3D", ".q3d", "Quick3D"},
      {"QUICK3DS", ".q3s", "Quick3D"},
      {"NFF", ".nff", "Neutral File Format"},
      {"SENSE8", ".nff", "Sense8 WorldToolKit "},
      {"OFF", ".off", "Object File Format"},
      {"POVRAW", ".raw", "PovRAY Raw"},
      {"TERRAGEN", ".ter", "Terragen Terrain"},
      {"3DGAMEM", ".mdl", "3D GameStudio (3DGS)"},
      {"3DGAMET", ".x3d", "3D GameStudio (3DGS) Terrain"},
      // With its dot, like every other row, so that the suffix is found.
      {"NENDO", ".ndo", "Izware Nendo"},
  };
  int result = 0;
  for (const auto &f : formats) result = qb_register_file_importer(f[0], f[1], f[2], assimp_import_file, "internal (Assimp)");
  return result;
}

void assimp_print_node_matrix(const aiNode *node) {
  const aiMatrix4x4 &m = node->mTransformation;
  std::printf("MATRIX:\n  %f %f %f %f\n", m.a1, m.a2, m.a3, m.a4);
  std::printf("  %f %f %f %f\n", m.b1, m.b2, m.b3, m.b4);
  std::printf("  %f %f %f %f\n", m.c1, m.c2, m.c3, m.c4);
  std::printf("  %f %f %f %f\n\n", m.d1, m.d2, m.d3, m.d4);
  std::printf("translation %f %f %f\n", m.a4, m.b4, m.c4);
}
