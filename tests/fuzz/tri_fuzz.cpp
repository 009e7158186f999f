// Fuzz target: both triangle-file parsers on arbitrary bytes.
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "fileio/tri/tri.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string error;
  std::vector<AliasTriangle> binary;
  // A parse that succeeds must give fewer than kAliasMaxTriangles triangles; exactly that many
  // already traps, which the fuzzer reports as a crash.
  if (parse_alias_triangles(data, size, &binary, &error) && binary.size() >= (size_t)kAliasMaxTriangles) __builtin_trap();
  std::vector<TextTriangle> text;
  // Accepting or rejecting the bytes are both fine here, so the result is dropped.
  parse_text_triangles((const char *)data, size, &text, &error);
  return 0;
}
