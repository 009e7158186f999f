// Fuzz target: the brick-model reader on one file taken as a multi-part
// file (split into sections, then read with its references), from memory
// and silently: the sections stand for files of a folder that is never made.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "brixel_reader.h"
#include "exchange_fuzz_scene.h"

namespace {

struct SilentHooks : BrixelHooks {
  void message(const std::string &) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_scene_once();
  SilentHooks hooks;
  const BrixelPaths paths{"", "/nonexistent/brixel_fuzz/BRIXEL_MPD"};
  QBObject *world = brixel_read_text("/nonexistent/brixel_fuzz/input.mpd", std::string((const char *)data, size),
                                     BrixelOptions{"0000000000000000000000"}, paths, hooks);
  if (world) object_free(world);
  return 0;
}
