// Fuzz target: the VRML 1.0 parser and the scene assembly on arbitrary
// bytes, read from memory with the messages kept off the console.
#include <stddef.h>
#include <stdint.h>

#include "fileio/vrml/vrml1_import.h"
#include "model/world.h"
#include "quib/entity.h"
#include "quib/object.h"
#include "quib/palette.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool ready = false;
  if (!ready) {
    init_classes();
    qb_set_new_world();
    create_palette();
    ready = true;
  }
  VrmlImportLog log;
  QBObject *world = vrml1_import_text((const char *)data, size, "/nonexistent/fuzz.wrl", false, &log);
  if (world) object_free(world);
  return 0;
}
