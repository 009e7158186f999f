// The scene the benchmarks work in: the classes, a world and the palette,
// made once per run.
#ifndef QUIB_BENCH_BENCH_SCENE_H
#define QUIB_BENCH_BENCH_SCENE_H

#include "model/world.h"
#include "quib/entity.h"
#include "quib/palette.h"

inline void bench_scene_once() {
  static bool done = false;
  if (done) return;
  done = true;
  init_classes();
  qb_set_new_world();
  create_palette();
}

#endif
