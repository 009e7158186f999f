// Fuzz target: COLLADA documents read from memory into a world. Images get
// made-up texture ids (no file is searched for or loaded), so textured
// objects are built without touching the disk.
#include <stddef.h>
#include <stdint.h>

#include "exchange_fuzz_scene.h"
#include "fileio/dae_reader.h"

static int made_up_texture(dae_read_context &, const std::string &name) {
  return name.empty() ? -1 : (int)(name.size() % 3) - 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_scene_once();
  // Effects add palette entries for good; start again now and then.
  if (qb_get_num_palette() > 2000) create_palette();
  dae_read_context ctx;
  ctx.quiet = true;
  ctx.model_file = "fuzz.dae";
  ctx.image_texture = made_up_texture;
  QBWorld *world = dae_read_text(ctx, (const char *)data, size);
  if (world) object_free(world);
  return 0;
}
