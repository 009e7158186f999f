// Writing the scene as an MSH file: one group per object with surfaces, the
// palette materials and the textures those objects use.
//
// Stages: the materials and textures in use are collected and numbered,
// every object becomes a group record (vertices merged per corner key,
// triangles indexed into them), and only then is the text written, beside
// the target and renamed over it, so a failed write keeps an earlier file.
#ifndef QUIB_PLUGINS_MSH_WRITER_H
#define QUIB_PLUGINS_MSH_WRITER_H

#include <cstdio>
#include <vector>

#include "quib/list.h"

#include "msh_records.h"

class QBObject;
struct Vertex;
struct SVertex;

// A corner reduced to what an MSH vertex line holds: its vertex, the
// vertex's place in the order of vertices (0, 1, ... with no gaps), its
// corner normal and texture coordinates.
struct MshCornerKey {
  Vertex *vertex;
  int order;
  float nx, ny, nz, u, v;
};

// Two keys are equal when they share the vertex and each of the five floats
// differs by at most 0.00005.
bool msh_keys_equal(const MshCornerKey &a, const MshCornerKey &b);

// The distinct keys of one object: the keys sorted (by vertex order, then
// normal and texture coordinates) and the first of every run of equal keys
// kept. Equality with a tolerance is not transitive, so a corner may be near
// no kept key of its vertex: find then keeps its key too, and the corner
// gets a vertex record of its own.
class MshKeyTable {
 public:
  explicit MshKeyTable(std::vector<MshCornerKey> keys);
  // The index of the first kept key equal to `key` among those of its
  // vertex, adding `key` when there is none.
  int find(const MshCornerKey &key);
  std::vector<MshCornerKey> kept;

 private:
  void add(const MshCornerKey &key, int after = -1);
  std::vector<int> first;  // per vertex order: its first kept key, or -1
  std::vector<int> next;   // per kept key: the next of the same vertex, or -1
};

// The group of one object: label, texture and material numbers, the vertex
// records of its distinct corner keys and its triangles. Materials and
// textures hold the numbers msh_collect_materials gave them. False when the
// object has no corner (no group).
bool msh_build_group(QBObject *object, const std::vector<MshMaterial> &materials,
                     const std::vector<MshTexture> &textures, MshGroup &group);

// Marks the palette materials the surfaces of the object and its
// descendants use, and the textures those objects carry, filling their
// records (one per palette entry and per texture id).
void msh_collect_materials(QBObject *object, std::vector<MshMaterial> &materials,
                           std::vector<MshTexture> &textures);

// The whole file as text: header, groups in order, then the numbered
// materials and textures. False when the stream reports a write error.
bool msh_write_records(FILE *out, const std::vector<MshGroup> &groups,
                       const std::vector<MshMaterial> &materials, const std::vector<MshTexture> &textures);

// The exporter: writes the tree under `top`. 1 when the file was written,
// 0 after a message box saying why not.
int msh_write_file(const char *file_name, QBObject *top);

#endif
