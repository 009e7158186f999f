// Fuzz target: Quake II models parsed and built into an object.
#include <stddef.h>
#include <stdint.h>

#include "exchange_fuzz_scene.h"
#include "fileio/md2/md2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_scene_once();
  Md2Model model;
  std::string error;
  if (parse_md2(data, size, &model, &error)) object_free(build_md2(model, size & 1));
  return 0;
}
