// lib3ds files to and from our binary stream (byte_stream.h). Layout:
// "QB3DSST1"; materials; meshes; object nodes (each with its children).
// Lists keep lib3ds's order, so the importer sees what it would have seen
// reading the file itself.
#include "fileio/studio3ds/studio_stream.h"

#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <lib3ds/quat.h>
#include <lib3ds/tracks.h>

#include <cstring>

#include "fileio/io/byte_stream.h"

namespace {

// Turns a loaded 3DS file into one flat byte string and back again. The encoder and the decoder go
// through materials, meshes and object nodes in the same order, each list as a count followed by
// its items, so a field added on one side must be added at the same place on the other.
// prepare_3ds_file has to run before encoding, because the node matrices that are written are the
// ones its evaluation computes. While decoding, a new structure is linked into the file before its
// contents are read, so that freeing the file also releases a half-read tree.
const char kMagic[] = "QB3DSST1";
constexpr size_t kName = 63;  // lib3ds keeps names in 64-character arrays
constexpr int kMaxDepth = 512;

void put_name(ByteWriter &w, const char *name) { w.text(name, kName); }

// `out` must have room for kName + 1 bytes, 64 in all. Clearing the whole array first ends the
// text with a zero even when all 63 characters are used. On failure `out` is left as it was.
bool get_name(ByteReader &r, char *out) {
  std::string s;
  if (!r.text(&s, kName)) return false;
  std::memset(out, 0, kName + 1);
  std::memcpy(out, s.data(), s.size());
  return true;
}

void encode_node(ByteWriter &w, Lib3dsNode *node, int depth) {
  put_name(w, node->name);
  put_name(w, node->data.object.instance);
  w.floats(node->data.object.pivot, 3);
  w.floats(&node->matrix[0][0], 16);
  uint32_t children = 0;
  // Matches the depth limit of decode_node: a node at depth 510 still writes its children at 511,
  // but one at 511 writes a count of 0 and its children are dropped. Without this the decoder
  // would refuse the whole file.
  if (depth + 1 < kMaxDepth)
    for (Lib3dsNode *c = node->childs; c; c = c->next) children += c->type == LIB3DS_OBJECT_NODE;
  // The count covers object nodes only, so the loop below must skip the same nodes; one more or
  // less would put the reader out of step.
  w.u32(children);
  if (children)
    for (Lib3dsNode *c = node->childs; c; c = c->next)
      if (c->type == LIB3DS_OBJECT_NODE) encode_node(w, c, depth + 1);
}

bool decode_node(ByteReader &r, Lib3dsNode *node, int depth) {
  if (depth >= kMaxDepth) return r.fail("node tree too deep");
  uint32_t children;
  // The least a node takes: 8 bytes for two empty names, 12 for the pivot, 64 for the matrix and 4
  // for its own child count, 88 in all. A child count that needs more than the bytes left is
  // refused before a node is made.
  if (!get_name(r, node->name) || !get_name(r, node->data.object.instance) ||
      !r.floats(node->data.object.pivot, 3) || !r.floats(&node->matrix[0][0], 16) ||
      !r.count(&children, 8 + 12 + 64 + 4, "child count"))
    return false;
  // Appending through a pointer to the last `next` field keeps the children in stream order
  // without walking the list.
  Lib3dsNode **tail = &node->childs;
  for (uint32_t i = 0; i < children; i++) {
    Lib3dsNode *child = lib3ds_node_new_object();
    if (!child) return r.fail("out of memory");
    // The child is attached before it is decoded: when the recursion fails, it is still reached
    // from the file and freed with it.
    child->parent = node;
    *tail = child;
    tail = &child->next;
    if (!decode_node(r, child, depth + 1)) return false;
  }
  return true;
}

// Reads the fields in the order encode_3ds_file writes them. Of the texture map only the name
// travels.
bool decode_material(ByteReader &r, Lib3dsMaterial *m) {
  uint8_t two_sided = 0;
  if (!get_name(r, m->name) || !r.floats(m->diffuse, 3) || !r.floats(m->ambient, 3) ||
      !r.floats(m->specular, 3) || !r.f32(&m->shininess) || !r.f32(&m->transparency) || !r.u8(&two_sided) ||
      !get_name(r, m->texture1_map.name))
    return false;
  m->two_sided = two_sided != 0;
  return true;
}

bool decode_mesh(ByteReader &r, Lib3dsMesh *m) {
  uint32_t points, texels, faces;
  // 12 bytes are the three floats of a point. A count of zero allocates no list, and a null list
  // is in turn encoded as zero.
  if (!r.floats(&m->matrix[0][0], 16) || !r.count(&points, 12, "point count", 65536)) return false;
  if (points) {
    if (!lib3ds_mesh_new_point_list(m, points)) return r.fail("out of memory");
    for (uint32_t i = 0; i < points; i++)
      if (!r.floats(m->pointL[i].pos, 3)) return false;
  }
  if (!r.count(&texels, 8, "texture coordinate count", 65536)) return false;
  if (texels) {
    if (!lib3ds_mesh_new_texel_list(m, texels)) return r.fail("out of memory");
    for (uint32_t i = 0; i < texels; i++)
      if (!r.floats(m->texelL[i], 2)) return false;
  }
  // 16 bytes are three corners and the smoothing value, 4 each; the material name comes on top, so
  // this is a lower bound.
  if (!r.count(&faces, 16, "face count")) return false;
  if (faces) {
    if (!lib3ds_mesh_new_face_list(m, faces)) return r.fail("out of memory");
    for (uint32_t f = 0; f < faces; f++) {
      Lib3dsFace &face = m->faceL[f];
      for (int k = 0; k < 3; k++) {
        uint32_t p;
        if (!r.u32(&p)) return false;
        // Corners travel as 32 bits but lib3ds stores 16: unchecked, 65536 would turn into corner
        // 0.
        if (p > 0xFFFF) return r.fail("face corner out of range");
        face.points[k] = (Lib3dsWord)p;
      }
      uint32_t smoothing;
      if (!r.u32(&smoothing) || !get_name(r, face.material)) return false;
      face.smoothing = smoothing;
    }
  }
  return true;
}

}  // namespace

