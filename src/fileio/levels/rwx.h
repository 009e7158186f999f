// Renderware scripts (".rwx"): clumps of vertices, triangles and quads.
#ifndef QUIB_FILEIO_RWX_H
#define QUIB_FILEIO_RWX_H

#include <stddef.h>

#include <vector>

#include "quib/vector.h"

class QBObject;

// A completed clump: its vertices and its faces as the 1-based indices the
// file gives (indices that name no vertex are dropped when it is built).
struct RwxClump {
  std::vector<Point3> vertices;
  std::vector<std::vector<int>> faces;
};

// The completed clumps of a script, in file order.
std::vector<RwxClump> parse_rwx(const char *text, size_t size);
// A new group with one object per clump, normals computed.
QBObject *build_rwx(const std::vector<RwxClump> &clumps);
// The importer function of "RWX"; null only when the file cannot be opened.
QBObject *qb_import_rwx(const char *file_name);

#endif
