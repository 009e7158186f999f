// Fuzz target: scenes of the import library as the reader process hands them
// back, decoded by our stream reader into the library's own structures and
// turned into objects by our glue (the conversion is what is fuzzed).
#include <assimp/scene.h>

#include "fileio/assimp/assimp_import.h"
#include "fileio/assimp/scene_stream.h"
#include "fuzz_quiet.h"
#include "quib/object.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_scene_setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  int palette = fuzz_scene_setup();
  // Read where it lies, as the program reads the reader's shared answer
  // (the input outlives the scene); the copying reader must agree on
  // whether the stream is whole.
  DecodedScene *copied = decode_import_scene(data, size, nullptr);
  DecodedScene *scene = decode_import_scene_in_place(data, size, nullptr, nullptr);
  if (!copied != !scene) __builtin_trap();
  delete copied;
  if (!scene) return 0;
  QBObject *world = assimp_scene_to_world(scene, "/nonexistent/fuzz.dae");
  if (world) object_free(world);
  delete scene;
  fuzz_trim_palette(palette);
  return 0;
}
