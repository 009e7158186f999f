// The skeletal ASCII text model: every polygon object of a tree becomes a
// bone at the object's location (its parent bone the nearest polygon object
// above it), and every polygon object with vertices, unless its name begins
// with "NULL_", a mesh of unshared triangle corners bound wholly to its own
// bone, with one material.
//
// Stages: the tree is collected into bone and mesh records, the whole text
// is made from them, and only then is the file written, beside the target
// and renamed over it, so a failed write keeps an earlier file.
#ifndef QUIB_PLUGINS_SKEL_WRITER_H
#define QUIB_PLUGINS_SKEL_WRITER_H

#include <string>
#include <vector>

#include "quib/vector.h"

class QBObject;

struct SkelBone {
  std::string name;  // the object's name ('"' made '_'), "" when unnamed
  Point3 position;   // the object's location
  int parent;        // bone index, -1 for none
};

struct SkelVertex {
  float x, y, z, u, v, nx, ny, nz;
};

struct SkelMesh {
  int bone;
  std::vector<SkelVertex> vertices;  // three per triangle
  std::string texture;               // texture file name, "" without texture
  float ambient[3] = {0, 0, 0}, diffuse[3] = {0, 0, 0}, specular[3] = {0, 0, 0}, emissive[3] = {0, 0, 0};
  float shininess = 0, transparency = 0;
};

struct SkelModel {
  std::vector<SkelBone> bones;  // in tree order, an object before its children
  std::vector<SkelMesh> meshes; // in the order made
};

// The bones and meshes of the tree under `top` (the top included).
void zalskelwriter_collect(QBObject *top, SkelModel &model);
// The file's text.
std::string zalskelwriter_text(const SkelModel &model);
// Writes the tree under `object` to the file. 1, or 0 after saying why (a
// message box, or the console when `silent`).
int zalskelwriter_write(int silent, const char *file_name, QBObject *object);
// The command `zalskelwriter_save`: the same for an object of the scene.
void zalskelwriter_save(int silent, const char *file_name, QBObject *object);
// The exporter: the tree under `top`; 1 when written, else 0.
int zalskelwriter_export(const char *file_name, QBObject *top);

#endif
