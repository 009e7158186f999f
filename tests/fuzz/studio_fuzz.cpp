// Fuzz target: 3D Studio files as the reader process hands them back,
// decoded by our stream reader into lib3ds structures and turned into
// objects by our importer.
#include <lib3ds/file.h>

#include "fileio/studio3ds/lib3ds_io.h"
#include "fileio/studio3ds/studio_stream.h"
#include "fuzz_quiet.h"
#include "quib/object.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_scene_setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  int palette = fuzz_scene_setup();
  Lib3dsFile *file = decode_3ds_file(data, size, nullptr);
  if (!file) return 0;
  QBObject *world = lib3ds_file_to_world(file, "/nonexistent/fuzz.3ds");
  if (world) object_free(world);
  lib3ds_file_free(file);
  fuzz_trim_palette(palette);
  return 0;
}
