// The records of an MSH file (the text mesh format of a space flight
// simulator): groups of one mesh each, a material list and a texture list.
//
// The format is left-handed against the scene: x is mirrored, a triangle's
// corners run the other way round and texture v has the opposite sign.
// Reader and writer turn both ways; these records hold the file's values.
#ifndef QUIB_PLUGINS_MSH_RECORDS_H
#define QUIB_PLUGINS_MSH_RECORDS_H

#include <string>
#include <vector>

// One vertex line: position, normal, texture coordinates.
struct MshVertex {
  float x = 0, y = 0, z = 0;
  float nx = 0, ny = 0, nz = 0;
  float u = 0, v = 0;
};

// One triangle line: three 0-based vertex indices of its group.
struct MshTriangle {
  int corner[3];
};

// A group: one mesh with one material and one texture.
struct MshGroup {
  std::string label;  // empty: none
  int material = -1;  // 0-based into the material list; below 0: none
  int texture = -1;   // 0-based into the texture list; below 0: none
  char wrap[2] = {0, 0};
  int nonormal = 0;
  int flags = 0;
  std::vector<MshVertex> vertices;
  std::vector<MshTriangle> triangles;
  // Reader: the lines that named the material and texture numbers, for
  // reporting a number beyond its list once the lists are read.
  int material_line = 0, texture_line = 0;
};

struct MshMaterial {
  std::string name;
  bool has_name = false;
  float diffuse[4] = {1, 1, 1, 1};
  float ambient[4] = {0, 0, 0, 0};
  float specular[4] = {0, 0, 0, 0};
  float power = 0;
  float emissive[4] = {0, 0, 0, 0};
  // Writer: 0 while unused, then its number in the file (1, 2, ...).
  int number = 0;
};

struct MshTexture {
  int id = -1;       // texture table id once loaded (reader)
  std::string file;  // reader: as named in the file; writer: base name
  int number = 0;    // writer: as for materials
};

// A whole file.
struct MshFile {
  std::vector<MshGroup> groups;
  std::vector<MshMaterial> materials;
  std::vector<MshTexture> textures;
};

#endif
