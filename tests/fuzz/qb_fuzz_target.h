// Shared body of the model-file fuzz targets: the bytes are read from
// memory, quietly and without touching the palette or the texture table;
// whatever the reader returns is freed. One input in four (by its size) is
// read with its sections cut into pieces for the threads, however small, so
// the joining of pieces is fuzzed as well.
#ifndef QUIB_TESTS_FUZZ_QB_FUZZ_TARGET_H
#define QUIB_TESTS_FUZZ_QB_FUZZ_TARGET_H

#include <stddef.h>
#include <stdint.h>

#include "fileio/qb/model_read.h"
#include "fileio/qb/qb_sections.h"
#include "model/parallel.h"
#include "model/world.h"
#include "quib/entity.h"
#include "quib/object.h"
#include "quib/palette.h"

using ModelBytesReader = QBObject *(*)(const char *, size_t, const char *, const ModelReadOptions &);

inline int fuzz_model_reader(const uint8_t *data, size_t size, ModelBytesReader reader) {
  static bool ready = [] {
    init_classes();
    qb_set_new_world();
    create_palette();
    qb_section_options().min_items = 1;
    qb_section_options().min_piece_bytes = 16;
    return true;
  }();
  (void)ready;
  qb_set_worker_count(size % 4 ? 1 : 2);
  ModelReadOptions options;
  options.quiet = true;
  options.commit = false;
  QBObject *top = reader((const char *)data, size, "fuzz.qb", options);
  if (top) object_free(top);
  return 0;
}

#endif
