// Fuzz target: the model-file reader (current format, handing older
// versions to the old reader) on arbitrary bytes.
#include "qb_fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return fuzz_model_reader(data, size, read_model_bytes);
}
