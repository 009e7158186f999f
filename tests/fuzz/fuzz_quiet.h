// Shared set-up of the fuzz targets that build scenes: the classes, a world
// and a palette (from LLVMFuzzerInitialize, so nothing of it counts as a
// leak of an input), console output and message boxes silenced (libFuzzer
// reports on stderr), and the palette trimmed back after each input so it
// does not grow run after run.
#ifndef QUIB_TESTS_FUZZ_FUZZ_QUIET_H
#define QUIB_TESTS_FUZZ_FUZZ_QUIET_H

#include <fcntl.h>
#include <unistd.h>

#include "model/world.h"
#include "quib/entity.h"
#include "quib/material.h"
#include "quib/palette.h"
#include "shell/message_boxes.h"

inline int &fuzz_palette_size(void) {
  static int palette = -1;
  return palette;
}

inline int fuzz_scene_setup(void) {
  int &palette = fuzz_palette_size();
  if (palette < 0) {
    init_classes();
    qb_set_new_world();
    create_palette();
    palette = qb_get_num_palette();
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1);
    message_boxes_to_console(false);
  }
  return palette;
}

// The palette never frees a material it lets go of: the target does.
inline void fuzz_trim_palette(int count) {
  while (qb_get_num_palette() > count) {
    QBMaterial *m = qb_palette_get_material(qb_get_num_palette() - 1);
    qb_palette_remove_material(m);
    delete m;
  }
}

#endif
