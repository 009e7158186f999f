// The import library's scene to and from our binary stream (byte_stream.h).
// Layout: "QBSCENE2"; materials (count, then name, a bit set of the values
// present and those values, texture path); meshes (count, then material,
// positions, optional first texture coordinates, faces); the root node
// (name, matrix, mesh indices, children, recursively). Every field is a
// multiple of four bytes (texts are padded with zeros), so that in a stream
// that starts aligned the positions and face corners can be read in place.
#include "fileio/assimp/scene_stream.h"

#include <assimp/material.h>
#include <assimp/scene.h>

#include <memory>
#include <vector>

#include "fileio/io/byte_stream.h"

namespace {

const char kMagic[] = "QBSCENE2";

// Positions and face indices travel as plain arrays.
static_assert(sizeof(aiVector3D) == 3 * sizeof(float), "aiVector3D is three packed floats");
static_assert(sizeof(unsigned) == sizeof(uint32_t), "face indices are 32 bits");

enum MaterialValue : uint32_t {
  kDiffuse = 1,
  kAmbient = 2,
  kSpecular = 4,
  kEmissive = 8,
  kShininess = 16,
  kOpacity = 32,
  kTexture = 64,
  kName = 128,
};

// ---------------------------------------------------------------- encode

void encode_material(ByteWriter &w, const aiMaterial *m) {
  uint32_t present = 0;
  aiString name, path;
  aiColor4D c[4];
  float shininess = 0, opacity = 1;
  unsigned n = 1;
  if (aiGetMaterialString(m, AI_MATKEY_NAME, &name) == AI_SUCCESS) present |= kName;
  if (aiGetMaterialColor(m, AI_MATKEY_COLOR_DIFFUSE, &c[0]) == AI_SUCCESS) present |= kDiffuse;
  if (aiGetMaterialColor(m, AI_MATKEY_COLOR_AMBIENT, &c[1]) == AI_SUCCESS) present |= kAmbient;
  if (aiGetMaterialColor(m, AI_MATKEY_COLOR_SPECULAR, &c[2]) == AI_SUCCESS) present |= kSpecular;
  if (aiGetMaterialColor(m, AI_MATKEY_COLOR_EMISSIVE, &c[3]) == AI_SUCCESS) present |= kEmissive;
  if (aiGetMaterialFloatArray(m, AI_MATKEY_SHININESS, &shininess, &n) == AI_SUCCESS) present |= kShininess;
  n = 1;
  if (aiGetMaterialFloatArray(m, AI_MATKEY_OPACITY, &opacity, &n) == AI_SUCCESS) present |= kOpacity;
  if (aiGetMaterialTexture(m, aiTextureType_DIFFUSE, 0, &path) == AI_SUCCESS) present |= kTexture;
  w.u32(present);
  w.text_aligned(present & kName ? name.C_Str() : "", MAXLEN);
  for (int i = 0; i < 4; i++)
    if (present & (kDiffuse << i)) w.floats(&c[i].r, 3);
  if (present & kShininess) w.f32(shininess);
  if (present & kOpacity) w.f32(opacity);
  w.text_aligned(present & kTexture ? path.C_Str() : "", MAXLEN);
}

void encode_mesh(ByteWriter &w, const aiMesh *m) {
  uint32_t vertices = m->mVertices ? m->mNumVertices : 0;
  w.u32(m->mMaterialIndex);
  w.u32(vertices);
  w.floats(vertices ? &m->mVertices[0].x : nullptr, 3 * (size_t)vertices);
  const aiVector3D *uv = m->mTextureCoords[0];
  w.u32(uv && vertices ? 1 : 0);
  if (uv && vertices && w.counting()) {
    w.skip(8 * (size_t)vertices);
  } else if (uv && vertices) {
    std::vector<float> pairs(2 * (size_t)vertices);
    for (uint32_t i = 0; i < vertices; i++) pairs[2 * i] = uv[i].x, pairs[2 * i + 1] = uv[i].y;
    w.floats(pairs.data(), pairs.size());
  }
  uint32_t faces = m->mFaces ? m->mNumFaces : 0;
  w.u32(faces);
  if (w.counting()) {
    // Only the size: each face's corner count and corners.
    size_t words = faces;
    for (uint32_t f = 0; f < faces; f++) words += m->mFaces[f].mIndices ? m->mFaces[f].mNumIndices : 0;
    w.skip(4 * words);
    return;
  }
  std::vector<uint32_t> face_words;
  for (uint32_t f = 0; f < faces; f++) {
    const aiFace &face = m->mFaces[f];
    uint32_t k = face.mIndices ? face.mNumIndices : 0;
    face_words.push_back(k);
    face_words.insert(face_words.end(), face.mIndices, face.mIndices + k);
    if (face_words.size() > 65536) {
      w.u32s(face_words.data(), face_words.size());
      face_words.clear();
    }
  }
  w.u32s(face_words.data(), face_words.size());
}

void encode_node(ByteWriter &w, const aiNode *node, int depth) {
  w.text_aligned(node->mName.C_Str(), MAXLEN);
  w.floats(&node->mTransformation.a1, 16);
  w.u32(node->mNumMeshes);
  for (unsigned i = 0; i < node->mNumMeshes; i++) w.u32(node->mMeshes[i]);
  // Deeper trees are cut here rather than refused by the program.
  unsigned children = depth + 1 < kSceneStreamMaxDepth ? node->mNumChildren : 0;
  w.u32(children);
  for (unsigned i = 0; i < children; i++) encode_node(w, node->mChildren[i], depth + 1);
}

// ---------------------------------------------------------------- decode

bool decode_material(ByteReader &r, aiMaterial *m) {
  uint32_t present;
  std::string name, path;
  if (!r.u32(&present) || !r.text_aligned(&name, MAXLEN - 1)) return false;
  if (present & kName) {
    aiString s(name);
    m->AddProperty(&s, AI_MATKEY_NAME);
  }
  const char *keys[4] = {"$clr.diffuse", "$clr.ambient", "$clr.specular", "$clr.emissive"};
  for (int i = 0; i < 4; i++) {
    if (!(present & (kDiffuse << i))) continue;
    aiColor3D c;
    if (!r.floats(&c.r, 3)) return false;
    m->AddProperty(&c, 1, keys[i], 0, 0);
  }
  float value;
  if (present & kShininess) {
    if (!r.f32(&value)) return false;
    m->AddProperty(&value, 1, AI_MATKEY_SHININESS);
  }
  if (present & kOpacity) {
    if (!r.f32(&value)) return false;
    m->AddProperty(&value, 1, AI_MATKEY_OPACITY);
  }
  if (!r.text_aligned(&path, MAXLEN - 1)) return false;
  if (present & kTexture) {
    aiString s(path);
    m->AddProperty(&s, AI_MATKEY_TEXTURE_DIFFUSE(0));
  }
  return true;
}

// The corners of all `faces` faces ahead, when every face reads whole (0
// and false otherwise: the faces are then read one by one, which names the
// fault).
bool count_corners(ByteReader r, uint32_t faces, size_t *corners) {
  size_t total = 0;
  for (uint32_t f = 0; f < faces; f++) {
    uint32_t k;
    if (!r.count(&k, 4, "face size") || !r.skip((size_t)k * 4)) return false;
    total += k;
  }
  *corners = total;
  return true;
}

// Arrays of floats and 32-bit words can be used where they lie in the
// stream: the host's order is the stream's and the place is aligned.
bool usable_in_place(const ByteReader &r) {
  return host_is_little_endian() && (uintptr_t)r.here() % alignof(uint32_t) == 0;
}

bool decode_mesh(ByteReader &r, aiMesh *m, DecodedScene *scene, bool in_place) {
  uint32_t vertices, faces;
  uint32_t has_uv = 0;
  if (!r.u32(&m->mMaterialIndex) || !r.count(&vertices, 12, "vertex count")) return false;
  m->mNumVertices = vertices;
  if (in_place && vertices && usable_in_place(r)) {
    // (Counted against the bytes left above.)
    m->mVertices = reinterpret_cast<aiVector3D *>(const_cast<unsigned char *>(r.here()));
    scene->borrowed_vertices.push_back(m);
    if (!r.skip(12 * (size_t)vertices)) return false;
  } else {
    m->mVertices = new aiVector3D[vertices];
    if (!r.floats(&m->mVertices[0].x, 3 * (size_t)vertices)) return false;
  }
  if (!r.u32(&has_uv)) return false;
  if (has_uv > 1) return r.fail("bad texture-coordinate flag");
  if (has_uv) {
    if (r.left() / 8 < vertices) return r.fail("texture coordinates exceed the data");
    std::vector<float> pairs(2 * (size_t)vertices);
    if (!r.floats(pairs.data(), pairs.size())) return false;
    m->mTextureCoords[0] = new aiVector3D[vertices];
    m->mNumUVComponents[0] = 2;
    for (uint32_t i = 0; i < vertices; i++) m->mTextureCoords[0][i] = aiVector3D(pairs[2 * i], pairs[2 * i + 1], 0);
  }
  if (!r.count(&faces, 4, "face count")) return false;
  m->mFaces = new aiFace[faces];
  m->mNumFaces = faces;
  size_t corners = 0;
  if (in_place && faces && usable_in_place(r) && count_corners(r, faces, &corners)) {
    // Each face's corners where they lie, after its corner count.
    scene->borrowed_faces.push_back(m);
    for (uint32_t f = 0; f < faces; f++) {
      aiFace &face = m->mFaces[f];
      uint32_t k;
      if (!r.count(&k, 4, "face size")) return false;
      face.mIndices = reinterpret_cast<unsigned *>(const_cast<unsigned char *>(r.here()));
      face.mNumIndices = k;
      if (!r.skip(4 * (size_t)k)) return false;
    }
    return true;
  }
  if (faces && count_corners(r, faces, &corners)) {
    // One block for the corners of every face (the scene frees it).
    scene->corner_blocks.push_back({m, std::unique_ptr<unsigned[]>(new unsigned[corners ? corners : 1])});
    unsigned *block = scene->corner_blocks.back().corners.get();
    for (uint32_t f = 0; f < faces; f++) {
      aiFace &face = m->mFaces[f];
      uint32_t k;
      if (!r.count(&k, 4, "face size")) return false;
      face.mIndices = block;
      face.mNumIndices = k;
      if (!r.u32s(block, k)) return false;
      block += k;
    }
    return true;
  }
  for (uint32_t f = 0; f < faces; f++) {
    aiFace &face = m->mFaces[f];
    uint32_t k;
    if (!r.count(&k, 4, "face size")) return false;
    face.mIndices = new unsigned[k];
    face.mNumIndices = k;
    if (!r.u32s(face.mIndices, k)) return false;
  }
  return true;
}

bool decode_node(ByteReader &r, aiNode *node, int depth) {
  if (depth >= kSceneStreamMaxDepth) return r.fail("node tree too deep");
  std::string name;
  uint32_t meshes, children;
  if (!r.text_aligned(&name, MAXLEN - 1)) return false;
  node->mName = aiString(name);
  if (!r.floats(&node->mTransformation.a1, 16) || !r.count(&meshes, 4, "mesh index count")) return false;
  node->mMeshes = new unsigned[meshes];
  node->mNumMeshes = meshes;
  if (!r.u32s(node->mMeshes, meshes)) return false;
  // A child takes at least a name length, a matrix and two counts.
  if (!r.count(&children, 4 + 64 + 8, "child count")) return false;
  node->mChildren = new aiNode *[children]();
  for (uint32_t i = 0; i < children; i++) {
    aiNode *child = new aiNode();
    child->mParent = node;
    node->mChildren[i] = child;
    node->mNumChildren = i + 1;
    if (!decode_node(r, child, depth + 1)) return false;
  }
  return true;
}

}  // namespace

