// Fuzz target: the .x reader's header check and its parse of the bytes that
// follow, from memory and silently.
#include <stddef.h>
#include <stdint.h>

#include <algorithm>

#include "model/world.h"
#include "quib/entity.h"
#include "quib/object.h"
#include "xdx_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool ready = [] {
    init_classes();
    qb_set_new_world();
    return true;
  }();
  (void)ready;
  const char *text = (const char *)data;
  xdx_header_kind(text, size);
  size_t skip = std::min<size_t>(16, size);
  QBObject *top = xdx_read_text(text + skip, size - skip, nullptr);
  if (top) object_free(top);
  return 0;
}
