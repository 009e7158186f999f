// Where coordwrap takes corner positions from: the base mesh, or, for
// objects shown as subdivision surfaces, the subdivided copy's vertex that
// stands for each base vertex.
#ifndef COORDWRAP_MAP_H
#define COORDWRAP_MAP_H

#include <cstddef>
#include <utility>
#include <vector>

#include "quib/vector.h"

struct Vertex;

struct CoordwrapMap {
  // (base vertex, subdivided vertex), sorted by the base vertex's address.
  // It grows with what the copies hold, whatever `length` counted.
  std::vector<std::pair<Vertex *, Vertex *>> pairs;
  size_t length = 0;  // vertex count of the objects collected for the map
  bool use_subdivision = false;
  bool pole_fix = false;

  // Whether the selection named any vertices (then the copies get rebuilt).
  bool empty() const { return length == 0; }
  // The position of a corner at the base vertex.
  Point3 position(Vertex *base) const;
};

// Collects the objects of the selection by select mode and pairs the
// vertices of their subdivided copies with the base vertices they stand for.
void wyncoordwrap_subdiv_map(CoordwrapMap *map);
// The subdivided vertex paired with the base vertex, or the base vertex.
Vertex *wyncoordwrap_subdiv_lookup(const CoordwrapMap &map, Vertex *base);

#endif