namespace {

void encode_scene(ByteWriter &w, const aiScene *scene) {
  w.bytes(kMagic, sizeof kMagic - 1);
  uint32_t materials = scene->mMaterials ? scene->mNumMaterials : 0;
  w.u32(materials);
  for (uint32_t i = 0; i < materials; i++) encode_material(w, scene->mMaterials[i]);
  uint32_t meshes = scene->mMeshes ? scene->mNumMeshes : 0;
  w.u32(meshes);
  for (uint32_t i = 0; i < meshes; i++) encode_mesh(w, scene->mMeshes[i]);
  w.u32(scene->mRootNode ? 1 : 0);
  if (scene->mRootNode) encode_node(w, scene->mRootNode, 0);
}

}  // namespace

std::string encode_import_scene(const aiScene *scene) {
  std::string out;
  ByteWriter w(&out);
  encode_scene(w, scene);
  return out;
}

size_t import_scene_stream_size(const aiScene *scene) {
  ByteWriter w;
  encode_scene(w, scene);
  return w.size();
}

bool encode_import_scene_into(const aiScene *scene, unsigned char *block, size_t size) {
  ByteWriter w(block, size);
  encode_scene(w, scene);
  return w.fitted() && w.size() == size;
}

DecodedScene::~DecodedScene() {
  // The faces of a mesh whose corners lie in a block or in the stream do
  // not own them, nor does a mesh own positions that lie in the stream.
  for (CornerBlock &b : corner_blocks)
    for (unsigned f = 0; f < b.mesh->mNumFaces; f++) b.mesh->mFaces[f].mIndices = nullptr;
  for (aiMesh *m : borrowed_faces)
    for (unsigned f = 0; f < m->mNumFaces; f++) m->mFaces[f].mIndices = nullptr;
  for (aiMesh *m : borrowed_vertices) m->mVertices = nullptr;
}

