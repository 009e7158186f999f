// The NMF triangle file: a chunk "NMF " holding one chunk "TRIS" with the
// triangle count and, per triangle, the positions, normals and texture
// coordinates of its three corners as little-endian 32-bit floats.
//
// Triangles are taken from every polygon object of the tree (its subdivided
// copy when subdivided) with freshly computed normals. The file is written
// beside the target and renamed over it only when it is complete, so a
// failed write never leaves a partial file.
#ifndef QUIB_PLUGINS_NMF_WRITER_H
#define QUIB_PLUGINS_NMF_WRITER_H

#include <cstdio>

class QBObject;

enum { NMF_HEADER_SIZE = 20, NMF_TRIANGLE_SIZE = 96 };

// Writes the triangles of the object and its descendants at the stream's
// position; their number, or -1 for a null object, a missing triangle or
// corner, or a write error.
long nmf_write_object(FILE *out, QBObject *object);
// The exporter: 1 after a complete write, else 0 (no message of its own).
int nmf_write_file(const char *file_name, QBObject *top);

#endif
