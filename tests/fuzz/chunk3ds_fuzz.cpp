// Fuzz target: 3DS files parsed by the chunk reader and built into objects
// (vertex sharing and axis swap by the input's size).
#include <stddef.h>
#include <stdint.h>

#include "exchange_fuzz_scene.h"
#include "fileio/studio3ds/chunk3ds.h"
#include "model/palette.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_scene_once();
  const int palette = qb_get_num_palette();
  ReadNotes quiet(true);
  Chunk3dsFile file;
  std::string error;
  if (parse_3ds_chunks(data, size, &file, &error))
    object_free(build_3ds_chunks(file, nullptr, size & 1, size & 2, quiet));
  // The materials the file added go again: the palette would otherwise grow
  // by every input's materials for the whole run.
  palette_truncate(palette);
  return 0;
}
