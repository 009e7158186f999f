// Fuzz target: the VRML 1.0 parser and the scene assembly on arbitrary
// bytes, read from memory with the messages kept off the console.
#include <stddef.h>
#include <stdint.h>

#include "fileio/vrml/vrml1_import.h"
#include "model/palette.h"
#include "model/world.h"
#include "quib/entity.h"
#include "quib/object.h"
#include "quib/palette.h"
#include "quib/pref_values.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool ready = false;
  if (!ready) {
    init_classes();
    qb_set_new_world();
    create_palette();
    // Spheres of 6 by 6 segments rather than 12 by 12 and cylinders of 6
    // sides, as the preferences allow: every shape node is built the same
    // way, with fewer surfaces (runs of short "Sphere {}" and "Cylinder {}"
    // nodes made most of the work).
    prefs_num_surface_div = 6;
    prefs_cylinder_segments = 6;
    ready = true;
  }
  const int palette = qb_get_num_palette();
  VrmlImportLog log;
  QBObject *world = vrml1_import_text((const char *)data, size, "/nonexistent/fuzz.wrl", false, &log);
  if (world) object_free(world);
  // The materials the file added go again: a palette grown by every
  // input's materials made each later material's lookup slower.
  palette_truncate(palette);
  return 0;
}
