// Fuzz target: COLLADA documents read from memory into a world. Images get
// made-up texture ids (no file is searched for or loaded), so textured
// objects are built without touching the disk.
#include <stddef.h>
#include <stdint.h>

#include "exchange_fuzz_scene.h"
#include "fileio/collada/dae_reader.h"
#include "quib/material.h"
#include "quib/palette.h"

static int made_up_texture(dae_read_context &, const std::string &name) {
  return name.empty() ? -1 : (int)(name.size() % 3) - 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_scene_once();
  int palette = qb_get_num_palette();
  dae_read_context ctx;
  ctx.quiet = true;
  ctx.model_file = "fuzz.dae";
  ctx.image_texture = made_up_texture;
  QBWorld *world = dae_read_text(ctx, (const char *)data, size);
  if (world) object_free(world);
  // The materials its effects added go again, so that no run keeps memory.
  while (qb_get_num_palette() > palette) {
    QBMaterial *m = qb_palette_get_material(qb_get_num_palette() - 1);
    qb_palette_remove_material(m);
    delete m;
  }
  return 0;
}
