// Fuzz target: LightWave scenes parsed and assembled (every object file
// missing, so each record gets an empty object).
#include <stddef.h>
#include <stdint.h>

#include "exchange_fuzz_scene.h"
#include "fileio/lightwave/lightwave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_scene_once();
  ReadNotes quiet(true);
  std::vector<LwSceneRecord> records;
  if (!parse_lightwave_scene((const char *)data, size, &records, quiet)) return 0;
  QBObject *world = build_lightwave_scene(
      records, "/nonexistent", [](const std::string &) { return (QBObject *)nullptr; }, quiet);
  if (world) object_free(world);
  return 0;
}