// A single key makes each track constant, so the node evaluates to no rotation, no offset and unit
// scale at whatever frame. A track is set up after its key is inserted, since the setup works on
// the keys present. The caller owns the node until it is inserted into a file.
Lib3dsNode *new_keyed_node(void) {
  Lib3dsNode *node = lib3ds_node_new_object();
  if (!node) return nullptr;
  node->parent_id = LIB3DS_NO_PARENT;
  Lib3dsObjectData *d = &node->data.object;
  Lib3dsQuatKey *rot = lib3ds_quat_key_new();
  lib3ds_quat_identity(rot->q);
  lib3ds_quat_track_insert(&d->rot_track, rot);
  lib3ds_quat_track_setup(&d->rot_track);
  Lib3dsLin3Key *pos = lib3ds_lin3_key_new();
  pos->value[0] = pos->value[1] = pos->value[2] = 0;
  lib3ds_lin3_track_insert(&d->pos_track, pos);
  lib3ds_lin3_track_setup(&d->pos_track);
  Lib3dsLin3Key *scale = lib3ds_lin3_key_new();
  scale->value[0] = scale->value[1] = scale->value[2] = 1;
  lib3ds_lin3_track_insert(&d->scl_track, scale);
  lib3ds_lin3_track_setup(&d->scl_track);
  return node;
}

void prepare_3ds_file(Lib3dsFile *file) {
  // Evaluation fills the node matrices that encode_node writes. A file that has nodes of its own
  // needs nothing more.
  lib3ds_file_eval(file, 0);
  if (file->nodes) return;
  int added = 0;
  for (Lib3dsMesh *mesh = file->meshes; mesh; mesh = mesh->next) {
    Lib3dsNode *node = new_keyed_node();
    if (!node) break;
    // lib3ds ties a node to its mesh by equal names, so the name is the link between the two.
    std::memcpy(node->name, mesh->name, sizeof node->name);
    node->node_id = (Lib3dsWord)added++;
    lib3ds_file_insert_node(file, node);
  }
  // The new nodes need their frames too.
  lib3ds_file_eval(file, 0);
}

