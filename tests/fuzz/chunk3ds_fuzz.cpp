// Fuzz target: 3DS files parsed by the chunk reader and built into objects
// (vertex sharing and axis swap by the input's size).
#include <stddef.h>
#include <stdint.h>

#include "exchange_fuzz_scene.h"
#include "fileio/studio3ds/chunk3ds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_scene_once();
  ReadNotes quiet(true);
  Chunk3dsFile file;
  std::string error;
  if (parse_3ds_chunks(data, size, &file, &error))
    object_free(build_3ds_chunks(file, nullptr, size & 1, size & 2, quiet));
  return 0;
}
