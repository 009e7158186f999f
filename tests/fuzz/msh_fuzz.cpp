// Fuzz target: the MSH reader's parse of arbitrary bytes, and the objects it
// builds from a file that parses (palette entries and textures left out, so
// nothing outlives one input).
#include <stddef.h>
#include <stdint.h>

#include "model/world.h"
#include "msh_reader.h"
#include "quib/entity.h"
#include "quib/object.h"
#include "quib/palette.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool ready = [] {
    init_classes();
    qb_set_new_world();
    create_palette();
    return true;
  }();
  (void)ready;
  MshFile file;
  MshError error;
  if (!msh_parse((const char *)data, size, file, error)) return 0;
  for (MshGroup &g : file.groups) g.material = g.texture = -1;
  file.materials.clear();
  file.textures.clear();
  QBObject *top = msh_build_world(file, "");
  if (top) object_free(top);
  return 0;
}
