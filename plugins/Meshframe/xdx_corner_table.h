// The corner table of one mesh: one entry per corner of the mesh's surfaces
// (surfaces in order, corners in their own order), each either written as a
// vertex of its own or a duplicate of the first earlier entry with the same
// vertex, texture coordinates and corner normal (exact equality).
#ifndef QUIB_PLUGINS_XDX_CORNER_TABLE_H
#define QUIB_PLUGINS_XDX_CORNER_TABLE_H

#include <vector>

struct SVertex;

struct XdxCornerEntry {
  SVertex *corner;
  int duplicate_of;  // entry index, or -1
  int output;        // output vertex index, -1 until written
};

// Called every 100 entries with the entries done and the phase (0 building,
// 1 merging); a true answer cancels.
typedef bool (*xdx_table_tick)(int done, int total, int phase, void *context);

class XdxCornerTable {
 public:
  std::vector<XdxCornerEntry> entries;
  int unique = 0;  // entries that are no duplicate

  // Appends the corners of one surface.
  void add_surface_corners(const std::vector<SVertex *> &corners);
  // Marks duplicates (a hash on the corner values: linear in the number of
  // entries). False when the tick cancelled.
  bool merge(xdx_table_tick tick = nullptr, void *context = nullptr);
};

#endif
