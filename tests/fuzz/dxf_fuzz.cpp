// Fuzz target: DXF drawings read into a world.
#include <stddef.h>
#include <stdint.h>

#include "exchange_fuzz_scene.h"
#include "fileio/drawings/dxf.h"
#include "quib/pref_values.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_scene_once();
  prefs_dxf_circle_points = 12;
  ReadNotes quiet(true);
  QBObject *world = read_dxf((const char *)data, size, quiet);
  if (world) object_free(world);
  return 0;
}
