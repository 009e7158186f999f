// Fuzz target: vector files parsed and built into an object of lines.
#include <stddef.h>
#include <stdint.h>

#include "exchange_fuzz_scene.h"
#include "fileio/drawings/vec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_scene_once();
  VecLines records;
  std::string error;
  if (parse_vec((const char *)data, size, &records, &error)) object_free(build_vec(records));
  return 0;
}