std::string encode_3ds_file(Lib3dsFile *file) {
  std::string out;
  ByteWriter w(&out);
  // The terminating zero of the array is not part of the stream.
  w.bytes(kMagic, sizeof kMagic - 1);
  uint32_t n = 0;
  for (Lib3dsMaterial *m = file->materials; m; m = m->next) n++;
  w.u32(n);
  for (Lib3dsMaterial *m = file->materials; m; m = m->next) {
    put_name(w, m->name);
    w.floats(m->diffuse, 3);
    w.floats(m->ambient, 3);
    w.floats(m->specular, 3);
    w.f32(m->shininess);
    w.f32(m->transparency);
    w.u8(m->two_sided ? 1 : 0);
    put_name(w, m->texture1_map.name);
  }
  n = 0;
  for (Lib3dsMesh *m = file->meshes; m; m = m->next) n++;
  w.u32(n);
  for (Lib3dsMesh *m = file->meshes; m; m = m->next) {
    put_name(w, m->name);
    w.floats(&m->matrix[0][0], 16);
    // A null list is written as empty whatever its count field says, which keeps the loops below
    // from reading through null.
    uint32_t points = m->pointL ? m->points : 0, texels = m->texelL ? m->texels : 0, faces = m->faceL ? m->faces : 0;
    w.u32(points);
    for (uint32_t i = 0; i < points; i++) w.floats(m->pointL[i].pos, 3);
    w.u32(texels);
    for (uint32_t i = 0; i < texels; i++) w.floats(m->texelL[i], 2);
    w.u32(faces);
    for (uint32_t f = 0; f < faces; f++) {
      const Lib3dsFace &face = m->faceL[f];
      for (int k = 0; k < 3; k++) w.u32(face.points[k]);
      w.u32(face.smoothing);
      put_name(w, face.material);
    }
  }
  n = 0;
  // Cameras, lights and other node types at the top level are left out, together with what hangs
  // below them.
  for (Lib3dsNode *node = file->nodes; node; node = node->next) n += node->type == LIB3DS_OBJECT_NODE;
  w.u32(n);
  for (Lib3dsNode *node = file->nodes; node; node = node->next)
    if (node->type == LIB3DS_OBJECT_NODE) encode_node(w, node, 0);
  return out;
}

Lib3dsFile *decode_3ds_file(const unsigned char *data, size_t size, std::string *error) {
  ByteReader r(data, size);
  Lib3dsFile *file = lib3ds_file_new();
  if (!file) {
    if (error) *error = "out of memory";
    return nullptr;
  }
  uint32_t n;
  // The least a material takes: 4 bytes for an empty name, 44 for eleven floats, 1 for the
  // two-sided flag and 4 for the texture name.
  bool ok = r.expect(kMagic) && r.count(&n, 4 + 44 + 1 + 4, "material count");
  Lib3dsMaterial **material_tail = &file->materials;
  // `ok` is tested before `n`, which has no value when its count could not be read. The mesh and
  // node loops rely on the same order.
  for (uint32_t i = 0; ok && i < n; i++) {
    Lib3dsMaterial *m = lib3ds_material_new();
    if (!m) {
      ok = r.fail("out of memory");
      break;
    }
    *material_tail = m;
    material_tail = &m->next;
    ok = decode_material(r, m);
  }
  ok = ok && r.count(&n, 4 + 64 + 12, "mesh count");
  Lib3dsMesh **mesh_tail = &file->meshes;
  for (uint32_t i = 0; ok && i < n; i++) {
    // The name comes first in the stream because lib3ds_mesh_new needs it to make the mesh.
    char name[kName + 1];
    if (!get_name(r, name)) {
      ok = false;
      break;
    }
    Lib3dsMesh *m = lib3ds_mesh_new(name);
    if (!m) {
      ok = r.fail("out of memory");
      break;
    }
    *mesh_tail = m;
    mesh_tail = &m->next;
    ok = decode_mesh(r, m);
  }
  ok = ok && r.count(&n, 8 + 12 + 64 + 4, "node count");
  Lib3dsNode **node_tail = &file->nodes;
  for (uint32_t i = 0; ok && i < n; i++) {
    Lib3dsNode *node = lib3ds_node_new_object();
    if (!node) {
      ok = r.fail("out of memory");
      break;
    }
    // Ids are not in the stream; top-level nodes are numbered by their place in the list.
    node->node_id = (Lib3dsWord)i;
    *node_tail = node;
    node_tail = &node->next;
    ok = decode_node(r, node, 0);
  }
  // Bytes left over mean that the two sides disagree on the layout, so the result is refused even
  // though each read succeeded.
  if (ok && !r.at_end()) ok = r.fail("bytes after the file");
  if (!ok) {
    if (error) *error = r.fault();
    lib3ds_file_free(file);
    return nullptr;
  }
  return file;
}
