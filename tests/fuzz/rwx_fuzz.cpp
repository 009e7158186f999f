// Fuzz target: RWX scripts parsed and built into objects.
#include <stddef.h>
#include <stdint.h>

#include "exchange_fuzz_scene.h"
#include "fileio/levels/rwx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_scene_once();
  QBObject *group = build_rwx(parse_rwx((const char *)data, size));
  object_free(group);
  return 0;
}
