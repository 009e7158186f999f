// Fuzz target: the reader of the old model format on arbitrary bytes.
#include "qb_fuzz_target.h"
#include "quib/model_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return fuzz_model_reader(data, size, readfile_qb_old2);
}
