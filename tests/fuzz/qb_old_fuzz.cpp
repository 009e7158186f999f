// Fuzz target: the reader of the old model format on arbitrary bytes.
#include "qb_fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return fuzz_model_reader(data, size, read_old_model_bytes);
}
