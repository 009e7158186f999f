// Shared body of the model-file fuzz targets: the bytes become a file that
// the reader reads; whatever it returns is freed.
#ifndef QUIB_TESTS_FUZZ_QB_FUZZ_TARGET_H
#define QUIB_TESTS_FUZZ_QB_FUZZ_TARGET_H

#include <stddef.h>
#include <stdint.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "model/world.h"
#include "quib/entity.h"
#include "quib/object.h"
#include "quib/palette.h"

inline int fuzz_model_reader(const uint8_t *data, size_t size, QBObject *(*reader)(const char *)) {
  static std::string name;
  if (name.empty()) {
    init_classes();
    qb_set_new_world();
    create_palette();
    name = "/tmp/quib_fuzz_" + std::to_string(getpid()) + ".qb";
  }
  FILE *f = std::fopen(name.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  QBObject *top = reader(name.c_str());
  if (top) object_free(top);
  return 0;
}

#endif
