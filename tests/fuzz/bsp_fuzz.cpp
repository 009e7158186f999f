// Fuzz target: the Quake 3 level parser on arbitrary bytes; every polygon
// face it keeps must name vertices it read.
#include <stddef.h>
#include <stdint.h>

#include "fileio/levels/quake3_bsp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Q3Level level;
  std::string error;
  if (!parse_quake3_level(data, size, &level, &error)) return 0;
  for (const Q3Face &f : level.faces)
    if (f.first_vertex < 0 || f.vertex_count < 0 || (size_t)f.first_vertex + (size_t)f.vertex_count > level.vertices.size())
      __builtin_trap();
  return 0;
}