namespace {

DecodedScene *decode_scene(const unsigned char *data, size_t size, std::shared_ptr<const void> stream,
                           std::string *error) {
  const bool in_place = stream != nullptr;
  ByteReader r(data, size);
  std::unique_ptr<DecodedScene> scene(new DecodedScene());
  scene->stream = std::move(stream);
  uint32_t materials, meshes;
  uint32_t has_root = 0;
  bool ok = r.expect(kMagic) && r.count(&materials, 8, "material count");
  if (ok) {
    scene->mMaterials = new aiMaterial *[materials]();
    for (uint32_t i = 0; ok && i < materials; i++) {
      scene->mMaterials[i] = new aiMaterial();
      scene->mNumMaterials = i + 1;
      ok = decode_material(r, scene->mMaterials[i]);
    }
  }
  ok = ok && r.count(&meshes, 13, "mesh count");
  if (ok) {
    scene->mMeshes = new aiMesh *[meshes]();
    for (uint32_t i = 0; ok && i < meshes; i++) {
      scene->mMeshes[i] = new aiMesh();
      scene->mNumMeshes = i + 1;
      ok = decode_mesh(r, scene->mMeshes[i], scene.get(), in_place);
    }
  }
  ok = ok && r.u32(&has_root);
  if (ok && has_root > 1) ok = r.fail("bad root flag");
  if (ok && has_root) {
    scene->mRootNode = new aiNode();
    ok = decode_node(r, scene->mRootNode, 0);
  }
  if (ok && !r.at_end()) ok = r.fail("bytes after the scene");
  if (!ok) {
    if (error) *error = r.fault();
    return nullptr;
  }
  return scene.release();
}

}  // namespace

DecodedScene *decode_import_scene(const unsigned char *data, size_t size, std::string *error) {
  return decode_scene(data, size, nullptr, error);
}

DecodedScene *decode_import_scene_in_place(const unsigned char *data, size_t size, std::shared_ptr<const void> stream,
                                           std::string *error) {
  if (!stream) stream = std::shared_ptr<const void>(data, [](const void *) {});
  return decode_scene(data, size, std::move(stream), error);
}
