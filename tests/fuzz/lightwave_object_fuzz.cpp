// Fuzz target: LightWave object forms parsed and built into an object.
#include <stddef.h>
#include <stdint.h>

#include "exchange_fuzz_scene.h"
#include "fileio/lightwave/lightwave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_scene_once();
  ReadNotes quiet(true);
  LwObject object;
  if (parse_lightwave_object(data, size, &object, quiet) == LwParse::ok) object_free(build_lightwave_object(object));
  return 0;
}
