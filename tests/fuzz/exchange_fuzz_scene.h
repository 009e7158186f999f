// Shared set-up of the exchange-format fuzz targets that build objects: the
// classes, a world and the palette, made once.
#ifndef QUIB_TESTS_FUZZ_EXCHANGE_FUZZ_SCENE_H
#define QUIB_TESTS_FUZZ_EXCHANGE_FUZZ_SCENE_H

#include "model/world.h"
#include "quib/entity.h"
#include "quib/object.h"
#include "quib/palette.h"

inline void fuzz_scene_once() {
  static bool ready = false;
  if (ready) return;
  init_classes();
  qb_set_new_world();
  create_palette();
  ready = true;
}

#endif
